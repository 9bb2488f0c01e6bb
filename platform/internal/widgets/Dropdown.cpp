/*
 * Keeps the chosen index of a dropdown within its option list and reports changes. Setters,
 * loading and user choices all end in Store, which constrains the index and fires onValueChanged
 * only when the stored value really changes.
 */
#include "platform/Widgets.h"

#include <algorithm>
#include <cstdint>

namespace dino {
namespace {

// Brings a loaded index into the range of the loaded options without firing the event.
std::string CheckLoadedDropdown(Component& component, const AssetContext&) {
    auto& dropdown = static_cast<Dropdown&>(component);
    dropdown.SetValueWithoutNotify(dropdown.value());
    return {};
}

} // namespace

void Dropdown::Describe(ComponentTypeBuilder<Dropdown>& type) {
    type.Name("Dropdown")
        .Field("options", &Dropdown::options_)
        .Field("value", &Dropdown::value_)
        .Field("interactable", &Dropdown::interactable_)
        .Field("onValueChanged", &Dropdown::onValueChanged)
        .Field("fontSize", &Dropdown::fontSize)
        .Range(1.0, 512.0)
        .Field("backgroundColour", &Dropdown::backgroundColour)
        .Range(0.0, 1.0)
        .Field("textColour", &Dropdown::textColour)
        .Range(0.0, 1.0)
        .Field("listColour", &Dropdown::listColour)
        .Range(0.0, 1.0)
        .Field("highlightColour", &Dropdown::highlightColour)
        .Range(0.0, 1.0)
        .Field("cornerRadius", &Dropdown::cornerRadius)
        .Range(0.0, 10000.0)
        .Field("maxVisibleOptions", &Dropdown::maxVisibleOptions)
        .Range(1.0, 50.0)
        .AfterLoad(&CheckLoadedDropdown);
}

void Dropdown::SetValue(std::int32_t index) {
    Store(index, true);
}

void Dropdown::SetValueWithoutNotify(std::int32_t index) {
    Store(index, false);
}

// The list is replaced first so that the old index is checked against the new options. With index
// 4 and two new options it becomes 1 and listeners hear of it; an index that still fits stays and
// fires nothing, even if its text differs.
void Dropdown::SetOptions(std::vector<std::string> options) {
    options_ = std::move(options);
    Store(value_, true);
}

// Unlike SetValue, this respects the interactable and enabled state.
void Dropdown::Choose(std::int32_t index) {
    if (!interactable_ || !isActiveAndEnabled()) {
        return;
    }
    SetValue(index);
}

std::int32_t Dropdown::Constrained(std::int32_t index) const {
    // An empty list gives 0, and returning here keeps size() - 1 from wrapping round.
    if (options_.empty()) {
        return 0;
    }
    const auto last = static_cast<std::int32_t>(std::min<std::size_t>(options_.size() - 1, INT32_MAX));
    return std::clamp(index, 0, last);
}

void Dropdown::Store(std::int32_t index, bool notify) {
    const std::int32_t constrained = Constrained(index);
    if (constrained == value_) {
        return;
    }
    // Stored before firing, so a listener that reads value() sees the new index.
    value_ = constrained;
    if (notify) {
        onValueChanged.Fire(value_);
    }
}

} // namespace dino
