#include "platform/Widgets.h"

#include <algorithm>

#include "platform/internal/widgets/WidgetChecks.h"

namespace dino {
namespace {

std::string CheckLoadedField(Component& component, const AssetContext&) {
    auto& field = static_cast<TextInputField&>(component);
    if (field.characterLimit() < 0) {
        return "TextInputField: characterLimit must be 0 (no limit) or more";
    }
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
      interactable_(other.interactable_), characterLimit_(other.characterLimit_) {}

void TextInputField::SetText(std::string_view text) {
    text_.assign(text);
    CutToLimit();
}

void TextInputField::SetInteractable(bool interactable) {
    interactable_ = interactable;
    if (!interactable) {
        focused_ = false;
    }
}

void TextInputField::SetCharacterLimit(std::int32_t limit) {
    characterLimit_ = std::max(limit, 0);
    CutToLimit();
}

void TextInputField::Focus() {
    if (CanTakeInput()) {
        focused_ = true;
    }
}

void TextInputField::Select() {
    if (!CanTakeInput()) {
        return;
    }
    focused_ = true;
    onSelect.Fire(text_);
}

void TextInputField::Type(std::string_view characters) {
    if (!focused_) {
        return;
    }
    if (characterLimit_ == 0) {
        text_.append(characters);
        return;
    }
    const std::size_t held = widgets::CharacterCount(text_);
    const auto limit = static_cast<std::size_t>(characterLimit_);
    if (held >= limit) {
        return;
    }
    text_.append(characters.substr(0, widgets::BytesOfFirstCharacters(characters, limit - held)));
}

void TextInputField::DeleteLastCharacter() {
    if (!focused_ || text_.empty()) {
        return;
    }
    text_.erase(widgets::StartOfLastCharacter(text_));
}

void TextInputField::EndEdit() {
    if (!focused_) {
        return;
    }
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

void TextInputField::CutToLimit() {
    if (characterLimit_ > 0) {
        text_.resize(widgets::BytesOfFirstCharacters(text_, static_cast<std::size_t>(characterLimit_)));
    }
}

} // namespace dino
