/*
 * Keeps a scene's lists of canvases and drawable widgets current. Widgets report through Entered
 * and Left, which find the registry of the widget's scene and choose a list by the widget's
 * dynamic type. InstallWidgetRegistry collects those that were there earlier. The lists hold plain
 * pointers and own nothing, so a widget must be removed before it is destroyed.
 */
#include "platform/internal/widgets/WidgetRegistry.h"

#include <algorithm>
#include <memory>

#include "platform/Canvas.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace dino {
namespace {

// Registries alive in the process: while there are none (headless runs), a widget entering or
// leaving a scene does no more than read this.
int installedRegistries = 0;

// Moves the last item into the gap instead of shifting the rest: removing a from {a, b, c} leaves
// {c, b}. An item that is not listed is ignored.
template <class T>
void Erase(std::vector<T*>& list, T* item) {
    const auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end()) {
        *found = list.back();
        list.pop_back();
    }
}

// Keeping each pointer at most once means a single Erase is enough to forget it.
template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(item);
    }
}

} // namespace

WidgetRegistry* WidgetRegistry::Of(const Scene& scene) {
    return scene.GetService<WidgetRegistry>();
}

WidgetRegistry::WidgetRegistry() {
    ++installedRegistries;
}

WidgetRegistry::~WidgetRegistry() {
    --installedRegistries;
}

void WidgetRegistry::AddCanvas(Canvas& canvas) {
    AddOnce(canvases_, &canvas);
}

void WidgetRegistry::RemoveCanvas(Canvas& canvas) {
    Erase(canvases_, &canvas);
}

void WidgetRegistry::AddDrawable(Component& widget) {
    AddOnce(drawables_, &widget);
}

void WidgetRegistry::RemoveDrawable(Component& widget) {
    Erase(drawables_, &widget);
}

void WidgetRegistry::Entered(Component& widget) {
    if (installedRegistries == 0) {
        return;
    }
    // The count covers the whole process, so this scene may still have no registry of its own.
    if (WidgetRegistry* registry = Of(widget.scene())) {
        if (auto* canvas = dynamic_cast<Canvas*>(&widget)) {
            registry->AddCanvas(*canvas);
        } else {
            // Whatever is not a Canvas lands here, so only widgets meant to be drawables may call
            // Entered.
            registry->AddDrawable(widget);
        }
    }
}

void WidgetRegistry::Left(Component& widget) {
    if (installedRegistries == 0) {
        return;
    }
    if (WidgetRegistry* registry = Of(widget.scene())) {
        if (auto* canvas = dynamic_cast<Canvas*>(&widget)) {
            registry->RemoveCanvas(*canvas);
        } else {
            registry->RemoveDrawable(widget);
        }
    }
}

WidgetRegistry& InstallWidgetRegistry(Scene& scene) {
    if (WidgetRegistry* existing = WidgetRegistry::Of(scene)) {
        // A repeated install returns without searching the scene again.
        return *existing;
    }
    WidgetRegistry& registry = scene.AddService(std::make_unique<WidgetRegistry>());
    std::vector<Canvas*> canvases;
    scene.FindComponents<Canvas>(canvases, true);
    for (Canvas* canvas : canvases) {
        registry.AddCanvas(*canvas);
    }
    // Any further kind of widget that reports through Entered needs a search here too, or those
    // already in the scene would be left out.
    std::vector<Slider*> sliders;
    scene.FindComponents<Slider>(sliders, true);
    for (Slider* slider : sliders) {
        registry.AddDrawable(*slider);
    }
    std::vector<TextLabel*> labels;
    scene.FindComponents<TextLabel>(labels, true);
    for (TextLabel* label : labels) {
        registry.AddDrawable(*label);
    }
    return registry;
}

} // namespace dino
