/*
 * Draws a list of interface triangles over a framebuffer. Draw checks the list, brings the atlas
 * textures up to date, fills the vertex and index buffers and keeps the commands and frame size.
 * Submit then issues the draws between SetState and RestoreState. Redraw goes through Submit again
 * using what the last Draw kept, so it needs neither the list nor another upload. The GL context
 * must be current from construction to destruction.
 */
#include "platform/backend/gl/GlOverlay.h"

#include <algorithm>
#include <cstddef>

#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/backend/gl/GlShaderSources.h"

namespace dino::gl {
namespace {

const void* Offset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

// The start is tested first so that the subtraction cannot wrap. With 10 indices, a command at 8
// with 3 indices fails because only 2 are left, while one at 10 with none passes.
bool InsideIndices(const UiDrawCommand& command, std::size_t indexCount) {
    return command.firstIndex <= indexCount && command.indexCount <= indexCount - command.firstIndex;
}

} // namespace

OverlayPass::OverlayPass(bool esContext) {
    program_ = BuildProgram("overlay", OverlayVertexShader(), OverlayFragmentShader(), esContext);
    if (program_.valid()) {
        viewport_ = glGetUniformLocation(program_.id, "uViewport");
        // glUniform1i writes to the program in use, and the value stays with that program, so the
        // sampler's unit is set once here and not per draw.
        glUseProgram(program_.id);
        glUniform1i(glGetUniformLocation(program_.id, "uAtlas"), kOverlayAtlasUnit);
        glUseProgram(0);
    } else {
        Log::Error("renderer: the interface will not be drawn");
    }
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    // Attribute pointers record the array buffer bound when they are set, and the vertex array
    // records the element buffer, so both writes come after it is bound and before the pointers.
    vertices_.Write(nullptr, 0);
    indices_.Write(nullptr, 0);
    constexpr GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(UiVertex, local)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(UiVertex, shape)));
    glEnableVertexAttribArray(3);
    // GL_TRUE maps colour bytes to the range 0 to 1, so 255 reaches the shader as 1.0. The paint
    // byte below goes through the integer variant and arrives unconverted.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, Offset(offsetof(UiVertex, colour)));
    glEnableVertexAttribArray(4);
    glVertexAttribIPointer(4, 1, GL_UNSIGNED_BYTE, stride, Offset(offsetof(UiVertex, paint)));
    glBindVertexArray(0);
}

OverlayPass::~OverlayPass() {
    DestroyProgram(program_);
    glDeleteVertexArrays(1, &vertexArray_);
    for (const AtlasTexture& t : atlases_) {
        glDeleteTextures(1, &t.texture);
    }
}

std::int32_t OverlayPass::Draw(const UiDrawList& ui, GLuint framebuffer, std::int64_t& triangles) {
    // Cleared before any check, so a list that is refused leaves nothing for Redraw to repeat.
    commands_.clear();
    if (ui.empty() || ui.framebufferWidth <= 0 || ui.framebufferHeight <= 0 || !program_.valid() || !Valid(ui)) {
        return 0;
    }
    // Commands that name no atlas use this one; TextureFor reads it in Redraw as well.
    listAtlas_ = ui.atlas;
    if (ui.atlas != nullptr) {
        UploadAtlas(*ui.atlas);
    }
    // Several commands may share an atlas; after the first upload the version matches, and
    // UploadAtlas returns early.
    for (const UiDrawCommand& command : ui.commands) {
        if (command.atlas != nullptr && command.atlas != ui.atlas) {
            UploadAtlas(*command.atlas);
        }
    }
    // The element buffer binding belongs to the bound vertex array, so the index write happens
    // while this pass's own array is bound.
    glBindVertexArray(vertexArray_);
    vertices_.Write(ui.vertices.data(), ui.vertices.size() * sizeof(UiVertex));
    indices_.Write(ui.indices.data(), ui.indices.size() * sizeof(std::uint32_t));
    glBindVertexArray(0);
    width_ = ui.framebufferWidth;
    height_ = ui.framebufferHeight;
    commands_ = ui.commands;
    std::int32_t calls = 0;
    Submit(framebuffer, &triangles, &calls);
    return calls;
}

void OverlayPass::Redraw(GLuint framebuffer) {
    if (!commands_.empty()) {
        // Null counters keep a repeated drawing out of the frame's call and triangle totals.
        Submit(framebuffer, nullptr, nullptr);
    }
}

std::int64_t OverlayPass::gpuBytes() const {
    std::int64_t bytes = vertices_.capacity() + indices_.capacity();
    for (const AtlasTexture& t : atlases_) {
        // R8 takes one byte per texel, so a 512x256 atlas counts as 131072 bytes.
        bytes += std::int64_t{t.width} * t.height;
    }
    return bytes;
}

