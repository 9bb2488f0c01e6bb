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
    /// The player types `characters` into the focused field; those past the limit are dropped.
    void Type(std::string_view characters);
    /// The player deletes the last character of the focused field.
    void DeleteLastCharacter();
    /// The player finishes editing the focused field: it drops the focus and fires onEndEdit with
    /// its text. Ignored when the field does not have the focus.
    void EndEdit();

    Event<std::string> onSelect;
    Event<std::string> onEndEdit;

protected:
    void OnActivationChanged(bool activeAndEnabled) override;

private:
    bool CanTakeInput() const;
    void CutToLimit();

    std::string text_;
    bool interactable_ = true;
    std::int32_t characterLimit_ = 0;
    bool focused_ = false;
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

/// Makes every widget type known to the scene-data loader.
void RegisterWidgetComponents(ComponentRegistry& registry);

} // namespace dino
