#pragma once
// A vertex buffer rewritten every frame (instances, particles, blob shadows). It grows
// geometrically and is orphaned before each write, so the driver never waits for the GPU to
// finish with last frame's contents.

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

namespace dino::gl {

class StreamBuffer {
public:
    StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;
    ~StreamBuffer();

    /// Replaces the contents with `bytes` bytes of `data`; leaves the buffer bound to GL_ARRAY_BUFFER.
    void Write(const void* data, std::size_t bytes);
    GLuint id() const { return id_; }
    std::int64_t capacity() const { return static_cast<std::int64_t>(capacity_); }

private:
    GLuint id_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace dino::gl
