/*
 * Turns a canvas into a flat list of nodes with framebuffer rectangles. FrameFor derives the scale
 * and the safe area, LayOutCanvas divides the area by that scale to get a root rectangle in
 * reference pixels, and Walk descends from it depth first. Children resolve against the parent's
 * unconverted rectangle; ToFramebuffer is applied only to the copy stored in the node, so the
 * scale is never applied twice.
 */
#include "platform/internal/ui/CanvasLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/touch/Joystick.h"

namespace dino::ui {
namespace {

bool Usable(const ScreenRect& rect) {
    return std::isfinite(rect.min.x) && std::isfinite(rect.min.y) && std::isfinite(rect.size.x) &&
           std::isfinite(rect.size.y) && rect.size.x >= 0.0f && rect.size.y >= 0.0f;
}

// The set remembers objects by address, so a bad rectangle that comes back every frame logs one
// line instead of flooding the log.
void Report(const SceneObject& object, const ScreenRect& rect, std::unordered_set<const SceneObject*>& reported) {
    if (reported.insert(&object).second) {
        Log::Error("Interface: \"" + object.name() + "\" has a rectangle of size " + std::to_string(rect.size.x) +
                   " x " + std::to_string(rect.size.y) + " (not finite, or negative); it is not drawn");
    }
}

LaidOutNode NodeFor(SceneObject& object) {
    LaidOutNode node;
    node.object = &object;
    node.label = object.GetComponent<TextLabel>();
    node.slider = object.GetComponent<Slider>();
    node.button = object.GetComponent<Button>();
    node.toggle = object.GetComponent<Toggle>();
    node.image = object.GetComponent<FillImage>();
    node.dropdown = object.GetComponent<Dropdown>();
    node.field = object.GetComponent<TextInputField>();
    node.panel = object.GetComponent<Panel>();
    node.joystick = object.GetComponent<Joystick>();
    return node;
}

struct Walk {
    const CanvasFrame& frame;
    std::vector<LaidOutNode>& out;
    std::unordered_set<const SceneObject*>& reported;

    // `parentRect` is in reference pixels.
    void Visit(SceneObject& object, const ScreenRect& parentRect, std::int32_t parent) {
        if (!object.activeSelf()) {
            return;
        }
        ScreenRect rect = parentRect;
        if (const auto* placement = object.GetComponent<RectPlacement>()) {
            rect = placement->Resolve(parentRect);
        }
        // Returning before the push leaves the whole subtree out of the list, while the siblings
        // are still visited.
        if (!Usable(rect)) {
            Report(object, rect, reported);
            return;
        }
        LaidOutNode node = NodeFor(object);
        node.rect = frame.ToFramebuffer(rect);
        node.parent = parent;
        node.scale = frame.scale;
        // Read before the push, the size is the slot this node is about to take; the children
        // store it as their parent.
        const auto index = static_cast<std::int32_t>(out.size());
        out.push_back(node);
        for (Transform* child : object.transform().children()) {
            Visit(child->object(), rect, index);
        }
    }
};

} // namespace

ScreenRect CanvasFrame::ToFramebuffer(const ScreenRect& canvasRect) const {
    return {{area.min.x + canvasRect.min.x * scale, area.min.y + canvasRect.min.y * scale},
            {canvasRect.size.x * scale, canvasRect.size.y * scale}};
}

float ClampedUiScale(float uiScale) {
    // std::clamp would hand a NaN straight back, hence the separate test.
    return std::isfinite(uiScale) ? std::clamp(uiScale, 0.75f, 1.5f) : 1.0f;
}

CanvasFrame FrameFor(const Canvas& canvas, Vector2 framebuffer, const CanvasSettings& settings) {
    const auto inset = [](float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; };
    CanvasFrame frame;
    // Y grows upward here, so the bottom inset, not the top one, shifts the minimum corner.
    frame.area.min = {inset(settings.safeLeft), inset(settings.safeBottom)};
    // The floor of one pixel keeps the logarithms below finite when the insets use up the whole
    // framebuffer.
    frame.area.size = {std::max(1.0f, framebuffer.x - inset(settings.safeLeft) - inset(settings.safeRight)),
                       std::max(1.0f, framebuffer.y - inset(settings.safeTop) - inset(settings.safeBottom))};
    const Vector2 reference{std::max(canvas.referenceResolution.x, 1.0f), std::max(canvas.referenceResolution.y, 1.0f)};
    const float match = std::isfinite(canvas.matchWidthOrHeight) ? Clamp01(canvas.matchWidthOrHeight) : 0.5f;
    const float logWidth = std::log2(frame.area.size.x / reference.x);
    const float logHeight = std::log2(frame.area.size.y / reference.y);
    // An area of 3840 x 1080 against a reference of 1920 x 1080 gives logarithms 1 and 0; a match
    // of 0.5 yields exp2(0.5), about 1.41. Match 0 follows the width alone, 1 the height alone.
    frame.scale = std::exp2(logWidth + (logHeight - logWidth) * match) * ClampedUiScale(settings.uiScale);
    return frame;
}

bool LaidOutNode::TakesPresses() const {
    // A slider that is not interactable lets the press through to what lies beneath, as do bare
    // labels, images and joysticks.
    return button != nullptr || (slider != nullptr && slider->interactable()) || toggle != nullptr ||
           dropdown != nullptr || field != nullptr || (panel != nullptr && panel->blocksInput);
}

void LayOutCanvas(const Canvas& canvas, const CanvasFrame& frame, std::vector<LaidOutNode>& out,
                  std::unordered_set<const SceneObject*>& reported) {
    const ScreenRect root{{0.0f, 0.0f}, {frame.area.size.x / frame.scale, frame.area.size.y / frame.scale}};
    Walk{frame, out, reported}.Visit(canvas.object(), root, -1);
}

} // namespace dino::ui
