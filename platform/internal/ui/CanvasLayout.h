#pragma once
// Where every widget of a canvas sits this frame. The canvas scales its reference resolution to
// the screen's safe area by the "match width or height" rule (a weighted mean of the two ratios'
// logarithms) times the player's interface scale; RectPlacements then resolve inside their
// nearest placed ancestor, in reference pixels, and are mapped to framebuffer pixels at the end.
// The result is a flat list in draw order (parents before children, siblings in order).

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Math.h"
#include "platform/Widgets.h"

namespace dino {
class Joystick;
class SceneObject;
} // namespace dino

namespace dino::ui {

/// How a canvas maps its reference pixels onto the framebuffer.
struct CanvasFrame {
    /// Framebuffer pixels per reference pixel.
    float scale = 1.0f;
    /// The safe area, framebuffer pixels.
    ScreenRect area;

    ScreenRect ToFramebuffer(const ScreenRect& canvasRect) const;
};

/// The player's interface scale, kept inside 0.75..1.5 (1 when not a number).
float ClampedUiScale(float uiScale);
/// The frame of a canvas on a framebuffer of `framebuffer` pixels.
CanvasFrame FrameFor(const Canvas& canvas, Vector2 framebuffer, const CanvasSettings& settings);

/// One laid-out object with the widgets it holds (null where it holds none).
struct LaidOutNode {
    SceneObject* object = nullptr;
    ScreenRect rect;          // framebuffer pixels
    std::int32_t parent = -1; // index in the list, -1 for the canvas's own object
    float scale = 1.0f;       // framebuffer pixels per reference pixel
    TextLabel* label = nullptr;
    Slider* slider = nullptr;
    Button* button = nullptr;
    Toggle* toggle = nullptr;
    FillImage* image = nullptr;
    Dropdown* dropdown = nullptr;
    TextInputField* field = nullptr;
    Panel* panel = nullptr;
    Joystick* joystick = nullptr;

    /// Whether a press on it stays with the interface.
    bool TakesPresses() const;
};

/// Lays out the active objects under `canvas` (its own object first) into `out` (appended).
/// A placement that resolves to a rectangle that is not finite or has a negative size hides its
/// object and everything under it; each such object is reported once through `reported`.
void LayOutCanvas(const Canvas& canvas, const CanvasFrame& frame, std::vector<LaidOutNode>& out,
                  std::unordered_set<const SceneObject*>& reported);

} // namespace dino::ui
