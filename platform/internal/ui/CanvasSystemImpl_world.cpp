#include "platform/internal/ui/CanvasSystemImpl.h"

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/internal/widgets/WidgetRegistry.h"

// Bars and labels with no canvas above them float over their object in the world: projected
// through the main camera, facing it (they are drawn flat on the screen), sized by distance, and
// left out behind the camera or past the quality level's label distance.

namespace dino::ui {
namespace {

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
/// Distance, metres, at which a world widget has its placement's size (in 1080-line pixels).
constexpr float kSizedAtMetres = 10.0f;

struct Projected {
    Component* widget = nullptr;
    Vector2 centre;
    float depth = 0.0f;
};

Vector2 DefaultSize(const Component& widget) {
    return dynamic_cast<const Slider*>(&widget) != nullptr ? Vector2{160.0f, 18.0f} : Vector2{140.0f, 44.0f};
}

} // namespace

void CanvasSystemImpl::PaintWorldWidgets(UiPainter& painter) {
    const WidgetRegistry* registry = WidgetRegistry::Of(scene_);
    const Camera* camera = registry != nullptr && !registry->drawables().empty() ? Camera::Main(scene_) : nullptr;
    if (camera == nullptr) {
        return;
    }
    const Transform& eye = camera->transform();
    const Vector3 from = eye.position();
    const Vector3 forward = eye.forward();
    const Vector3 right = eye.right();
    const Vector3 up = eye.up();
    const float fov = std::clamp(std::isfinite(camera->fieldOfView) ? camera->fieldOfView : 60.0f, 1.0f, 179.0f);
    const float focal = 1.0f / std::tan(fov * 0.5f * kDegreesToRadians);
    const float w = static_cast<float>(framebufferWidth_);
    const float h = static_cast<float>(framebufferHeight_);
    const float limit = settings_.worldLabelDistance;
    std::vector<Projected> shown;
    for (Component* widget : registry->drawables()) {
        if (!widget->isActiveAndEnabled() || widget->object().GetComponentInAncestors<Canvas>() != nullptr) {
            continue;
        }
        const Vector3 at = widget->transform().position();
        const Vector3 d{at.x - from.x, at.y - from.y, at.z - from.z};
        const float depth = Dot(d, forward);
        const float distance = std::sqrt(Dot(d, d));
        if (!(depth > camera->nearClipPlane) || !(distance <= limit)) {
            continue;
        }
        const float x = w * 0.5f + Dot(d, right) / depth * focal * h * 0.5f;
        const float y = h * 0.5f + Dot(d, up) / depth * focal * h * 0.5f;
        if (std::isfinite(x) && std::isfinite(y)) {
            shown.push_back({widget, {x, y}, depth});
        }
    }
    // Far ones first, so nearer labels cover them.
    std::sort(shown.begin(), shown.end(), [](const Projected& a, const Projected& b) { return a.depth > b.depth; });
    for (const Projected& item : shown) {
        LaidOutNode node;
        node.object = &item.widget->object();
        node.scale = std::clamp(kSizedAtMetres / item.depth, 0.3f, 1.6f) * h / 1080.0f * settings_.uiScale;
        const auto* placement = node.object->GetComponent<RectPlacement>();
        const Vector2 size = placement != nullptr ? placement->size : DefaultSize(*item.widget);
        if (!(std::isfinite(size.x) && std::isfinite(size.y) && size.x > 0.0f && size.y > 0.0f)) {
            continue;
        }
        const Vector2 pixels{size.x * node.scale, size.y * node.scale};
        node.rect = {{item.centre.x - pixels.x * 0.5f, item.centre.y - pixels.y * 0.5f}, pixels};
        node.slider = dynamic_cast<Slider*>(item.widget);
        node.label = dynamic_cast<TextLabel*>(item.widget);
        if (node.slider != nullptr) {
            PaintSlider(node, painter);
        } else if (node.label != nullptr) {
            PaintLabel(node, painter);
        }
    }
}

} // namespace dino::ui
