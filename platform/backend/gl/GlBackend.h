#pragma once
// The OpenGL ES 3.0 graphics backend. A frame: shadow map (when the light casts shadows and the
// quality level has a map), the opaque batches and skinned meshes front to back, the sky behind
// them, blob shadows, particles; then the multisampled view is resolved and scaled to the window
// (through the edge filter when the quality level asks for it), and the interface is drawn over it
// (GlOverlay).
// GlBackend.cpp holds the frame and its targets, GlBackend_passes.cpp the passes.

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/GraphicsBackend.h"
#include "platform/backend/gl/GlMeshCache.h"
#include "platform/backend/gl/GlOverlay.h"
#include "platform/backend/gl/GlProgram.h"
#include "platform/backend/gl/GlRenderTargets.h"
#include "platform/backend/gl/GlShaderSources.h"
#include "platform/backend/gl/GlStreamBuffer.h"

namespace dino::gl {

class GlBackend final : public GraphicsBackend {
public:
    explicit GlBackend(bool esContext);
    ~GlBackend() override;

    void Draw(const DrawList& list, std::int32_t framebufferWidth, std::int32_t framebufferHeight) override;
    void DrawOverlay(const UiDrawList& ui) override;
    bool ReadPixels(std::vector<std::uint8_t>& rgba, std::int32_t& width, std::int32_t& height) override;
    GraphicsStats stats() const override;
    bool contextLost() const override { return lost_; }

private:
    enum class ResetQuery : std::int32_t { None = 0, Core = 1, Khr = 2, Arb = 3, Ext = 4 };
    using SurfacePrograms = std::array<Program, 2>; // by Surface
    struct MeshPrograms {
        // By ShadowFilter, then VertexPath: lit, or flat when lit did not build.
        std::array<std::array<SurfacePrograms, 2>, 2> shaded;
        std::array<SurfacePrograms, 2> depth; // the same depth-only program for both surfaces
    };

    // Set-up (GlBackend.cpp).
    void BuildPrograms();
    Program BuildMeshProgram(VertexPath path, Surface surface, ShadowFilter filter);
    void CreateQuadArrays();
    void DetectResetQuery();

    // The frame (GlBackend.cpp).
    bool CheckContext();
    void PrepareTargets(const DrawList& list, std::int32_t width, std::int32_t height);
    void UploadFrame(const DrawList& list);
    void Present(std::int32_t width, std::int32_t height);
    void ShowView(GLuint target, std::int32_t width, std::int32_t height);
    void DrainErrors(const char* where);
    std::int64_t HeldBytes() const;

    // Passes (GlBackend_passes.cpp).
    void DrawShadowPass(const DrawList& list);
    void DrawOpaquePass(const DrawList& list);
    void DrawBatches(const DrawList& list, const SurfacePrograms& programs, bool shadowCastersOnly);
    void DrawSkinned(const DrawList& list, const SurfacePrograms& programs, bool shadowPass);
    void DrawSkinnedOne(const SkinnedDraw& draw, const SurfacePrograms& programs, bool shadowPass);
    void DrawSky();
    void DrawBlobShadows(const DrawList& list);
    void DrawParticles(const DrawList& list);
    void CountDraw(std::int64_t triangles, bool colourPass);

    bool esContext_;
    MeshPrograms meshPrograms_;
    Program sky_, blob_, particle_, edgeFilter_;
    GLint edgeFilterTexel_ = -1;
    MeshCache meshes_;
    RenderTargets targets_;
    StreamBuffer instances_, blobs_, particles_;
    GLuint frameBlock_ = 0;
    GLuint emptyArray_ = 0, blobArray_ = 0, particleArray_ = 0;
    ResetQuery resetQuery_ = ResetQuery::None;

    std::vector<float> instanceData_;
    std::vector<std::size_t> batchOffsets_; // byte offset of each batch's first instance
    std::vector<float> quadData_;
    std::vector<float> skinRows_;
    std::uint64_t frame_ = 0;
    GraphicsStats stats_;
    bool shadowMapInUse_ = false;
    bool edgeFilterInUse_ = false;
    ShadowFilter shadowFilter_ = ShadowFilter::Narrow;
    std::int32_t lastColourTriangles_ = 0; // of the last frame's colour pass
    std::int32_t flushEvery_ = 0, nextFlushAt_ = 0;
    bool lost_ = false;
    bool haveFrame_ = false;
    bool warnedJoints_ = false;
    std::vector<GLenum> reportedErrors_; // each kind of GL error is logged once
    std::int32_t lastWidth_ = 0, lastHeight_ = 0;
    OverlayPass overlay_;
};

} // namespace dino::gl
