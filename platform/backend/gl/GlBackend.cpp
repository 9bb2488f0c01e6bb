/*
 * Turns a draw list into a finished picture in the window and can read that picture back.
 * CreateGlBackend checks the driver before the constructor builds programs and buffers, all of
 * which needs a current context. Each Draw sizes the targets, uploads the frame's data, runs the
 * passes and shows the view; DrawOverlay follows it, painting over the window and adding to the
 * statistics that Draw reset. ReadPixels rebuilds the shown picture off-screen when the view alone
 * would not match it. Once lost_ is set it stays set, and drawing and reading return early.
 */
#include "platform/backend/gl/GlBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Log.h"
#include "platform/Window.h"
#include "platform/backend/gl/GlFrame.h"

namespace dino::gl {
namespace {

// Indexed by the integer value of VertexPath, so the order must follow that enum.
constexpr const char* kPathNames[] = {"instanced", "skinned"};

std::string ErrorName(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM:
        return "invalid enum";
    case GL_INVALID_VALUE:
        return "invalid value";
    case GL_INVALID_OPERATION:
        return "invalid operation";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "invalid framebuffer operation";
    case GL_OUT_OF_MEMORY:
        return "out of memory";
    default:
        return "error " + std::to_string(error);
    }
}

// One instance as the shaders read it: the world matrix's columns, then the tint.
void AppendInstance(std::vector<float>& out, const DrawInstance& instance) {
    out.insert(out.end(), instance.world.m.begin(), instance.world.m.end());
    out.insert(out.end(), {instance.color.r, instance.color.g, instance.color.b, instance.color.a});
}

} // namespace

GlBackend::GlBackend(bool esContext) : esContext_(esContext), overlay_(esContext) {
    glGenBuffers(1, &frameBlock_);
    glBindBuffer(GL_UNIFORM_BUFFER, frameBlock_);
    // Storage is allocated once without contents; UploadFrame replaces the contents each time
    // there is a camera.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, kFrameBlockBinding, frameBlock_);
    BuildPrograms();
    CreateQuadArrays();
    DetectResetQuery();
    if (!esContext_) {
        glDisable(GL_FRAMEBUFFER_SRGB); // the shaders encode for display themselves
    }
    // Clears errors raised during construction, so the first frame is not blamed for them.
    DrainErrors("set-up");
}

GlBackend::~GlBackend() {
    for (VertexPath path : {VertexPath::Instanced, VertexPath::Skinned}) {
        const int i = static_cast<int>(path);
        for (auto& byPath : meshPrograms_.shaded) {
            // Every shaded slot owns a separate program, since even the flat fallback is built
            // anew for each combination.
            for (Program& program : byPath[i]) {
                DestroyProgram(program);
            }
        }
        // Both surface slots hold the same depth program, so only the first is destroyed; going
        // through both would delete it twice.
        DestroyProgram(meshPrograms_.depth[i][0]);
    }
    DestroyProgram(sky_);
    DestroyProgram(blob_);
    DestroyProgram(particle_);
    DestroyProgram(edgeFilter_);
    const GLuint arrays[] = {emptyArray_, blobArray_, particleArray_};
    glDeleteVertexArrays(3, arrays);
    glDeleteBuffers(1, &frameBlock_);
}

