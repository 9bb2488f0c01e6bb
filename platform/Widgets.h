#pragma once
// Screen widget state: text labels, sliders, buttons, fill images, dropdowns, text input fields,
// panels, and where each sits on screen. State only: a renderer draws it, an input backend (or a
// test, or a bot) feeds the player's actions in through the player operations (Click, Slide,
// Choose, Select, Type, EndEdit), which respect `interactable` and the object's active flag; code
// sets values directly. A number that is not finite never enters a widget: such a set is refused
// and the old value stays. Frame-thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentType.h"
#include "platform/Event.h"
#include "platform/Math.h"

namespace dino {

// --- Look ----------------------------------------------------------------------------------------
// Widgets carry their look as scene data too: the canvas draws every shape and icon itself (rounded
// rectangles with soft edges and shadows), so no bitmap art is needed. Lengths are pixels at the
// canvas's reference resolution; colours are straight-alpha sRGB. Code may change them at any time;
// the canvas reads them every frame and skips a number that is not finite.

/// Where text sits across its rectangle.
enum class TextAlignment : std::int32_t { Left = 0, Center = 1, Right = 2 };
/// Where text sits up and down its rectangle.
enum class VerticalAlignment : std::int32_t { Top = 0, Middle = 1, Bottom = 2 };
/// How a fill image shows its fraction: a bar growing rightwards or upwards, or a full turn
/// swept from the top.
enum class FillMethod : std::int32_t { Horizontal = 0, Vertical = 1, Radial360 = 2 };
/// The outline of a drawn image or bar: a rectangle (corners rounded by cornerRadius), a pill
/// (ends fully round) or a circle (inside the rectangle's shorter side).
enum class ImageShape : std::int32_t { Rectangle = 0, Pill = 1, Circle = 2 };
/// Small pictures the canvas draws from lines and shapes, in the image's colour.
enum class WidgetIcon : std::int32_t {
    None = 0,
    Pause = 1,
    Play = 2,
    Trophy = 3,
    Gear = 4,
    Close = 5,
    Back = 6,
    Attack = 7,
    Heart = 8,
    Star = 9,
    Check = 10,
    Menu = 11,
};

/// Scene-data names of the look enumerations.
const EnumTable& TextAlignmentNames();
const EnumTable& VerticalAlignmentNames();
const EnumTable& FillMethodNames();
const EnumTable& ImageShapeNames();
const EnumTable& WidgetIconNames();

/// A line or block of text in one colour.
class TextLabel : public Component {
public:
    static void Describe(ComponentTypeBuilder<TextLabel>& type);

    const std::string& text() const { return text_; }
    const Color& colour() const { return colour_; }

    /// Replaces the text. Reuses the label's storage, so a text that fits allocates nothing.
    void SetText(std::string_view text) { text_.assign(text); }
    /// Sets the text colour; refused when a channel is not finite.
    void SetColour(const Color& colour);

    // Look (scene data).
    /// Em size, reference pixels (1..512).
    float fontSize = 36.0f;
    TextAlignment alignment = TextAlignment::Center;
    VerticalAlignment verticalAlignment = VerticalAlignment::Middle;
    /// Heavier strokes (the face drawn twice, a hair apart).
    bool bold = false;
    /// Breaks lines at spaces; off keeps one line and ends it with an ellipsis when it overflows.
    bool wrap = true;
    /// A soft dark shadow under the text, so it reads over the bright meadow.
    bool shadow = false;
    /// How much larger the text pops for a moment when it changes (0: not at all; 0.25 is a
    /// quarter larger at the peak), so a rising score catches the eye.
    float pulseOnChange = 0.0f;

protected:
    // Tells the interface's widget registry, when one is installed.
    void OnAttached() override;
    void OnDetached() override;

private:
    std::string text_;
    Color colour_ = Color::White();
};

/// A handle on a track between minValue and maxValue.
class Slider : public Component {
public:
    static void Describe(ComponentTypeBuilder<Slider>& type);

    float value() const { return value_; }
    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    /// Values are rounded to whole numbers (halves away from zero).
    bool wholeNumbers() const { return wholeNumbers_; }
    /// Whether the player can move it; code can always set the value.
    bool interactable() const { return interactable_; }
    /// The value as a fraction 0..1 of the range; 0 when the range is empty.
    float normalizedValue() const;

