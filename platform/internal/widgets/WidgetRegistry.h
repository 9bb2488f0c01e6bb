#pragma once
// The screen roots (canvases) and the widgets that may be drawn in the world (bars and labels),
// kept as they enter and leave a scene, so that the interface never walks the scene's objects.
// Only installed when something draws: without one a widget's entry and exit cost one test of a
// process-wide count. Order is not kept. Frame-thread only.

#include <vector>

#include "platform/SceneService.h"

namespace dino {

class Canvas;
class Component;
class Scene;

class WidgetRegistry : public SceneService {
public:
    /// The scene's registry, or null when none is installed.
    static WidgetRegistry* Of(const Scene& scene);

    WidgetRegistry();
    ~WidgetRegistry() override;
    WidgetRegistry(const WidgetRegistry&) = delete;
    WidgetRegistry& operator=(const WidgetRegistry&) = delete;

    /// Canvases in the scene, active or not.
    const std::vector<Canvas*>& canvases() const { return canvases_; }
    /// Sliders and text labels in the scene, under a canvas or not, active or not.
    const std::vector<Component*>& drawables() const { return drawables_; }

    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    void AddDrawable(Component& widget);
    void RemoveDrawable(Component& widget);

    /// Called by the widgets themselves as they enter and leave a scene.
    static void Entered(Component& widget);
    static void Left(Component& widget);

private:
    std::vector<Canvas*> canvases_;
    std::vector<Component*> drawables_;
};

/// Installs the registry into `scene` (or returns the one already there) and registers the
/// canvases and drawables the scene already holds.
WidgetRegistry& InstallWidgetRegistry(Scene& scene);

} // namespace dino
