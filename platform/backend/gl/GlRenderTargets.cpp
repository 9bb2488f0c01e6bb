/*
 * Owns the off-screen buffers a frame is drawn into: a colour texture, its depth or a multisampled
 * colour and depth pair, and an optional shadow depth texture. Ensure limits the wanted settings
 * to what the driver supports and rebuilds the view or the shadow map only when its own settings
 * changed. With multisampling, Resolve must run after the scene is drawn and before the colour
 * texture is read; without it, Resolve does nothing. Release deletes the GL objects and needs
 * their context current.
 */
#include "platform/backend/gl/GlRenderTargets.h"

#include <algorithm>
#include <string>

#include "platform/Log.h"

namespace dino::gl {
namespace {

GLint Query(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

GLuint MakeRenderbuffer(GLenum format, GLint samples, GLint width, GLint height) {
    GLuint buffer = 0;
    glGenRenderbuffers(1, &buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, buffer);
    if (samples > 1) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
    return buffer;
}

// Leaves the new framebuffer bound. A `depth` of 0 attaches none, which suits a target that only
// receives resolved colour.
GLuint MakeFramebuffer(GLuint color, GLuint depth, bool colorIsTexture = false) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (colorIsTexture) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    } else {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    }
    if (depth) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    // An incomplete framebuffer is logged but still returned, so its name is kept and deleted
    // later like a complete one.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("renderer: an off-screen target is incomplete; the frame may stay empty");
    }
    return framebuffer;
}

TargetSettings Clamped(TargetSettings s) {
    // The outer `max` keeps the upper bound at 1 or more even if the query gives 0; `std::clamp`
    // needs its bounds in order.
    const GLint maxSize = std::max(1, Query(GL_MAX_RENDERBUFFER_SIZE));
    s.width = std::clamp(s.width, 1, maxSize);
    s.height = std::clamp(s.height, 1, maxSize);
    // Both 0 and 1 mean no multisampling and end up as 0, so switching between them rebuilds
    // nothing. Asking for 8 with a limit of 4 gives 4; with a limit of 1 the minimum is 1, which
    // the next line turns into 0.
    s.samples = s.samples > 1 ? std::min(s.samples, std::max(1, Query(GL_MAX_SAMPLES))) : 0;
    s.samples = s.samples > 1 ? s.samples : 0;
    // Zero or less means no shadow map and is left alone. Where the driver allows 16384, a wanted
    // 64 becomes 128 and 8192 becomes 4096.
    if (s.shadowMapSize > 0) {
        s.shadowMapSize = std::clamp(s.shadowMapSize, 128, std::min(4096, std::max(128, Query(GL_MAX_TEXTURE_SIZE))));
    }
    return s;
}

