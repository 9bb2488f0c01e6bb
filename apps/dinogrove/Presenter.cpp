/*
 * Links the scene's render world, the GL backend and the interface canvas behind one class, with
 * stubs chosen by build switches so callers need no conditions of their own. Create sets up the
 * backend and the render world, InstallInterface adds the canvas, and Draw fills the draw list,
 * draws it, then lays the interface over it. The interface step reads the quality from that
 * freshly built list, and Screenshot depends on a flag that Draw sets.
 */
#include "apps/dinogrove/Presenter.h"

#include "apps/dinogrove/WindowPreferences.h"
#include "platform/DrawList.h"
#include "platform/GraphicsBackend.h"
#include "platform/ProjectSettings.h"
#include "platform/Scene.h"
#include "platform/UiDrawList.h"
#include "platform/Window.h"

#if DINOGROVE_HAS_RENDERER
#include "platform/RenderWorld.h"
#endif
#if DINOGROVE_HAS_CANVAS
#include "platform/Canvas.h"
#endif

namespace dino::app {

Presenter::Presenter() : list_(std::make_unique<DrawList>()), ui_(std::make_unique<UiDrawList>()) {}
// Defined here because deleting the backend and the lists needs their full types, which the header
// only declares.
Presenter::~Presenter() = default;

bool Presenter::drawsFrames() {
    return DINOGROVE_HAS_RENDERER != 0;
}

#if DINOGROVE_HAS_RENDERER

std::unique_ptr<Presenter> Presenter::Create(Window& window, Scene& scene, const ProjectSettings& settings,
                                             std::string& error) {
    // The constructor is private, so make_unique could not call it.
    std::unique_ptr<Presenter> presenter(new Presenter());
    presenter->backend_ = CreateGlBackend(window, error);
    // Stopping here means a failed backend leaves the scene without a render world.
    if (presenter->backend_ == nullptr) {
        return nullptr;
    }
    std::vector<QualityLevelSettings> levels;
#if DINOGROVE_HAS_QUALITY_SETTINGS
    levels = settings.qualityLevelSettings;
#else
    (void)settings; // the render world's defaults until the project lists its levels
#endif
    InstallRenderWorld(scene, std::move(levels));
    return presenter;
}

void Presenter::Draw(Scene& scene, std::int32_t framebufferWidth, std::int32_t framebufferHeight, float realSeconds) {
    // A zero height would also divide by zero in the aspect ratio below; 1280 by 720 gives about
    // 1.78.
    if (framebufferWidth <= 0 || framebufferHeight <= 0) {
        return;
    }
    RenderWorld* world = RenderWorld::Of(scene);
    if (world == nullptr) {
        return;
    }
    world->Build(scene, static_cast<float>(framebufferWidth) / static_cast<float>(framebufferHeight), *list_);
    backend_->Draw(*list_, framebufferWidth, framebufferHeight);
    DrawInterface(scene, framebufferWidth, framebufferHeight, realSeconds);
    drewAFrame_ = true;
}

#if DINOGROVE_HAS_CANVAS

void Presenter::InstallInterface(Window& window, Scene& scene, const std::filesystem::path& assetsDir) {
    CanvasSettings settings;
    settings.fontFile = assetsDir / "fonts" / "DejaVuSans.ttf";
    settings.uiScale = scene.hasPreferences() ? UiScale(scene.preferences()) : 1.0f;
    CanvasSystem& canvas = InstallCanvas(scene, std::move(settings));
    // Both callbacks hold the window by reference, so it must outlive their use by the canvas.
    canvas.SetClipboard([&window] { return window.ClipboardText(); },
                        [&window](const std::string& text) { window.SetClipboardText(text); });
}

// The level in force travels in the draw list, so a change of quality level reaches the labels
// in the world on the frame it is drawn.
void Presenter::DrawInterface(Scene& scene, std::int32_t framebufferWidth, std::int32_t framebufferHeight,
                              float realSeconds) {
    CanvasSystem* canvas = CanvasSystem::Of(scene);
    if (canvas == nullptr) {
        return;
    }
    // The stored distance starts at -1, so a first value of, say, 50 is handed over once and after
    // that only a change is.
    if (list_->quality.worldLabelDistance != worldLabelDistance_) {
        worldLabelDistance_ = list_->quality.worldLabelDistance;
        canvas->SetWorldLabelDistance(worldLabelDistance_);
    }
    canvas->Build(framebufferWidth, framebufferHeight, realSeconds, *ui_);
    backend_->DrawOverlay(*ui_);
}

#else

void Presenter::InstallInterface(Window&, Scene&, const std::filesystem::path&) {}
void Presenter::DrawInterface(Scene&, std::int32_t, std::int32_t, float) {}

#endif

bool Presenter::Screenshot(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> rgba;
    std::int32_t width = 0, height = 0;
    // The flag is tested first, so pixels are not read before a complete Draw; a failed read gives
    // the same message.
    if (!drewAFrame_ || !backend_->ReadPixels(rgba, width, height)) {
        error = "no frame to write (the window never drew one)";
        return false;
    }
    return WritePng(path, rgba, width, height, error);
}

std::int32_t Presenter::drawCalls() const {
    return backend_->stats().drawCalls;
}

#else

// Returns an object because null means failure to the caller; backend_ stays empty, so the stubs
// below must not use it.
std::unique_ptr<Presenter> Presenter::Create(Window&, Scene&, const ProjectSettings&, std::string&) {
    return std::unique_ptr<Presenter>(new Presenter());
}

void Presenter::InstallInterface(Window&, Scene&, const std::filesystem::path&) {}
void Presenter::Draw(Scene&, std::int32_t, std::int32_t, float) {}
void Presenter::DrawInterface(Scene&, std::int32_t, std::int32_t, float) {}

bool Presenter::Screenshot(const std::string&, std::string& error) {
    error = "this build has no renderer, so there is no frame to write";
    return false;
}

std::int32_t Presenter::drawCalls() const {
    return 0;
}

#endif

} // namespace dino::app
