/*
 * Holds the editing state of a text field: UTF-8 text plus a caret and an anchor, both counted in
 * characters, with the selection lying between them. Typing, deleting and caret moves do nothing
 * until Focus or Select has given the field the keyboard; EndEdit, deactivation or
 * SetInteractable(false) takes it away. Edits turn character positions into byte offsets just
 * before they touch the string, so cuts fall between characters. Of these methods only Select and
 * EndEdit fire events.
 */
#include "platform/Widgets.h"

#include <algorithm>
#include <cstdint>

#include "platform/internal/widgets/WidgetChecks.h"

namespace dino {
namespace {

// A negative limit in scene data is refused here with a message, whereas SetCharacterLimit would
// quietly turn it into 0.
std::string CheckLoadedField(Component& component, const AssetContext&) {
    auto& field = static_cast<TextInputField&>(component);
    if (field.characterLimit() < 0) {
        return "TextInputField: characterLimit must be 0 (no limit) or more";
    }
    // Handing the limit to its own setter looks redundant, but it is what cuts the loaded text to
    // that limit and pulls the caret back inside it.
    field.SetCharacterLimit(field.characterLimit());
    return {};
}

} // namespace

void TextInputField::Describe(ComponentTypeBuilder<TextInputField>& type) {
    type.Name("TextInputField")
        .Field("text", &TextInputField::text_)
        .Field("interactable", &TextInputField::interactable_)
        .Field("characterLimit", &TextInputField::characterLimit_)
        .Field("onSelect", &TextInputField::onSelect)
        .Field("onEndEdit", &TextInputField::onEndEdit)
        .Field("fontSize", &TextInputField::fontSize)
        .Range(1.0, 512.0)
        .Field("textColour", &TextInputField::textColour)
        .Range(0.0, 1.0)
        .Field("backgroundColour", &TextInputField::backgroundColour)
        .Range(0.0, 1.0)
        .Field("placeholder", &TextInputField::placeholder)
        .Field("placeholderColour", &TextInputField::placeholderColour)
        .Range(0.0, 1.0)
        .Field("selectionColour", &TextInputField::selectionColour)
        .Range(0.0, 1.0)
        .Field("caretColour", &TextInputField::caretColour)
        .Range(0.0, 1.0)
        .Field("cornerRadius", &TextInputField::cornerRadius)
        .Range(0.0, 10000.0)
        .Handler("Focus", &TextInputField::Focus)
        .AfterLoad(&CheckLoadedField);
}

TextInputField::TextInputField(const TextInputField& other)
    : Component(other), onSelect(other.onSelect), onEndEdit(other.onEndEdit), text_(other.text_),
      interactable_(other.interactable_), characterLimit_(other.characterLimit_) {
    // The source's caret and selection are not carried over: the copy starts with nothing selected
    // and the caret after its last character.
    CaretToEnd();
}

void TextInputField::SetText(std::string_view text) {
    text_.assign(text);
    // The cut comes first so that the caret lands at the end of what is kept: with a limit of 3,
    // "abcde" becomes "abc" and the caret stands at 3.
    CutToLimit();
    CaretToEnd();
}

void TextInputField::SetInteractable(bool interactable) {
    interactable_ = interactable;
    if (!interactable) {
        // Focus lost this way, or by deactivation, does not fire onEndEdit.
        focused_ = false;
    }
}

void TextInputField::SetCharacterLimit(std::int32_t limit) {
    characterLimit_ = std::max(limit, 0);
    CutToLimit();
}

// Gives focus as Select does, but without firing onSelect.
void TextInputField::Focus() {
    if (CanTakeInput()) {
        focused_ = true;
        CaretToEnd();
    }
}

void TextInputField::Select() {
    if (!CanTakeInput()) {
        return;
    }
    focused_ = true;
    CaretToEnd();
    // Fired last, so a listener finds the field already focused with its caret at the end.
    onSelect.Fire(text_);
}

void TextInputField::Type(std::string_view characters) {
    if (!focused_) {
        return;
    }
    // The selection goes before the limit is checked, so the characters it held make room for the
    // typed ones.
    EraseCharacters(std::min(caret_, anchor_), std::max(caret_, anchor_));
    std::size_t bytes = characters.size();
    if (characterLimit_ > 0) {
        const std::size_t held = widgets::CharacterCount(text_);
        const auto limit = static_cast<std::size_t>(characterLimit_);
        // With a limit of 5 and "abcd" held, typing "xyz" leaves room for one character and
        // inserts only "x". Testing held against the limit first keeps the unsigned subtraction
        // from wrapping.
        bytes = held >= limit ? 0 : widgets::BytesOfFirstCharacters(characters, limit - held);
    }
    const std::string_view typed = characters.substr(0, bytes);
    text_.insert(ByteAt(caret_), typed);
    // The caret moves by characters, not bytes: a two-byte "é" advances it by 1.
    caret_ += static_cast<std::int32_t>(widgets::CharacterCount(typed));
    anchor_ = caret_;
}

// Works on the end of the text wherever the caret stands, and ignores the selection; caret and
// anchor move only if they would lie past the new end.
void TextInputField::DeleteLastCharacter() {
    if (!focused_ || text_.empty()) {
        return;
    }
    text_.erase(widgets::StartOfLastCharacter(text_));
    caret_ = std::min(caret_, CharacterTotal());
    anchor_ = std::min(anchor_, CharacterTotal());
}

std::string TextInputField::selectedText() const {
    const std::size_t from = ByteAt(std::min(caret_, anchor_));
    // With no selection both offsets are equal, so the result is empty.
    return text_.substr(from, ByteAt(std::max(caret_, anchor_)) - from);
}

void TextInputField::MoveCaretTo(std::int32_t position, bool extend) {
    if (!focused_) {
        return;
    }
    caret_ = std::clamp(position, 0, CharacterTotal());
    // Leaving the anchor where it was is what makes or stretches a selection.
    if (!extend) {
        anchor_ = caret_;
    }
}

void TextInputField::MoveCaret(std::int32_t delta, bool extend) {
    // A plain move with a selection only collapses it to the edge in that direction, whatever the
    // size of delta: with 2 to 5 selected, -1 puts the caret at 2, not at one before it.
    if (!extend && hasSelection()) {
        MoveCaretTo(delta < 0 ? std::min(caret_, anchor_) : std::max(caret_, anchor_), false);
        return;
    }
    MoveCaretTo(caret_ + delta, extend);
}

void TextInputField::SelectAll() {
    if (focused_) {
        anchor_ = 0;
        caret_ = CharacterTotal();
    }
}

void TextInputField::DeleteBackward() {
    if (!focused_) {
        return;
    }
    if (hasSelection()) {
        EraseCharacters(std::min(caret_, anchor_), std::max(caret_, anchor_));
    } else if (caret_ > 0) {
        EraseCharacters(caret_ - 1, caret_);
    }
}

void TextInputField::DeleteForward() {
    if (!focused_) {
        return;
    }
    if (hasSelection()) {
        // EraseCharacters leaves the caret at the start of the range, so deleting forward does not
        // move it when nothing is selected.
        EraseCharacters(std::min(caret_, anchor_), std::max(caret_, anchor_));
    } else if (caret_ < CharacterTotal()) {
        EraseCharacters(caret_, caret_ + 1);
    }
}

void TextInputField::EndEdit() {
    if (!focused_) {
        return;
    }
    // Focus is dropped before the event, so a listener that calls EndEdit again returns at once
    // instead of firing a second time.
    focused_ = false;
    onEndEdit.Fire(text_);
}

void TextInputField::OnActivationChanged(bool activeAndEnabled) {
    // A hidden field cannot keep the keyboard: typing would go somewhere the player cannot see.
    if (!activeAndEnabled) {
        focused_ = false;
    }
}

bool TextInputField::CanTakeInput() const {
    return interactable_ && isActiveAndEnabled();
}

std::int32_t TextInputField::CharacterTotal() const {
    return static_cast<std::int32_t>(std::min<std::size_t>(widgets::CharacterCount(text_), INT32_MAX));
}

// Negative positions count as 0, and positions past the end give the text's full size in bytes.
std::size_t TextInputField::ByteAt(std::int32_t character) const {
    return widgets::BytesOfFirstCharacters(text_, static_cast<std::size_t>(std::max(character, 0)));
}

void TextInputField::EraseCharacters(std::int32_t from, std::int32_t to) {
    // Type depends on this: without a selection it passes an empty range, which must leave text
    // and caret alone.
    if (from >= to) {
        return;
    }
    const std::size_t begin = ByteAt(from);
    text_.erase(begin, ByteAt(to) - begin);
    caret_ = anchor_ = from;
}

void TextInputField::CaretToEnd() {
    caret_ = anchor_ = CharacterTotal();
}

void TextInputField::CutToLimit() {
    if (characterLimit_ > 0) {
        // The byte count is at most the present size, so resize only shortens and never pads.
        text_.resize(widgets::BytesOfFirstCharacters(text_, static_cast<std::size_t>(characterLimit_)));
    }
    caret_ = std::min(caret_, CharacterTotal());
    anchor_ = std::min(anchor_, CharacterTotal());
}

} // namespace dino