// One level, clamped at the edges, sampled with the given filter in both directions.
GLuint MakeTexture(GLenum format, GLint width, GLint height, GLint filter) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // This storage cannot be resized, so a new size needs a new texture, which is why Ensure
    // releases and allocates again.
    glTexStorage2D(GL_TEXTURE_2D, 1, format, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// A texture rather than a renderbuffer, so the edge filter can sample the finished view; blits
// read it the same either way.
GLuint MakeColorTexture(GLint width, GLint height) {
    const GLuint texture = MakeTexture(GL_RGBA8, width, height, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

} // namespace

const TargetSettings& RenderTargets::Ensure(TargetSettings wanted) {
    wanted = Clamped(wanted);
    // Limited values are compared with limited values, so asking for an oversized view each frame
    // does not rebuild it each time. The framebuffer test covers the first call.
    const bool viewChanged = !sceneFramebuffer_ || wanted.width != settings_.width ||
                             wanted.height != settings_.height || wanted.samples != settings_.samples;
    const bool shadowChanged = wanted.shadowMapSize != settings_.shadowMapSize;
    // Stored before allocating, because the allocation methods take their sizes from `settings_`.
    settings_ = wanted;
    if (viewChanged) {
        // The old view goes first, so two full sets of buffers are not held at once.
        ReleaseView();
        AllocateView();
    }
    if (shadowChanged) {
        ReleaseShadowMap();
        AllocateShadowMap();
    }
    bytes_ = viewBytes_ + shadowBytes_;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return settings_;
}

void RenderTargets::AllocateView() {
    const GLint w = settings_.width, h = settings_.height;
    sceneColor_ = MakeColorTexture(w, h);
    // Widened before multiplying so that large views do not overflow 32 bits.
    const std::int64_t pixels = std::int64_t{w} * h;
    if (settings_.samples > 1) {
        multisampleColor_ = MakeRenderbuffer(GL_RGBA8, settings_.samples, w, h);
        multisampleDepth_ = MakeRenderbuffer(GL_DEPTH_COMPONENT24, settings_.samples, w, h);
        multisampleFramebuffer_ = MakeFramebuffer(multisampleColor_, multisampleDepth_);
        sceneFramebuffer_ = MakeFramebuffer(sceneColor_, 0, true);
        // Counts 4 bytes per resolved pixel, plus 4 for colour and 4 for depth per sample. At
        // 1920x1080 with 4 samples that is 36 bytes a pixel, or 74649600 in all.
        viewBytes_ = pixels * 4 + pixels * settings_.samples * 8;
    } else {
        sceneDepth_ = MakeRenderbuffer(GL_DEPTH_COMPONENT24, 0, w, h);
        sceneFramebuffer_ = MakeFramebuffer(sceneColor_, sceneDepth_, true);
        viewBytes_ = pixels * 8;
    }
}

void RenderTargets::AllocateShadowMap() {
    const GLint size = settings_.shadowMapSize;
    if (size <= 0) {
        return;
    }
    // Read texel by texel and compared in the shader; unfiltered depth must be sampled nearest.
    shadowTexture_ = MakeTexture(GL_DEPTH_COMPONENT24, size, size, GL_NEAREST);
    // Acts on the shadow texture, which MakeTexture left bound. With comparison off, a shader
    // reads the stored depth itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    glGenFramebuffers(1, &shadowFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, and in desktop GL 3.3 a draw or read buffer that names a
    // missing one makes the framebuffer incomplete. Both settings belong to this framebuffer
    // alone.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("renderer: the " + std::to_string(size) + " shadow map is incomplete; shadows are off");
    }
    shadowBytes_ = std::int64_t{size} * size * 4;
}

// Made on first request and kept when the shadow map is rebuilt, since a sampler is independent of
// any texture. While bound to a unit, its filter and compare settings override the texture's own.
GLuint RenderTargets::shadowCompareSampler() {
    if (!shadowCompareSampler_) {
        glGenSamplers(1, &shadowCompareSampler_);
        glSamplerParameteri(shadowCompareSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(shadowCompareSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(shadowCompareSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(shadowCompareSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(shadowCompareSampler_, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // A lookup passes when the reference depth is at or before the stored one, meaning nothing
        // nearer to the light covers the point.
        glSamplerParameteri(shadowCompareSampler_, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return shadowCompareSampler_;
}

void RenderTargets::Resolve() const {
    if (!multisampleFramebuffer_) {
        return;
    }
    // Both bindings stay changed afterwards, so the next pass must bind the framebuffer it wants.
    // The two rectangles are equal because a multisample blit cannot scale.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampleFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneFramebuffer_);
    glBlitFramebuffer(0, 0, settings_.width, settings_.height, 0, 0, settings_.width, settings_.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void RenderTargets::ReleaseView() {
    const GLuint framebuffers[] = {sceneFramebuffer_, multisampleFramebuffer_};
    // GL ignores zero names when deleting, so buffers that the current mode did not create need no
    // test here.
    glDeleteFramebuffers(2, framebuffers);
    const GLuint renderbuffers[] = {sceneDepth_, multisampleColor_, multisampleDepth_};
    glDeleteRenderbuffers(3, renderbuffers);
    if (sceneColor_) {
        glDeleteTextures(1, &sceneColor_);
    }
    // Zeroed names make a second release harmless, and a zero scene framebuffer makes the next
    // Ensure allocate the view again.
    sceneFramebuffer_ = sceneColor_ = sceneDepth_ = 0;
    multisampleFramebuffer_ = multisampleColor_ = multisampleDepth_ = 0;
    viewBytes_ = 0;
}

void RenderTargets::ReleaseShadowMap() {
    if (shadowFramebuffer_) {
        glDeleteFramebuffers(1, &shadowFramebuffer_);
    }
    if (shadowTexture_) {
        glDeleteTextures(1, &shadowTexture_);
    }
    shadowFramebuffer_ = shadowTexture_ = 0;
    shadowBytes_ = 0;
}

void RenderTargets::Release() {
    ReleaseView();
    ReleaseShadowMap();
    if (shadowCompareSampler_) {
        glDeleteSamplers(1, &shadowCompareSampler_);
        shadowCompareSampler_ = 0;
    }
    bytes_ = 0;
}

} // namespace dino::gl
