#pragma once
// Draws the game into the window: the render world builds the frame's draw list, the GL backend
// draws it, the interface is drawn over it, and a screenshot reads it back. In a build without the
// renderer it draws nothing, so the window and its loop still run.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dino {
class GraphicsBackend;
class Scene;
class Window;
struct DrawList;
struct ProjectSettings;
struct UiDrawList;
} // namespace dino

namespace dino::app {

class Presenter {
public:
    /// The render world goes into `scene` (before its first load, so everything registers as it
    /// appears) and the backend onto the window's context. Null with `error` set when the backend
    /// cannot work on this context.
    static std::unique_ptr<Presenter> Create(Window& window, Scene& scene, const ProjectSettings& settings,
                                             std::string& error);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    /// Whether this build draws anything at all.
    static bool drawsFrames();
    /// Installs the screen's interface into `scene` (before its first load): the font from the
    /// built assets, the player's interface scale, the clipboard through the window. Nothing in a
    /// build without the interface.
    void InstallInterface(Window& window, Scene& scene, const std::filesystem::path& assetsDir);
    /// Builds and draws the frame, the interface over it; `realSeconds` runs the interface's own
    /// animations. A zero size draws nothing.
    void Draw(Scene& scene, std::int32_t framebufferWidth, std::int32_t framebufferHeight, float realSeconds = 0.0f);
    /// Writes the last frame drawn to a PNG file; false with `error` set when it cannot.
    bool Screenshot(const std::string& path, std::string& error);
    /// Draw calls of the last frame (0 without a renderer).
    std::int32_t drawCalls() const;

private:
    Presenter();
    void DrawInterface(Scene& scene, std::int32_t framebufferWidth, std::int32_t framebufferHeight, float realSeconds);

    std::unique_ptr<GraphicsBackend> backend_;
    std::unique_ptr<DrawList> list_;
    std::unique_ptr<UiDrawList> ui_;
    float worldLabelDistance_ = -1.0f; // the distance last handed to the interface
    bool drewAFrame_ = false;
};

} // namespace dino::app