    /// Sets the value, clamped to the range and rounded when wholeNumbers; fires onValueChanged
    /// with the new value only when it differs from the old one. A non-finite value is refused.
    void SetValue(float value);
    /// As SetValue, but fires nothing.
    void SetValueWithoutNotify(float value);
    /// Sets the range (both finite, minValue ≤ maxValue, else refused) and moves the value into
    /// it, firing onValueChanged when the value moved.
    void SetRange(float minValue, float maxValue);
    /// Switches rounding; the value is rounded at once, firing onValueChanged when it moved.
    void SetWholeNumbers(bool wholeNumbers);
    void SetInteractable(bool interactable) { interactable_ = interactable; }
    /// The player drags the handle to `value`; ignored unless interactable and active and enabled.
    void Slide(float value);

    /// The new value, after every change of it.
    Event<float> onValueChanged;

    // Look (scene data). The track runs left to right; the part up to the value is filled.
    Color backgroundColour{0.0f, 0.0f, 0.0f, 0.45f};
    Color fillColour = Color::White();
    Color handleColour = Color::White();
    /// A round handle at the value (off for bars that only show a value).
    bool showHandle = true;
    ImageShape shape = ImageShape::Pill;
    /// Corner radius of a Rectangle track, reference pixels.
    float cornerRadius = 0.0f;

protected:
    // Tells the interface's widget registry, when one is installed.
    void OnAttached() override;
    void OnDetached() override;

private:
    float Constrained(float value) const;
    void Store(float value, bool notify);

    float value_ = 0.0f;
    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
    bool interactable_ = true;
};

/// Something the player presses.
class Button : public Component {
public:
    static void Describe(ComponentTypeBuilder<Button>& type);

    bool interactable() const { return interactable_; }

    void SetInteractable(bool interactable) { interactable_ = interactable; }
    /// The player presses the button: fires onClick, unless it is not interactable or not active
    /// and enabled, in which case nothing happens.
    void Click();

    Event<> onClick;

