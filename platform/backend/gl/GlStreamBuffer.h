#pragma once
// A vertex (or index) buffer rewritten every frame (instances, particles, blob shadows, the
// interface). It grows geometrically and is orphaned before each write, so the driver never waits
// for the GPU to finish with last frame's contents.

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

namespace dino::gl {

class StreamBuffer {
public:
    /// `target`: GL_ARRAY_BUFFER, or GL_ELEMENT_ARRAY_BUFFER for indices (bind the vertex array
    /// first: writing binds the buffer to it).
    explicit StreamBuffer(GLenum target = GL_ARRAY_BUFFER);
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;
    ~StreamBuffer();

    /// Replaces the contents with `bytes` bytes of `data`; leaves the buffer bound to its target.
    void Write(const void* data, std::size_t bytes);
    GLuint id() const { return id_; }
    std::int64_t capacity() const { return static_cast<std::int64_t>(capacity_); }

private:
    GLenum target_;
    GLuint id_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace dino::gl