// Builds 2 filters × 2 paths × 2 surfaces = 8 mesh programs up front, so changing the shadow
// filter between frames only selects another set and compiles nothing.
void GlBackend::BuildPrograms() {
    for (VertexPath path : {VertexPath::Instanced, VertexPath::Skinned}) {
        const int i = static_cast<int>(path);
        for (ShadowFilter filter : {ShadowFilter::Narrow, ShadowFilter::Wide}) {
            for (Surface surface : {Surface::Matte, Surface::Glossy}) {
                meshPrograms_.shaded[static_cast<int>(filter)][i][static_cast<int>(surface)] =
                    BuildMeshProgram(path, surface, filter);
            }
        }
        const Program depth = BuildProgram(std::string("depth.") + kPathNames[i], DepthVertexShader(path),
                                           DepthFragmentShader(), esContext_);
        // Stored under both surfaces so that the depth programs have the same SurfacePrograms
        // shape as the shaded ones and the passes can take either.
        meshPrograms_.depth[i] = {depth, depth};
    }
    sky_ = BuildProgram("sky", SkyVertexShader(), SkyFragmentShader(), esContext_);
    blob_ = BuildProgram("blob", BlobVertexShader(), BlobFragmentShader(), esContext_);
    particle_ = BuildProgram("particle", ParticleVertexShader(), ParticleFragmentShader(), esContext_);
    edgeFilter_ = BuildProgram("edge filter", EdgeFilterVertexShader(), EdgeFilterFragmentShader(), esContext_);
    // If the filter did not build, PrepareTargets keeps it switched off and the view is blitted
    // instead. The sampler uniform is set once because a program keeps its uniform values; 0 is
    // the texture unit that ShowView binds the scene to.
    if (edgeFilter_.valid()) {
        edgeFilterTexel_ = glGetUniformLocation(edgeFilter_.id, "uTexel");
        glUseProgram(edgeFilter_.id);
        glUniform1i(glGetUniformLocation(edgeFilter_.id, "uScene"), 0);
        glUseProgram(0);
    }
}

Program GlBackend::BuildMeshProgram(VertexPath path, Surface surface, ShadowFilter filter) {
    // A skinned, glossy mesh with the wide filter gives "skinned.glossy.wide"; the narrow filter
    // adds nothing, as in "instanced.matte".
    const std::string suffix = std::string(kPathNames[static_cast<int>(path)]) +
                               (surface == Surface::Glossy ? ".glossy" : ".matte") +
                               (filter == ShadowFilter::Wide ? ".wide" : "");
    Program lit =
        BuildProgram("lit." + suffix, MeshVertexShader(path, surface), LitFragmentShader(surface, filter), esContext_);
    if (lit.valid()) {
        return lit;
    }
    // A lighting shader the driver rejects costs the meshes their lighting, not their visibility.
    // The fallback is chosen per combination, so the other programs stay lit.
    Log::Error("renderer: drawing " + suffix + " meshes with flat colours instead of lighting");
    return BuildProgram("flat." + suffix, FlatVertexShader(path), FlatFragmentShader(), esContext_);
}

