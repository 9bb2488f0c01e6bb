#pragma once
// The graphics backend: uploads and submits a draw list to the window's context. The OpenGL ES
// 3.0 implementation lives in platform/backend/gl/. It keeps GPU copies of the meshes it has
// seen (keyed by the mesh, released when no draw list has named a mesh for a while), never
// changes the scene, and degrades instead of failing: a mesh with more joints than the shader
// takes is drawn unskinned, a mesh without normals gets flat ones, a shader that does not compile
// falls back to a flat one, each with one log line. Frame-thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DrawList.h"
#include "platform/UiDrawList.h"

namespace dino {

class Window;

/// What the backend drew in its last frame.
struct GraphicsStats {
    std::int32_t drawCalls = 0;
    std::int32_t triangles = 0;
    std::int64_t gpuBytes = 0; // buffers, textures and render targets the backend holds
};

class GraphicsBackend {
public:
    virtual ~GraphicsBackend() = default;

    /// Draws the list into the window's framebuffer of the given size (pixels). A size of zero
    /// (a minimised window) draws nothing.
    virtual void Draw(const DrawList& list, std::int32_t framebufferWidth, std::int32_t framebufferHeight) = 0;
    /// Draws the interface over what Draw drew this frame (list order, one call per command). An
    /// empty list draws nothing. Default: no interface (a backend that cannot draw one).
    virtual void DrawOverlay(const UiDrawList& /*ui*/) {}
    /// Reads back the last drawn frame as tightly packed RGBA rows, top row first.
    virtual bool ReadPixels(std::vector<std::uint8_t>& rgba, std::int32_t& width, std::int32_t& height) = 0;
    virtual GraphicsStats stats() const = 0;
    /// Whether the context was lost (the window layer then recreates the backend).
    virtual bool contextLost() const = 0;
};

/// The OpenGL ES 3.0 backend on the window's current context. Null with `error` set when the
/// context lacks what it needs.
std::unique_ptr<GraphicsBackend> CreateGlBackend(Window& window, std::string& error);

/// Writes RGBA rows (top first) to a PNG file; false with `error` set when it cannot.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, std::int32_t width, std::int32_t height,
              std::string& error);

} // namespace dino
