#pragma once
// The interface pass: an interface draw list drawn over the finished 3D frame, one call per
// command, each inside its clip rectangle. Vertex colours are display (sRGB) values with straight
// alpha; the fragment shader premultiplies them and blends in display space, as interface toolkits
// do, so an authored translucent colour looks as authored. Each glyph atlas lives in an R8 texture
// that follows the atlas's version (only the changed rows while its size stays). The last list's
// buffers are kept, so a read-back can draw the same interface again over its copy of the frame.

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/UiDrawList.h"
#include "platform/backend/gl/GlProgram.h"
#include "platform/backend/gl/GlStreamBuffer.h"

namespace dino::gl {

/// The texture unit the glyph atlas is bound to while the interface draws.
inline constexpr GLint kOverlayAtlasUnit = 2;

class OverlayPass {
public:
    explicit OverlayPass(bool esContext);
    OverlayPass(const OverlayPass&) = delete;
    OverlayPass& operator=(const OverlayPass&) = delete;
    ~OverlayPass();

    /// Uploads `ui` and draws it into `framebuffer`. Returns the calls made; `triangles` gets the
    /// triangles drawn. A list whose indices or commands point past its arrays draws nothing
    /// (one log line).
    std::int32_t Draw(const UiDrawList& ui, GLuint framebuffer, std::int64_t& triangles);
    /// Draws the last uploaded list again into `framebuffer` (a read-back's copy of the frame).
    /// Nothing when Forget() ran since.
    void Redraw(GLuint framebuffer);
    /// The next frame has begun: the last list no longer belongs to the frame on screen.
    void Forget() { commands_.clear(); }
    bool hasList() const { return !commands_.empty(); }
    std::int64_t gpuBytes() const;

private:
    bool Valid(const UiDrawList& ui);
    struct AtlasTexture {
        const GlyphAtlas* source = nullptr;
        GLuint texture = 0;
        std::uint64_t version = 0;
        std::uint32_t generation = 0;
        std::int32_t width = 0, height = 0;
    };

    /// The texture that follows `atlas`, uploaded as far as it changed; 0 when it has no pixels.
    GLuint UploadAtlas(const GlyphAtlas& atlas);
    GLuint TextureFor(const GlyphAtlas* atlas) const;
    void Submit(GLuint framebuffer, std::int64_t* triangles, std::int32_t* calls);
    void SetState(GLuint framebuffer) const;
    void RestoreState() const;

    Program program_;
    GLint viewport_ = -1;
    GLuint vertexArray_ = 0;
    StreamBuffer vertices_;
    StreamBuffer indices_{GL_ELEMENT_ARRAY_BUFFER};
    // One texture per atlas the canvas draws with (a face and its bold), reused across frames.
    std::vector<AtlasTexture> atlases_;
    const GlyphAtlas* listAtlas_ = nullptr; // the last list's default atlas
    bool warnedBadList_ = false;
    std::int32_t width_ = 0, height_ = 0; // the last list's framebuffer
    std::vector<UiDrawCommand> commands_; // the last list's, for Redraw
};

} // namespace dino::gl