// Blob shadows and particles are instanced quads: four corners from gl_VertexID, one record per
// quad from a stream buffer.
void GlBackend::CreateQuadArrays() {
    // Has no attributes and serves the full-screen triangle: a core desktop context refuses to
    // draw without a vertex array bound.
    glGenVertexArrays(1, &emptyArray_);
    glGenVertexArrays(1, &blobArray_);
    glBindVertexArray(blobArray_);
    // glVertexAttribPointer records the buffer bound at the moment of the call, which is why the
    // empty write comes before the layout.
    blobs_.Write(nullptr, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    // A divisor of 1 advances the record once per quad; without it, each corner would read a
    // different record.
    glVertexAttribDivisor(0, 1);
    glGenVertexArrays(1, &particleArray_);
    glBindVertexArray(particleArray_);
    particles_.Write(nullptr, 0);
    glEnableVertexAttribArray(0);
    // A particle record is 8 floats, 32 bytes: attribute 0 reads bytes 0 to 15 and attribute 1
    // bytes 16 to 31. The third particle therefore starts at byte 64, and its second half at 80.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glVertexAttribDivisor(0, 1);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(16));
    glVertexAttribDivisor(1, 1);
    glBindVertexArray(0);
}

// Picks the reset query that CheckContext will call. epoxy reports versions as major × 10 + minor,
// so 32 is ES 3.2 and 45 is OpenGL 4.5, where the query became core; older contexts fall back to
// extensions. If none is found, a loss shows only when DrainErrors meets GL_CONTEXT_LOST.
void GlBackend::DetectResetQuery() {
    const int version = epoxy_gl_version();
    if ((esContext_ && version >= 32) || (!esContext_ && version >= 45)) {
        resetQuery_ = ResetQuery::Core;
    } else if (epoxy_has_gl_extension("GL_KHR_robustness")) {
        resetQuery_ = ResetQuery::Khr;
    } else if (!esContext_ && epoxy_has_gl_extension("GL_ARB_robustness")) {
        resetQuery_ = ResetQuery::Arb;
    } else if (esContext_ && epoxy_has_gl_extension("GL_EXT_robustness")) {
        resetQuery_ = ResetQuery::Ext;
    }
}

void GlBackend::Draw(const DrawList& list, std::int32_t framebufferWidth, std::int32_t framebufferHeight) {
    // A window without area or a lost context skips the frame entirely, leaving the previous
    // statistics and readable frame in place.
    if (framebufferWidth <= 0 || framebufferHeight <= 0 || !CheckContext()) {
        return;
    }
    ++frame_;
    stats_ = GraphicsStats{};
    // Drops the previous interface, so a ReadPixels made before the next DrawOverlay does not
    // paint old interface over the new view.
    overlay_.Forget();
    PrepareTargets(list, framebufferWidth, framebufferHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, targets_.drawFramebuffer());
    glViewport(0, 0, targets_.settings().width, targets_.settings().height);
    const Color clear = list.view.clearColor;
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    // glClear obeys the depth mask; if an earlier pass left depth writes off, the old depth values
    // would survive the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a camera the window just shows the clear colour. With one, the upload must come
    // first because the passes read the frame block and instance buffer, and the shadow map must
    // be drawn before the opaque pass samples it.
    if (list.hasCamera) {
        UploadFrame(list);
        if (shadowMapInUse_) {
            DrawShadowPass(list);
        }
        DrawOpaquePass(list);
        nextFlushAt_ = 0;
        // Taken before the sky, blob shadows and particles are drawn, so their triangles are not
        // included.
        lastColourTriangles_ = stats_.triangles;
        DrawSky();
        DrawBlobShadows(list);
        DrawParticles(list);
    }
    targets_.Resolve();
    Present(framebufferWidth, framebufferHeight);
    meshes_.Evict(frame_);
    // Measured after eviction, so the figure covers what is still held.
    stats_.gpuBytes = HeldBytes();
    DrainErrors("frame");
    haveFrame_ = true;
}

void GlBackend::DrawOverlay(const UiDrawList& ui) {
    if (ui.empty() || !CheckContext()) {
        return;
    }
    std::int64_t triangles = 0;
    // Target 0 is the window's own framebuffer, where Present has just put the view. Counts are
    // added to those of Draw, so this has to run after it.
    stats_.drawCalls += overlay_.Draw(ui, 0, triangles);
    stats_.triangles += static_cast<std::int32_t>(triangles);
    stats_.gpuBytes = HeldBytes();
    DrainErrors("interface");
}

std::int64_t GlBackend::HeldBytes() const {
    return meshes_.bytes() + targets_.bytes() + instances_.capacity() + blobs_.capacity() + particles_.capacity() +
           static_cast<std::int64_t>(sizeof(FrameBlock)) + overlay_.gpuBytes();
}

bool GlBackend::CheckContext() {
    // The loss is remembered because a driver may report a reset once and then answer "no error"
    // again, although the objects are gone.
    if (lost_) {
        return false;
    }
    GLenum status = GL_NO_ERROR;
    switch (resetQuery_) {
    case ResetQuery::Core:
        status = glGetGraphicsResetStatus();
        break;
    case ResetQuery::Khr:
        status = glGetGraphicsResetStatusKHR();
        break;
    case ResetQuery::Arb:
        status = glGetGraphicsResetStatusARB();
        break;
    case ResetQuery::Ext:
        status = glGetGraphicsResetStatusEXT();
        break;
    case ResetQuery::None:
        break;
    }
    if (status != GL_NO_ERROR) {
        Log::Error("renderer: the graphics context was lost (a driver reset); it must be recreated");
        lost_ = true;
    }
    return !lost_;
}

void GlBackend::PrepareTargets(const DrawList& list, std::int32_t width, std::int32_t height) {
    const QualityLevelSettings& q = list.quality;
    // Non-finite values are replaced before the clamp, since std::clamp lets NaN through. A scale
    // of 0.75 turns 1280 × 720 into 960 × 540, and a scale of 5 is held at 2.
    const float scale = std::clamp(std::isfinite(q.renderScale) ? q.renderScale : 1.0f, 0.25f, 2.0f);
    TargetSettings wanted;
    // The floor of 1 guards tiny windows: 1 pixel at a scale of 0.25 rounds to 0, which is no
    // usable target size.
    wanted.width = std::max(1, static_cast<std::int32_t>(std::lround(width * scale)));
    wanted.height = std::max(1, static_cast<std::int32_t>(std::lround(height * scale)));
    wanted.samples = q.msaaSamples;
    wanted.shadowMapSize = std::max(0, q.shadowMapSize);
    // Ensure returns the settings in effect, which may differ from those wanted, so the shadow
    // choices below use `got`.
    const TargetSettings& got = targets_.Ensure(wanted);
    shadowMapInUse_ = list.hasCamera && list.light.shadows && got.shadowMapSize > 0 && targets_.shadowTexture();
    edgeFilterInUse_ = q.postAntialias && edgeFilter_.valid();
    // A map of exactly kNarrowShadowFilterUpTo still gets the narrow filter; only larger ones get
    // the wide one.
    shadowFilter_ =
        shadowMapInUse_ && got.shadowMapSize > kNarrowShadowFilterUpTo ? ShadowFilter::Wide : ShadowFilter::Narrow;
    glActiveTexture(GL_TEXTURE0 + kShadowMapUnit);
    glBindTexture(GL_TEXTURE_2D, shadowMapInUse_ ? targets_.shadowTexture() : 0);
    // A sampler object overrides the texture's own sampling parameters on this unit. The wide
    // filter needs the comparing one; binding 0 gives the narrow filter the texture's own
    // parameters back.
    glBindSampler(kShadowMapUnit, shadowFilter_ == ShadowFilter::Wide ? targets_.shadowCompareSampler() : 0);
    glActiveTexture(GL_TEXTURE0);
}

void GlBackend::UploadFrame(const DrawList& list) {
    // A size of 0 stands for "no shadow map this frame".
    const FrameBlock block = MakeFrameBlock(list, shadowMapInUse_ ? targets_.settings().shadowMapSize : 0);
    glBindBuffer(GL_UNIFORM_BUFFER, frameBlock_);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(block), &block);
    glBindBufferBase(GL_UNIFORM_BUFFER, kFrameBlockBinding, frameBlock_);
    instanceData_.clear();
    batchOffsets_.clear();
    for (const DrawBatch& batch : list.batches) {
        // Recorded before the batch's instances are appended, so it points at the first of them:
        // if the first batch adds 60 floats, the second starts at byte 240. Empty batches get an
        // entry too, which keeps batchOffsets_[i] in step with list.batches[i].
        batchOffsets_.push_back(instanceData_.size() * sizeof(float));
        for (const DrawInstance& instance : batch.instances) {
            AppendInstance(instanceData_, instance);
        }
    }
    instances_.Write(instanceData_.data(), instanceData_.size() * sizeof(float));
}

