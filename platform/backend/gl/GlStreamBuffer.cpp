/*
 * Owns one GL buffer object from construction to destruction; each write replaces the whole
 * contents.
 */
#include "platform/backend/gl/GlStreamBuffer.h"

#include <algorithm>

namespace dino::gl {

StreamBuffer::StreamBuffer(GLenum target) : target_(target) {
    glGenBuffers(1, &id_);
}

StreamBuffer::~StreamBuffer() {
    glDeleteBuffers(1, &id_);
}

void StreamBuffer::Write(const void* data, std::size_t bytes) {
    glBindBuffer(target_, id_);
    if (bytes == 0) {
        return;
    }
    if (bytes > capacity_) {
        // Doubling makes regrowth rare: 5000 bytes after a capacity of 4096 gives 8192.
        capacity_ = std::max<std::size_t>({bytes, capacity_ * 2, 4096});
    }
    glBufferData(target_, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(target_, 0, static_cast<GLsizeiptr>(bytes), data);
}

} // namespace dino::gl
