/*
 * Turns one laid-out interface node into painter calls: shapes, shadows, icons, bars, lines and
 * glyphs. PaintNode asks ButtonTint for a colour and press scale, hands both to the panel and
 * image, then paints the node's other widgets over them, so call order is stacking order. Text
 * goes through PaintText, which takes its lay-out from the texts_ cache under an owner pointer.
 * PaintToast stands apart from nodes and places itself from the framebuffer size. Y grows upward,
 * so a rect's min is its bottom-left corner.
 */
#include "platform/internal/ui/CanvasSystemImpl.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Toast.h"
#include "platform/internal/widgets/WidgetChecks.h"
#include "platform/touch/Joystick.h"

namespace dino::ui {
namespace {

// Longer texts are cut to this many characters before lay-out: no screen shows more, and a
// runaway string must not cost a frame.
constexpr std::size_t kMostCharactersDrawn = 4096;

// Replaces NaN and infinity only; negative and huge finite values pass through, so callers still
// clamp where the range matters.
float Finite(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

// A colour that is not finite becomes fully transparent, so a bad value hides its element.
Color Finite(const Color& colour) {
    return widgets::IsFinite(colour) ? colour : Color{0.0f, 0.0f, 0.0f, 0.0f};
}

// Scales about the rect's centre, so a pressed button shrinks in place. A 100 by 40 rect at (10,
// 10) with factor 0.9 becomes 90 by 36 at (15, 12).
ScreenRect Scaled(const ScreenRect& rect, float factor) {
    const Vector2 size{rect.size.x * factor, rect.size.y * factor};
    return {{rect.min.x + (rect.size.x - size.x) * 0.5f, rect.min.y + (rect.size.y - size.y) * 0.5f}, size};
}

// Moves all four edges inward. The inset is capped at half of each side, so a size stops at zero:
// a rect 10 high inset by 8 ends with height 0 at its middle. A negative inset grows the rect,
// which the focus halo relies on.
ScreenRect Inset(const ScreenRect& rect, float by) {
    const float x = std::min(by, rect.size.x * 0.5f);
    const float y = std::min(by, rect.size.y * 0.5f);
    return {{rect.min.x + x, rect.min.y + y}, {rect.size.x - 2.0f * x, rect.size.y - 2.0f * y}};
}

// Pill and Circle take their radius from the shorter side and ignore cornerRadius. For a 200 by 60
// rect, Pill keeps the rect with radius 30, while Circle uses a 60 by 60 square starting 70 in
// from the left.
ShapeSpec ShapeOf(const ScreenRect& rect, ImageShape shape, float cornerRadius) {
    const float shorter = std::min(rect.size.x, rect.size.y);
    switch (shape) {
    case ImageShape::Pill:
        return {rect, shorter * 0.5f, 1.0f};
    case ImageShape::Circle: {
        const ScreenRect square{
            {rect.min.x + (rect.size.x - shorter) * 0.5f, rect.min.y + (rect.size.y - shorter) * 0.5f},
            {shorter, shorter}};
        return {square, shorter * 0.5f, 1.0f};
    }
    case ImageShape::Rectangle:
        break;
    }
    // A rectangle keeps its own radius, with negative values raised to 0.
    return {rect, std::max(cornerRadius, 0.0f), 1.0f};
}

TextAlign AlignOf(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::Left:
        return TextAlign::Left;
    case TextAlignment::Right:
        return TextAlign::Right;
    case TextAlignment::Center:
        break;
    }
    // Center leaves the switch by its break, so a value outside the enum is centred too.
    return TextAlign::Center;
}

TextVerticalAlign VerticalAlignOf(VerticalAlignment alignment) {
    switch (alignment) {
    case VerticalAlignment::Top:
        return TextVerticalAlign::Top;
    case VerticalAlignment::Bottom:
        return TextVerticalAlign::Bottom;
    case VerticalAlignment::Middle:
        break;
    }
    // As in AlignOf, Middle is also the result for a value outside the enum.
    return TextVerticalAlign::Middle;
}

Vector2 Centre(const ScreenRect& rect) {
    return {rect.min.x + rect.size.x * 0.5f, rect.min.y + rect.size.y * 0.5f};
}

// A circle is a square box whose corner radius is half its side.
ShapeSpec CircleAt(Vector2 centre, float radius) {
    return {{{centre.x - radius, centre.y - radius}, {2.0f * radius, 2.0f * radius}}, radius, 1.0f};
}

} // namespace

// Picks the button's state colour by priority: disabled, pressed, hovered or focused, normal. A
// node with no button gets white. The order matters: a button disabled in the middle of a press
// takes its disabled colour at once and returns to full size.
Color CanvasSystemImpl::ButtonTint(const LaidOutNode& node, float& pressScale) const {
    // Set before the first return, so that only the pressed branch changes the size.
    pressScale = 1.0f;
    const Button* button = node.button;
    if (button == nullptr) {
        return Color::White();
    }
    if (!button->interactable()) {
        return Finite(button->disabledColour);
    }
    // One pointer holding this button is enough; holds that did not begin on the interface are
    // passed over by the ui flag.
    for (const auto& [pointer, hold] : holds_) {
        if (hold.ui && scene_.Resolve(hold.target) == node.object) {
            // The clamp keeps a mistyped scale from making the button vanish or cover its
            // neighbours.
            pressScale = std::clamp(Finite(button->pressedScale, 1.0f), 0.5f, 1.5f);
            return Finite(button->pressedColour);
        }
    }
    const SceneObject* focused = scene_.Resolve(focusedButton_);
    if (scene_.Resolve(hovered_) == node.object || focused == node.object) {
        return Finite(button->hoverColour);
    }
    return Finite(button->normalColour);
}

// Each widget paints only if present and active, and later ones cover earlier ones, so a label
// lies over the panel or image of the same node. The button's tint and press scale reach the panel
// and image alone; a label on the same node keeps its colour and size.
void CanvasSystemImpl::PaintNode(const LaidOutNode& node, UiPainter& painter) {
    if (node.rect.size.x <= 0.0f || node.rect.size.y <= 0.0f) {
        return;
    }
    float pressScale = 1.0f;
    const Color tint = ButtonTint(node, pressScale);
    if (node.button != nullptr && scene_.Resolve(focusedButton_) == node.object) {
        // The keyboard's place: a soft white halo behind the button.
        const float radius = node.panel != nullptr ? Finite(node.panel->cornerRadius, 0.0f) * node.scale : 0.0f;
        // The negative inset pushes the halo 6 scaled pixels past each edge, and the radius grows
        // by the same 6 to follow the corners. At scale 1 a 100 by 40 button gets a 112 by 52
        // halo. It has to come before the panel, which covers its middle.
        painter.Shape({Inset(node.rect, -6.0f * node.scale), radius + 6.0f * node.scale, 6.0f * node.scale},
                      Color{1.0f, 1.0f, 1.0f, 0.85f});
    }
    if (node.panel != nullptr && node.panel->isActiveAndEnabled()) {
        PaintPanel(node, tint, pressScale, painter);
    }
    if (node.image != nullptr && node.image->isActiveAndEnabled()) {
        PaintImage(node, tint, pressScale, painter);
    }
    if (node.slider != nullptr && node.slider->isActiveAndEnabled()) {
        PaintSlider(node, painter);
    }
    if (node.toggle != nullptr && node.toggle->isActiveAndEnabled()) {
        PaintToggle(node, painter);
    }
    if (node.dropdown != nullptr && node.dropdown->isActiveAndEnabled()) {
        PaintDropdown(node, painter);
    }
    if (node.field != nullptr && node.field->isActiveAndEnabled()) {
        PaintField(node, painter);
    }
    if (node.label != nullptr && node.label->isActiveAndEnabled()) {
        PaintLabel(node, painter);
    }
    if (node.joystick != nullptr && node.joystick->isActiveAndEnabled()) {
        PaintJoystick(node, painter);
    }
}

// Paints from back to front: shadow, border, fill. All three start from the press-scaled rect, so
// they shrink together.
void CanvasSystemImpl::PaintPanel(const LaidOutNode& node, const Color& tint, float pressScale, UiPainter& painter) {
    const Panel& panel = *node.panel;
    const ScreenRect rect = Scaled(node.rect, pressScale);
    const float s = node.scale;
    const ShapeSpec body{rect, Finite(panel.cornerRadius, 0.0f) * s, 1.0f};
    const Color colour = Tinted(Finite(panel.colour()), tint);
    const float shadow = Finite(panel.shadow, 0.0f) * s;
    if (shadow > 0.0f) {
        // Fading by the tint's alpha makes the shadow go with a button whose state colour is
        // translucent.
        painter.Shadow(body, shadow, shadow * 0.35f, Faded(Finite(panel.shadowColour), tint.a));
    }
    ShapeSpec inner = body;
    const float border = std::max(Finite(panel.borderWidth, 0.0f) * s, 0.0f);
    if (border > 0.0f) {
        // The border is the whole body in the border colour; the inset fill painted next leaves
        // just its rim showing. Taking the border width off the radius keeps both curves
        // concentric: radius 20 with border 4 gives an inner radius of 16.
        painter.Shape(body, Tinted(Finite(panel.borderColour), tint));
        inner.rect = Inset(rect, border);
        inner.radius = std::max(body.radius - border, 0.0f);
    }
    const float gradient = Clamp01(Finite(panel.gradient, 0.0f));
    // With no gradient both ends get the same colour, which makes a flat fill.
    painter.Shape(inner, colour, gradient > 0.0f ? Lightened(colour, gradient) : colour);
}

void CanvasSystemImpl::PaintImage(const LaidOutNode& node, const Color& tint, float pressScale, UiPainter& painter) {
    const FillImage& image = *node.image;
    const ScreenRect rect = Scaled(node.rect, pressScale);
    const Color colour = Tinted(Finite(image.colour()), tint);
    // An icon replaces the shape altogether, so shape, corner radius and fill amount have no
    // effect on it.
    if (image.icon != WidgetIcon::None) {
        painter.Icon(image.icon, rect, colour);
        return;
    }
    const ShapeSpec shape = ShapeOf(rect, image.shape, Finite(image.cornerRadius, 0.0f) * node.scale);
    const float fill = image.fillAmount();
    // A full image is a plain shape; the partial fills are needed only below 1. Whatever is
    // neither Radial360 nor Vertical fills horizontally.
    if (fill >= 1.0f) {
        painter.Shape(shape, colour);
    } else if (image.fillMethod == FillMethod::Radial360) {
        painter.RadialFill(shape, fill, image.clockwise, colour);
    } else {
        painter.BarFill(shape, fill, image.fillMethod == FillMethod::Vertical, colour);
    }
}

// Also called by PaintWorldWidgets with a node built by hand, so rely on nothing in the node
// beyond its object, rect, scale and slider. Button tint does not apply here.
void CanvasSystemImpl::PaintSlider(const LaidOutNode& node, UiPainter& painter) {
    const Slider& slider = *node.slider;
    ScreenRect track = node.rect;
    if (slider.showHandle) {
        // A settings slider: a slim track with a round handle as tall as the widget.
        track = {{track.min.x, track.min.y + track.size.y * 0.3f}, {track.size.x, track.size.y * 0.4f}};
    }
    // The shape is built from the slimmed track, so a pill's radius follows the track's height and
    // not the widget's.
    const ShapeSpec shape = ShapeOf(track, slider.shape, Finite(slider.cornerRadius, 0.0f) * node.scale);
    painter.Shape(shape, Finite(slider.backgroundColour));
    const float value = slider.normalizedValue();
    painter.BarFill(shape, value, false, Finite(slider.fillColour));
    if (!slider.showHandle) {
        return;
    }
    const float radius = node.rect.size.y * 0.5f;
    // The handle's centre travels between one radius from the left edge and one radius from the
    // right, so the handle stays inside the widget. At 300 by 40 the radius is 20, and values 0,
    // 0.5 and 1 put the centre at 20, 150 and 280.
    const float x = node.rect.min.x + radius + (node.rect.size.x - 2.0f * radius) * value;
    const ShapeSpec handle = CircleAt({x, node.rect.min.y + radius}, radius);
    painter.Shadow(handle, radius * 0.5f, radius * 0.15f, Color{0.0f, 0.0f, 0.0f, 0.3f});
    painter.Shape(handle, Finite(slider.handleColour));
}

void CanvasSystemImpl::PaintToggle(const LaidOutNode& node, UiPainter& painter) {
    const Toggle& toggle = *node.toggle;
    const ScreenRect& rect = node.rect;
    const float h = rect.size.y;
    painter.Shape({rect, h * 0.5f, 1.0f}, Finite(toggle.isOn() ? toggle.onColour : toggle.offColour));
    // The knob leaves a margin of 3 scaled pixels, and at least one real pixel on small screens.
    // At height 40 and scale 1 its radius is 17, with its centre 20 from the end it rests at.
    const float radius = h * 0.5f - std::max(3.0f * node.scale, 1.0f);
    const float x = toggle.isOn() ? rect.min.x + rect.size.x - h * 0.5f : rect.min.x + h * 0.5f;
    const ShapeSpec knob = CircleAt({x, rect.min.y + h * 0.5f}, radius);
    painter.Shadow(knob, radius * 0.4f, radius * 0.1f, Color{0.0f, 0.0f, 0.0f, 0.25f});
    painter.Shape(knob, Finite(toggle.knobColour));
}

void CanvasSystemImpl::PaintDropdown(const LaidOutNode& node, UiPainter& painter) {
    const Dropdown& dropdown = *node.dropdown;
    const float s = node.scale;
    const ShapeSpec body{node.rect, Finite(dropdown.cornerRadius, 0.0f) * s, 1.0f};
    painter.Shadow(body, 8.0f * s, 3.0f * s, Color{0.0f, 0.0f, 0.0f, 0.25f});
    painter.Shape(body, Finite(dropdown.backgroundColour));
    const float pad = 18.0f * s;
    // The arrow shrinks with a low dropdown and stops growing at 28 scaled pixels. The text box
    // gives up the arrow and three pads: left of the text, between text and arrow, and right of
    // the arrow. At 300 by 60 and scale 1 the arrow is 24 and the text gets 222.
    const float arrow = std::min(node.rect.size.y * 0.4f, 28.0f * s);
    const ScreenRect textBox{{node.rect.min.x + pad, node.rect.min.y},
                             {std::max(node.rect.size.x - 3.0f * pad - arrow, 0.0f), node.rect.size.y}};
    const auto& options = dropdown.options();
    if (!options.empty()) {
        TextStyle style;
        style.pixelSize = Finite(dropdown.fontSize, 32.0f) * s;
        style.align = TextAlign::Left;
        style.wrap = false;
        PaintText(&dropdown, options[static_cast<std::size_t>(dropdown.value())], textBox, style, false, false,
                  Finite(dropdown.textColour), painter);
    }
    // A chevron pointing down (up while the list is open).
    const Vector2 c{node.rect.min.x + node.rect.size.x - pad - arrow * 0.5f, node.rect.min.y + node.rect.size.y * 0.5f};
    const bool open = OpenDropdownWidget() == &dropdown;
    // With y upward, a positive dy lifts the outer ends and lowers the tip, so the chevron points
    // down; the sign flips while the list is open.
    const float dy = (open ? -1.0f : 1.0f) * arrow * 0.25f;
    const Color ink = Finite(dropdown.textColour);
    painter.Line({c.x - arrow * 0.5f, c.y + dy}, {c.x, c.y - dy}, 4.0f * s, ink);
    painter.Line({c.x, c.y - dy}, {c.x + arrow * 0.5f, c.y + dy}, 4.0f * s, ink);
}

// Returns 0 at rest and a half sine wave for 0.3 seconds after the text changes: 0.15 seconds in,
// t is 0.5 and the result is 1. State is kept in pulses_ under the label's address, so the call
// both reads and updates it.
float CanvasSystemImpl::PulseOf(const TextLabel& label) {
    constexpr float kPulseSeconds = 0.3f;
    Pulse& pulse = pulses_[&label];
    pulse.used = true;
    if (pulse.text != label.text()) {
        // The first sight of a label is no change.
        pulse.startedAt = pulse.text.empty() && pulse.startedAt < -1e8f ? -1e9f : clock_;
        pulse.text = label.text();
    }
    const float t = (clock_ - pulse.startedAt) / kPulseSeconds;
    // Outside the 0.3 seconds, including a clock that stands before the start, the label is at
    // rest.
    return t >= 1.0f || t < 0.0f ? 0.0f : std::sin(t * 3.14159265f);
}

void CanvasSystemImpl::PaintLabel(const LaidOutNode& node, UiPainter& painter) {
    const TextLabel& label = *node.label;
    TextStyle style;
    // PulseOf runs only for labels that ask for a pulse. The strength is capped at 2, so a label
    // swells to three times its size at most.
    const float pulse = label.pulseOnChange > 0.0f ? PulseOf(label) * std::min(label.pulseOnChange, 2.0f) : 0.0f;
    // The clamp covers the font size before scaling; the node's scale and the pulse are applied
    // after it. A size of 36 at scale 1 with a pulse of 0.2 gives 43.2.
    style.pixelSize = std::clamp(Finite(label.fontSize, 36.0f), 1.0f, 512.0f) * node.scale * (1.0f + pulse);
    style.align = AlignOf(label.alignment);
    style.verticalAlign = VerticalAlignOf(label.verticalAlignment);
    style.wrap = label.wrap;
    // The box grows by the same factor as the letters and about its centre, so the text does not
    // outgrow its box while it swells. The changed size makes the cache lay the text out afresh
    // during a pulse.
    PaintText(&label, label.text(), pulse > 0.0f ? Scaled(node.rect, 1.0f + pulse) : node.rect, style, label.bold,
              label.shadow, Finite(label.colour()), painter);
}

// The owner is an identity for the cache and for the one-time warning. Two texts drawn in one
// frame need different owners, or they would replace each other's lay-out in slot 0.
void CanvasSystemImpl::PaintText(const void* owner, std::string_view text, const ScreenRect& box,
                                 const TextStyle& style, bool bold, bool shadow, const Color& colour,
                                 UiPainter& painter) {
    // The negated comparison also turns away a NaN size, which a plain test for zero or less would
    // let through.
    if (text.empty() || !(box.size.x > 0.0f && box.size.y > 0.0f) || colour.a <= 0.0f) {
        return;
    }
    const std::size_t cut = widgets::BytesOfFirstCharacters(text, kMostCharactersDrawn);
    // The insert succeeds once per owner, so a long text is reported once and not on every frame.
    if (cut < text.size() && reportedTexts_.insert(owner).second) {
        Log::Warning("Interface: a text of " + std::to_string(widgets::CharacterCount(text)) +
                     " characters is longer than the interface draws; the first " +
                     std::to_string(kMostCharactersDrawn) + " are shown");
    }
    Font& font = bold && boldFont_ ? *boldFont_ : *font_;
    // The lay-out depends on the box's size but not its position; the corner is added when the
    // glyphs are drawn, so a moving text keeps its cached lay-out.
    const TextLayout& layout = texts_.Get(font, owner, 0, text.substr(0, cut), box.size, style);
    if (shadow) {
        // The shadow falls 6% of the letter size, at least one pixel: 3 down and 1.5 right at size
        // 50. Its alpha follows the text's, so both fade together.
        const float drop = std::max(1.0f, style.pixelSize * 0.06f);
        painter.Glyphs(layout, font.atlas(), {box.min.x + drop * 0.5f, box.min.y - drop},
                       Color{0.0f, 0.0f, 0.0f, 0.45f * colour.a});
    }
    painter.Glyphs(layout, font.atlas(), box.min, colour);
    // Without a bold font, the regular glyphs are drawn a second time slightly to the right to
    // thicken the strokes, by 2 pixels at size 64.
    if (bold && !boldFont_) {
        painter.Glyphs(layout, font.atlas(), {box.min.x + std::max(1.0f, style.pixelSize / 32.0f), box.min.y}, colour);
    }
}

// At rest the stick sits faintly in the middle of its rect. While an origin is reported it moves
// there at full strength, and may take its radius from joystickRadius_.
void CanvasSystemImpl::PaintJoystick(const LaidOutNode& node, UiPainter& painter) {
    const Joystick& joystick = *node.joystick;
    const std::optional<Vector2> origin = joystickOrigin_ ? joystickOrigin_() : std::nullopt;
    const bool held = origin.has_value();
    const Vector2 centre = held ? *origin : Centre(node.rect);
    float radius = std::min(node.rect.size.x, node.rect.size.y) * 0.5f;
    if (held && joystickRadius_) {
        radius = Finite(joystickRadius_(), radius);
    }
    // Written as a negation so that a NaN radius is turned away as well.
    if (!(radius > 0.0f)) {
        return;
    }
    const float strength = held ? 1.0f : 0.55f;
    const ShapeSpec base = CircleAt(centre, radius);
    painter.Shadow(base, radius * 0.25f, radius * 0.05f, Color{0.0f, 0.0f, 0.0f, 0.2f * strength});
    painter.Shape(base, Color{1.0f, 1.0f, 1.0f, 0.32f * strength});
    // The darker disc covers nine tenths of the radius and leaves the outer tenth as a pale rim.
    painter.Shape(CircleAt(centre, radius * 0.9f), Color{0.1f, 0.16f, 0.1f, 0.28f * strength});
    const Vector2 offset = joystick.handleOffset();
    // The offset is in units of the radius: (1, 0) puts the knob's centre on the rim, so part of
    // the knob reaches outside the base.
    const Vector2 knobAt{centre.x + Finite(offset.x, 0.0f) * radius, centre.y + Finite(offset.y, 0.0f) * radius};
    const ShapeSpec knob = CircleAt(knobAt, radius * 0.42f);
    painter.Shadow(knob, radius * 0.2f, radius * 0.06f, Color{0.0f, 0.0f, 0.0f, 0.3f * strength});
    painter.Shape(knob, Color{1.0f, 1.0f, 1.0f, 0.9f * strength}, Color{1.0f, 1.0f, 1.0f, strength});
}

void CanvasSystemImpl::PaintToast(UiPainter& painter) {
    const Toasts* toasts = Toasts::Of(scene_);
    const std::string* text = toasts != nullptr ? toasts->current() : nullptr;
    if (text == nullptr || text->empty()) {
        return;
    }
    const float progress = Clamp01(toasts->progress());
    // Fades in over the first tenth of the toast's time and out over the last 15%: progress 0.05
    // gives 0.5, and 0.94 gives 0.4.
    const float fade = std::min({1.0f, progress / 0.1f, (1.0f - progress) / 0.15f});
    // Sizes are written for a shorter side of 1080 pixels, so turning the screen does not change
    // them; at 720 they are two thirds as large, before uiScale.
    const float s = static_cast<float>(std::min(framebufferWidth_, framebufferHeight_)) / 1080.0f * settings_.uiScale;
    TextStyle style;
    style.pixelSize = 34.0f * s;
    style.wrap = false;
    const Vector2 measured = font_->Measure(std::string_view(*text).substr(0, 512), style.pixelSize);
    // The 64 covers the inset of 24 at both ends and leaves 16 to spare: at scale 1 a text 300
    // wide gets a pill of 364 and a box of 316. Long texts stop at 90% of the screen's width.
    const float width = std::min(measured.x + 64.0f * s, static_cast<float>(framebufferWidth_) * 0.9f);
    const float height = 72.0f * s;
    const ScreenRect rect{{(static_cast<float>(framebufferWidth_) - width) * 0.5f, settings_.safeBottom + 120.0f * s},
                          {width, height}};
    const ShapeSpec pill{rect, height * 0.5f, 1.0f};
    painter.Shadow(pill, 18.0f * s, 5.0f * s, Color{0.0f, 0.0f, 0.0f, 0.35f * fade});
    painter.Shape(pill, Color{0.08f, 0.1f, 0.08f, 0.86f * fade});
    PaintText(toasts, *text, Inset(rect, 24.0f * s), style, false, false, Color{1.0f, 1.0f, 1.0f, fade}, painter);
}

} // namespace dino::ui