// The finished view goes to the window's framebuffer, scaled when the render scale is not 1.
void GlBackend::Present(std::int32_t width, std::int32_t height) {
    ShowView(0, width, height);
    // Only the filter's triangle counts as a draw; a blit does not. It is counted here and not in
    // ShowView because ReadPixels calls ShowView too, and a screenshot should not change the
    // statistics.
    if (edgeFilterInUse_) {
        CountDraw(1, true);
    }
    // Rebinds both the read and draw sides, as the blit leaves the scene framebuffer bound for
    // reading.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    lastWidth_ = width;
    lastHeight_ = height;
}

// Copies the finished view into `target` at `width` × `height`: a blit, or the edge filter's
// full-screen triangle, which scales as it samples.
void GlBackend::ShowView(GLuint target, std::int32_t width, std::int32_t height) {
    const TargetSettings& s = targets_.settings();
    if (!edgeFilterInUse_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, targets_.sceneFramebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        // Equal sizes copy pixel for pixel; a 960 × 540 view in a 1280 × 720 window is stretched
        // with linear filtering.
        const bool same = s.width == width && s.height == height;
        glBlitFramebuffer(0, 0, s.width, s.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          same ? GL_NEAREST : GL_LINEAR);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    // Any of these states could reject or blend the triangle. Depth testing is restored at the
    // end, while blending and culling stay off, so a pass that needs them must enable them itself.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(edgeFilter_.id);
    // The first two values are the size of one source pixel, the last two of one target pixel:
    // 1/960, 1/540, 1/1280 and 1/720 in the example above.
    glUniform4f(edgeFilterTexel_, 1.0f / static_cast<float>(s.width), 1.0f / static_cast<float>(s.height),
                1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, targets_.sceneTexture());
    glBindVertexArray(emptyArray_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // The view is drawn into again next frame; it must not stay bound for sampling.
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_DEPTH_TEST);
}

bool GlBackend::ReadPixels(std::vector<std::uint8_t>& rgba, std::int32_t& width, std::int32_t& height) {
    // Returns before touching the outputs, so the caller's buffer and sizes stay as they were.
    if (!haveFrame_ || lost_) {
        return false;
    }
    width = lastWidth_;
    height = lastHeight_;
    const TargetSettings& s = targets_.settings();
    GLuint scaledFramebuffer = 0, scaledColor = 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targets_.sceneFramebuffer());
    const bool same = s.width == width && s.height == height;
    // The view can be read directly only if it has the window's size, no interface lies over it
    // and no filter was applied.
    if (!same || overlay_.hasList() || edgeFilterInUse_) {
        // Read what the window shows: the view scaled (and filtered) as Present() showed it, the
        // interface over it.
        glGenRenderbuffers(1, &scaledColor);
        glBindRenderbuffer(GL_RENDERBUFFER, scaledColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &scaledFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scaledFramebuffer);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scaledColor);
        ShowView(scaledFramebuffer, width, height);
        overlay_.Redraw(scaledFramebuffer);
        // Needed after ShowView, whose blit leaves the unscaled scene bound for reading.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scaledFramebuffer);
    }
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (scaledFramebuffer) {
        glDeleteFramebuffers(1, &scaledFramebuffer);
        glDeleteRenderbuffers(1, &scaledColor);
    }
    rgba.resize(bottomUp.size());
    for (std::int32_t y = 0; y < height; ++y) {
        // GL delivers the bottom row first and the result starts at the top: with a height of 3,
        // output row 0 comes from row 2.
        std::memcpy(rgba.data() + static_cast<std::size_t>(y) * row,
                    bottomUp.data() + static_cast<std::size_t>(height - 1 - y) * row, row);
    }
    // Draw and DrawOverlay drain the error queue as they finish, so an error found here normally
    // belongs to this read.
    return glGetError() == GL_NO_ERROR;
}

