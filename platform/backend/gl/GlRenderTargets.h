#pragma once
// The off-screen targets of a frame: the 3D view at render scale (multisampled when the quality
// level asks for it, resolved into a plain colour texture), and the shadow map. They are
// reallocated the moment the size or the quality settings change.

#include <epoxy/gl.h>

#include <cstdint>

namespace dino::gl {

struct TargetSettings {
    std::int32_t width = 0; // the 3D view, pixels
    std::int32_t height = 0;
    std::int32_t samples = 0;       // 0 or 1: no multisampling
    std::int32_t shadowMapSize = 0; // 0: no shadow map
    friend bool operator==(const TargetSettings&, const TargetSettings&) = default;
};

class RenderTargets {
public:
    RenderTargets() = default;
    RenderTargets(const RenderTargets&) = delete;
    RenderTargets& operator=(const RenderTargets&) = delete;
    ~RenderTargets() { Release(); }

    /// Makes the targets match `settings` (clamped to what the context supports); returns the
    /// settings in force.
    const TargetSettings& Ensure(TargetSettings settings);

    /// Where the 3D view is drawn.
    GLuint drawFramebuffer() const { return multisampleFramebuffer_ ? multisampleFramebuffer_ : sceneFramebuffer_; }
    /// Holds the finished 3D view once Resolve() ran.
    GLuint sceneFramebuffer() const { return sceneFramebuffer_; }
    /// The scene target's colour, as a texture for the edge filter.
    GLuint sceneTexture() const { return sceneColor_; }
    GLuint shadowFramebuffer() const { return shadowFramebuffer_; }
    GLuint shadowTexture() const { return shadowTexture_; }
    /// A sampler that reads the shadow map with the hardware's filtered depth compare.
    GLuint shadowCompareSampler();
    const TargetSettings& settings() const { return settings_; }
    std::int64_t bytes() const { return bytes_; }

    /// Resolves the multisampled view into the scene target (nothing without multisampling).
    void Resolve() const;

private:
    void AllocateView();
    void AllocateShadowMap();
    void ReleaseView();
    void ReleaseShadowMap();
    void Release();

    TargetSettings settings_;
    GLuint sceneFramebuffer_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
    GLuint multisampleFramebuffer_ = 0, multisampleColor_ = 0, multisampleDepth_ = 0;
    GLuint shadowFramebuffer_ = 0, shadowTexture_ = 0, shadowCompareSampler_ = 0;
    std::int64_t viewBytes_ = 0, shadowBytes_ = 0, bytes_ = 0;
};

} // namespace dino::gl