// The canvas is trusted, but an index past the vertices would have the GPU read outside the
// buffer, so a list that has one is refused whole.
bool OverlayPass::Valid(const UiDrawList& ui) {
    const std::size_t vertexCount = ui.vertices.size();
    const bool indicesInside =
        std::all_of(ui.indices.begin(), ui.indices.end(), [vertexCount](std::uint32_t i) { return i < vertexCount; });
    const bool commandsInside = std::all_of(ui.commands.begin(), ui.commands.end(), [&ui](const UiDrawCommand& c) {
        return InsideIndices(c, ui.indices.size());
    });
    if (indicesInside && commandsInside) {
        return true;
    }
    // The flag is not reset, so a list that stays bad frame after frame logs one line for the life
    // of the pass.
    if (!warnedBadList_) {
        warnedBadList_ = true;
        Log::Error("renderer: an interface list points past its own vertices or indices; not drawn (logged once)");
    }
    return false;
}

// A new atlas, a new size or a cleared atlas is uploaded whole; otherwise only the rows that
// changed since the atlas was last marked uploaded.
GLuint OverlayPass::UploadAtlas(const GlyphAtlas& atlas) {
    const std::int32_t w = atlas.width(), h = atlas.height();
    // The upload reads width times height bytes from the atlas, so a shorter pixel array is turned
    // away before a slot is made for it.
    if (w <= 0 || h <= 0 || atlas.pixels().size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        return 0;
    }
    auto slot =
        std::find_if(atlases_.begin(), atlases_.end(), [&atlas](const AtlasTexture& t) { return t.source == &atlas; });
    if (slot == atlases_.end()) {
        atlases_.push_back(AtlasTexture{&atlas});
        // `push_back` may move the array, so the iterator is taken again.
        slot = atlases_.end() - 1;
    }
    AtlasTexture& t = *slot;
    // The generation is compared along with the size: a texture of the right size still needs a
    // full upload when the generation differs.
    const bool sameTexture = t.texture != 0 && w == t.width && h == t.height && atlas.generation() == t.generation;
    if (sameTexture && atlas.version() == t.version) {
        return t.texture;
    }
    if (t.texture == 0) {
        glGenTextures(1, &t.texture);
    }
    glActiveTexture(GL_TEXTURE0 + kOverlayAtlasUnit);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    // Rows are packed one byte per pixel. Under GL's default alignment of 4, a row 510 pixels wide
    // would be read as 512 bytes and the glyphs would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Keeps the rows inside the atlas and the end at or after the beginning: with a height of 256,
    // rows 10 to 300 become 10 to 256.
    const std::int32_t begin = std::clamp(atlas.dirtyBegin(), 0, h);
    const std::int32_t end = std::clamp(atlas.dirtyEnd(), begin, h);
    // When the version moved but no rows are marked, the range is empty and the whole atlas is
    // uploaded instead.
    if (sameTexture && end > begin) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, begin, w, end - begin, GL_RED, GL_UNSIGNED_BYTE,
                        atlas.pixels().data() + static_cast<std::size_t>(begin) * static_cast<std::size_t>(w));
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glActiveTexture(GL_TEXTURE0);
    t.version = atlas.version();
    t.generation = atlas.generation();
    t.width = w;
    t.height = h;
    return t.texture;
}

GLuint OverlayPass::TextureFor(const GlyphAtlas* atlas) const {
    const GlyphAtlas* wanted = atlas != nullptr ? atlas : listAtlas_;
    for (const AtlasTexture& t : atlases_) {
        if (t.source == wanted) {
            return t.texture;
        }
    }
    return 0;
}

void OverlayPass::Submit(GLuint framebuffer, std::int64_t* triangles, std::int32_t* calls) {
    SetState(framebuffer);
    for (const UiDrawCommand& command : commands_) {
        // Nothing would show for these commands, and glScissor raises an error for a negative
        // size.
        if (command.indexCount == 0 || (command.clipped && (command.clipWidth <= 0 || command.clipHeight <= 0))) {
            continue;
        }
        glActiveTexture(GL_TEXTURE0 + kOverlayAtlasUnit);
        glBindTexture(GL_TEXTURE_2D, TextureFor(command.atlas));
        glActiveTexture(GL_TEXTURE0);
        if (command.clipped) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(command.clipX, command.clipY, command.clipWidth, command.clipHeight);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // With an element buffer bound, the last argument is an offset in bytes: a command
        // starting at index 6 begins at byte 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.indexCount), GL_UNSIGNED_INT,
                       Offset(std::size_t{command.firstIndex} * sizeof(std::uint32_t)));
        // One test covers both counters, so callers pass either both pointers or neither.
        if (calls != nullptr) {
            ++*calls;
            *triangles += command.indexCount / 3;
        }
    }
    RestoreState();
}

void OverlayPass::SetState(GLuint framebuffer) const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Interface triangles show whichever way they wind.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Premultiplied colour over the frame; the frame's alpha stays as it was.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glUseProgram(program_.id);
    glUniform2f(viewport_, static_cast<float>(width_), static_cast<float>(height_));
    glBindVertexArray(vertexArray_);
}

// Clears and the next frame's passes expect no scissor and depth writes back on.
void OverlayPass::RestoreState() const {
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace dino::gl