GraphicsStats GlBackend::stats() const {
    return stats_;
}

void GlBackend::DrainErrors(const char* where) {
    // The bound keeps a driver that goes on reporting errors from trapping the frame in this loop.
    for (int i = 0; i < 16; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) {
            return;
        }
        if (error == GL_CONTEXT_LOST) {
            if (!lost_) {
                Log::Error("renderer: the graphics context was lost; it must be recreated");
            }
            lost_ = true;
            return;
        }
        // Remembered by error code alone, not by place: an invalid operation logged during set-up
        // silences later ones in the frame.
        if (std::find(reportedErrors_.begin(), reportedErrors_.end(), error) == reportedErrors_.end()) {
            reportedErrors_.push_back(error);
            Log::Error(std::string("renderer: GL reported ") + ErrorName(error) + " during the " + where +
                       " (logged once)");
        }
    }
}

} // namespace dino::gl

namespace dino {

std::unique_ptr<GraphicsBackend> CreateGlBackend(Window& window, std::string& error) {
    // glGetString returns null when no context is current; this must be ruled out before the
    // version queries.
    if (glGetString(GL_VERSION) == nullptr) {
        error = "no current graphics context to draw with";
        return nullptr;
    }
    const bool es = !epoxy_is_desktop_gl();
    const int version = epoxy_gl_version();
    // ES 3.1 gives 31 and passes, while desktop OpenGL 3.2 gives 32 and is refused.
    if ((es && version < 30) || (!es && version < 33)) {
        error = "the graphics driver offers " + std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) +
                "; the game needs OpenGL ES 3.0 or OpenGL 3.3";
        return nullptr;
    }
    // A mismatch is only logged. The driver's answer is passed on, because it decides how the
    // shaders are built and which reset query is tried.
    if (es != window.isEsContext()) {
        Log::Info("renderer: the window reports a different kind of context than the driver; using the driver's");
    }
    Log::Info("renderer: drawing with " + window.contextDescription());
    return std::make_unique<gl::GlBackend>(es);
}

} // namespace dino
