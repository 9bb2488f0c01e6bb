/*
 * Computes screen rectangles from anchors, pivot, position and size. ScreenRectOn climbs to the
 * outer placements first, then each Resolve turns its parent's rectangle into its own, starting
 * from the full screen.
 */
#include "platform/Widgets.h"

#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/internal/widgets/WidgetChecks.h"

namespace dino {
namespace {

std::string CheckLoadedPlacement(Component& component, const AssetContext&) {
    const auto& placement = static_cast<const RectPlacement&>(component);
    const bool finite = widgets::IsFinite(placement.anchorMin) && widgets::IsFinite(placement.anchorMax) &&
                        widgets::IsFinite(placement.pivot) && widgets::IsFinite(placement.position) &&
                        widgets::IsFinite(placement.size);
    return finite ? std::string() : "RectPlacement: anchors, pivot, position and size must hold finite numbers";
}

float Along(float start, float length, float fraction) {
    return start + length * fraction;
}

} // namespace

void RectPlacement::Describe(ComponentTypeBuilder<RectPlacement>& type) {
    type.Name("RectPlacement")
        .Field("anchorMin", &RectPlacement::anchorMin)
        .Field("anchorMax", &RectPlacement::anchorMax)
        .Field("pivot", &RectPlacement::pivot)
        .Field("position", &RectPlacement::position)
        .Field("size", &RectPlacement::size)
        .AfterLoad(&CheckLoadedPlacement);
}

// All four edges count as inside, so a point on the shared edge of two touching rectangles is in
// both. A negative size contains nothing.
bool ScreenRect::Contains(const Vector2& point) const {
    return point.x >= min.x && point.x <= min.x + size.x && point.y >= min.y && point.y <= min.y + size.y;
}

ScreenRect RectPlacement::Resolve(const ScreenRect& parent) const {
    const Vector2 spanMin{Along(parent.min.x, parent.size.x, anchorMin.x),
                          Along(parent.min.y, parent.size.y, anchorMin.y)};
    const Vector2 spanMax{Along(parent.min.x, parent.size.x, anchorMax.x),
                          Along(parent.min.y, parent.size.y, anchorMax.y)};
    const Vector2 spanSize{spanMax.x - spanMin.x, spanMax.y - spanMin.y};
    // Size is added to the anchor span. In a parent 800 wide, anchors 0.25 and 0.75 span 200 to
    // 600; size -20 gives width 380, and with pivot 0.5 and position 0 the left edge is 400 - 190
    // = 210. Equal anchors span nothing, so size is then the full extent.
    const Vector2 ownSize{spanSize.x + size.x, spanSize.y + size.y};
    // The pivot sits at the same fraction of the anchor span as of the rectangle, moved by position.
    const Vector2 pivotPoint{Along(spanMin.x, spanSize.x, pivot.x) + position.x,
                             Along(spanMin.y, spanSize.y, pivot.y) + position.y};
    return {{pivotPoint.x - ownSize.x * pivot.x, pivotPoint.y - ownSize.y * pivot.y}, ownSize};
}

ScreenRect RectPlacement::ScreenRectOn(const Vector2& screenSize) const {
    ScreenRect parent{{0.0f, 0.0f}, screenSize};
    // The search starts at the parent's object so that this placement cannot find itself and
    // recurse forever. Without an outer placement the screen is the parent. Nothing is cached, so
    // each call walks the chain again.
    if (const Transform* up = transform().parent()) {
        if (const auto* outer = up->object().GetComponentInAncestors<RectPlacement>()) {
            parent = outer->ScreenRectOn(screenSize);
        }
    }
    return Resolve(parent);
}

} // namespace dino