    // Look (scene data): tints that multiply the colours of the images on the button's own
    // object (its Panel or FillImage), by state.
    Color normalColour = Color::White();
    Color hoverColour{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressedColour{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColour{0.78f, 0.78f, 0.78f, 0.5f};
    /// Size while held, as a fraction of the normal size (1: no change), for a tactile press.
    float pressedScale = 0.95f;

private:
    bool interactable_ = true;
};

/// An image drawn up to a fraction of its area (a cooldown ring, a bar). A plain image is a fill
/// image left at fill 1. Hidden while the component is disabled.
class FillImage : public Component {
public:
    static void Describe(ComponentTypeBuilder<FillImage>& type);

    /// 0 (nothing drawn) to 1 (all of it).
    float fillAmount() const { return fillAmount_; }
    const Color& colour() const { return colour_; }

    /// Sets the fill, clamped to 0..1; a non-finite amount is refused.
    void SetFillAmount(float amount);
    /// Sets the tint; refused when a channel is not finite.
    void SetColour(const Color& colour);

    // Look (scene data).
    FillMethod fillMethod = FillMethod::Horizontal;
    /// Radial fills sweep clockwise from the top (false: anticlockwise).
    bool clockwise = true;
    ImageShape shape = ImageShape::Rectangle;
    /// Corner radius of a Rectangle, reference pixels.
    float cornerRadius = 0.0f;
    /// A canvas-drawn icon instead of a filled shape; the fill does not apply to it.
    WidgetIcon icon = WidgetIcon::None;

private:
    float fillAmount_ = 1.0f;
    Color colour_ = Color::White();
};

/// A switch that is on or off (a check box, a settings switch).
class Toggle : public Component {
public:
    static void Describe(ComponentTypeBuilder<Toggle>& type);

    bool isOn() const { return isOn_; }
    bool interactable() const { return interactable_; }

    /// Sets the state; fires onValueChanged with it only when it changed.
    void SetIsOn(bool on);
    /// As SetIsOn, but fires nothing.
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
    void SetInteractable(bool interactable) { interactable_ = interactable; }
    /// The player flips the switch; ignored unless interactable and active and enabled.
    void Flip();

    /// The new state, after every change of it.
    Event<bool> onValueChanged;

    // Look (scene data): a rounded switch whose knob slides to the right when on.
    Color onColour{0.30f, 0.80f, 0.42f, 1.0f};
    Color offColour{0.0f, 0.0f, 0.0f, 0.35f};
    Color knobColour = Color::White();

private:
    bool isOn_ = false;
    bool interactable_ = true;
};

/// A list of text options of which one is chosen.
class Dropdown : public Component {
public:
    static void Describe(ComponentTypeBuilder<Dropdown>& type);

    const std::vector<std::string>& options() const { return options_; }
    /// Index of the chosen option; 0 when there are no options.
    std::int32_t value() const { return value_; }
    bool interactable() const { return interactable_; }

    /// Sets the chosen index, clamped to the options; fires onValueChanged with the new index only
    /// when it differs from the old one.
    void SetValue(std::int32_t index);
    /// As SetValue, but fires nothing.
    void SetValueWithoutNotify(std::int32_t index);
    /// Replaces the options; the chosen index is clamped to the new list, firing onValueChanged
    /// when it moved.
    void SetOptions(std::vector<std::string> options);
    void SetInteractable(bool interactable) { interactable_ = interactable; }
    /// The player picks option `index`; ignored unless interactable and active and enabled.
    void Choose(std::int32_t index);

    /// The new index, after every change of it.
    Event<std::int32_t> onValueChanged;

    // Look (scene data). The open list shows each option in a row as tall as the dropdown.
    float fontSize = 32.0f;
    Color backgroundColour = Color::White();
    Color textColour{0.12f, 0.14f, 0.12f, 1.0f};
    Color listColour = Color::White();
    Color highlightColour{0.80f, 0.90f, 1.0f, 1.0f};
    float cornerRadius = 12.0f;
    /// Rows the open list shows at once (1..50); longer lists scroll.
    std::int32_t maxVisibleOptions = 6;

private:
    std::int32_t Constrained(std::int32_t index) const;
    void Store(std::int32_t index, bool notify);

    std::vector<std::string> options_;
    std::int32_t value_ = 0;
    bool interactable_ = true;
};

/// A field the player types a text into. Text is UTF-8; the limit counts characters (code points).
class TextInputField : public Component {
public:
    static void Describe(ComponentTypeBuilder<TextInputField>& type);

    TextInputField() = default;
    /// Copies the scene-data state; the copy does not have the keyboard focus.
    TextInputField(const TextInputField& other);

    const std::string& text() const { return text_; }
    bool interactable() const { return interactable_; }
    /// Most characters the text may hold; 0 means no limit.
    std::int32_t characterLimit() const { return characterLimit_; }
    /// Whether the player's typing goes into this field.
    bool isFocused() const { return focused_; }

    /// Replaces the text, cut to characterLimit. Fires nothing.
    void SetText(std::string_view text);
    /// Non-interactable also drops the keyboard focus, without onEndEdit.
    void SetInteractable(bool interactable);
    /// Sets the limit (negative values count as 0) and cuts the text to it.
    void SetCharacterLimit(std::int32_t limit);
    /// Takes the keyboard focus without notifying; ignored unless interactable and active and
    /// enabled. Scene data may wire onSelect to it.
    void Focus();

    /// The player taps the field: it takes the keyboard focus and fires onSelect with its text.
    /// Ignored unless interactable and active and enabled.
    void Select();
    /// The player types `characters` into the focused field at the caret, replacing the selection;
    /// those past the limit are dropped.
    void Type(std::string_view characters);
    /// The player deletes the last character of the focused field.
    void DeleteLastCharacter();
    /// The player finishes editing the focused field: it drops the focus and fires onEndEdit with
    /// its text. Ignored when the field does not have the focus.
    void EndEdit();

    // Caret and selection, in characters (code points) from the start, 0..the text's count. The
    // selection runs between the caret and its anchor; typing replaces it. Setting the text or
    // taking the focus puts both at the end.
    std::int32_t caretPosition() const { return caret_; }
    std::int32_t selectionAnchor() const { return anchor_; }
    bool hasSelection() const { return caret_ != anchor_; }
    /// The selected part of the text ("" without a selection).
    std::string selectedText() const;
    /// The player moves the caret to `position` (clamped to the text); `extend` keeps the anchor
    /// where it is, so the selection grows or shrinks. Ignored without the focus.
    void MoveCaretTo(std::int32_t position, bool extend);
    /// As MoveCaretTo, by `delta` characters; without `extend` a selection collapses to its end
    /// in that direction first.
    void MoveCaret(std::int32_t delta, bool extend);
    /// The player selects the whole text.
    void SelectAll();
    /// Backspace: deletes the selection, or the character before the caret.
    void DeleteBackward();
    /// Delete: deletes the selection, or the character after the caret.
    void DeleteForward();

    Event<std::string> onSelect;
    Event<std::string> onEndEdit;

    // Look (scene data).
    float fontSize = 32.0f;
    Color textColour{0.12f, 0.14f, 0.12f, 1.0f};
    Color backgroundColour = Color::White();
    /// Shown greyed while the text is empty and the field is not being edited.
    std::string placeholder;
    Color placeholderColour{0.45f, 0.48f, 0.45f, 1.0f};
    Color selectionColour{0.55f, 0.75f, 1.0f, 0.6f};
    Color caretColour{0.12f, 0.14f, 0.12f, 1.0f};
    float cornerRadius = 12.0f;

protected:
    void OnActivationChanged(bool activeAndEnabled) override;

private:
    bool CanTakeInput() const;
    void CutToLimit();
    std::int32_t CharacterTotal() const;
    std::size_t ByteAt(std::int32_t character) const;
    void EraseCharacters(std::int32_t from, std::int32_t to);
    void CaretToEnd();

    std::string text_;
    bool interactable_ = true;
    std::int32_t characterLimit_ = 0;
    bool focused_ = false;
    std::int32_t caret_ = 0;
    std::int32_t anchor_ = 0;
};

/// A plain rectangle that groups widgets. Showing and hiding it sets its object's active flag, so
/// everything under it appears and disappears with it.
class Panel : public Component {
public:
    static void Describe(ComponentTypeBuilder<Panel>& type);

    /// The object's own active flag.
    bool isShown() const;
    const Color& colour() const { return colour_; }

    void Show();
    void Hide();
    /// Sets the background colour; refused when a channel is not finite.
    void SetColour(const Color& colour);

    // Look (scene data).
    /// Corner radius, reference pixels (0: square corners).
    float cornerRadius = 0.0f;
    /// How far a soft shadow spreads below the panel, reference pixels (0: none).
    float shadow = 0.0f;
    Color shadowColour{0.0f, 0.0f, 0.0f, 0.35f};
    /// An inner outline, reference pixels wide (0: none).
    float borderWidth = 0.0f;
    Color borderColour{1.0f, 1.0f, 1.0f, 0.6f};
    /// How much lighter the top edge is than the bottom (0..1; 0 is flat).
    float gradient = 0.0f;
    /// Whether a press on the panel stays with the interface (true) or falls through to the game
    /// behind it, as on a frame that only groups widgets.
    bool blocksInput = true;

private:
    Color colour_ = Color::White();
};

/// A rectangle in screen pixels; the origin is the bottom-left corner of the screen, y up.
struct ScreenRect {
    Vector2 min;
    Vector2 size;

    /// Whether `point` lies inside (edges included).
    bool Contains(const Vector2& point) const;
};

/// Where a widget's object sits inside its nearest ancestor that has a placement (or the screen).
/// The anchors are fractions of that parent rectangle; their span plus `size` gives the size, and
/// `position` is the offset in pixels of the pivot from the anchors' reference point. With both
/// anchors equal this is a fixed-size rectangle pinned to one spot of the parent. Layout data: code
/// reads it, the renderer and the touch input's over-the-interface test use it.
class RectPlacement : public Component {
public:
    static void Describe(ComponentTypeBuilder<RectPlacement>& type);

    /// The rectangle inside `parent`.
    ScreenRect Resolve(const ScreenRect& parent) const;
    /// The rectangle on a screen of the given size, through every ancestor's placement.
    ScreenRect ScreenRectOn(const Vector2& screenSize) const;

    // Scene data; every number finite.
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    /// The point of the rectangle, as fractions of its size, that `position` places.
    Vector2 pivot{0.5f, 0.5f};
    Vector2 position;
    Vector2 size{100.0f, 100.0f};
};

/// Makes every widget type, and the Canvas that roots a screen interface, known to the scene-data
/// loader.
void RegisterWidgetComponents(ComponentRegistry& registry);

} // namespace dino
