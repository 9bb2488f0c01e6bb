/*
 * Keeps a slider's value finite, inside its range and, if asked, whole. Value, range and
 * whole-number changes all pass through Store, which constrains the value and fires onValueChanged
 * only on a real change. The slider also enters WidgetRegistry when attached and leaves it when
 * detached.
 */
#include "platform/Widgets.h"

#include <cmath>

#include "platform/internal/widgets/WidgetRegistry.h"
#include <fmt/format.h>

namespace dino {
namespace {

std::string CheckLoadedSlider(Component& component, const AssetContext&) {
    auto& slider = static_cast<Slider&>(component);
    if (!std::isfinite(slider.minValue()) || !std::isfinite(slider.maxValue()) || !std::isfinite(slider.value())) {
        return "Slider: value, minValue and maxValue must be finite numbers";
    }
    // Reversed bounds are reported before the value is set, since clamping needs them in order.
    // Equal bounds are allowed.
    if (slider.minValue() > slider.maxValue()) {
        return fmt::format("Slider: minValue {} is greater than maxValue {}", slider.minValue(), slider.maxValue());
    }
    // A file may hold a value outside the range or a fraction on a whole-number slider; it is
    // brought into line quietly, as any later set would be.
    slider.SetValueWithoutNotify(slider.value());
    return {};
}

} // namespace

void Slider::Describe(ComponentTypeBuilder<Slider>& type) {
    type.Name("Slider")
        .Field("value", &Slider::value_)
        .Field("minValue", &Slider::minValue_)
        .Field("maxValue", &Slider::maxValue_)
        .Field("wholeNumbers", &Slider::wholeNumbers_)
        .Field("interactable", &Slider::interactable_)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Field("backgroundColour", &Slider::backgroundColour)
        .Range(0.0, 1.0)
        .Field("fillColour", &Slider::fillColour)
        .Range(0.0, 1.0)
        .Field("handleColour", &Slider::handleColour)
        .Range(0.0, 1.0)
        .Field("showHandle", &Slider::showHandle)
        .Field("shape", &Slider::shape, ImageShapeNames())
        .Field("cornerRadius", &Slider::cornerRadius)
        .Range(0.0, 10000.0)
        .AfterLoad(&CheckLoadedSlider);
}

float Slider::normalizedValue() const {
    const float range = maxValue_ - minValue_;
    // Equal bounds give 0 here and avoid a division by zero.
    if (!(range > 0.0f)) {
        return 0.0f;
    }
    return Clamp01((value_ - minValue_) / range);
}

void Slider::SetValue(float value) {
    Store(value, true);
}

void Slider::SetValueWithoutNotify(float value) {
    Store(value, false);
}

// An invalid pair leaves both bounds as they were. The value is stored again after the bounds
// change, so narrowing 0..10 to 0..5 moves 8 to 5 and notifies.
void Slider::SetRange(float minValue, float maxValue) {
    if (!std::isfinite(minValue) || !std::isfinite(maxValue) || minValue > maxValue) {
        return;
    }
    minValue_ = minValue;
    maxValue_ = maxValue;
    Store(value_, true);
}

// Turning this on rounds the current value at once; turning it off does not bring the lost
// fraction back.
void Slider::SetWholeNumbers(bool wholeNumbers) {
    wholeNumbers_ = wholeNumbers;
    Store(value_, true);
}

// The entry that respects interactable and enabled state; SetValue works regardless of them.
void Slider::Slide(float value) {
    if (!interactable_ || !isActiveAndEnabled()) {
        return;
    }
    SetValue(value);
}

// With bounds 0.5 and 2.5 on a whole-number slider, 1.4 becomes 1, while 2.5 rounds to 3 and is
// clamped back to 2.5.
float Slider::Constrained(float value) const {
    const float clamped = Clamp(value, minValue_, maxValue_);
    if (!wholeNumbers_) {
        return clamped;
    }
    // Rounding may step past a fractional bound; the range wins over wholeness.
    return Clamp(std::round(clamped), minValue_, maxValue_);
}

void Slider::Store(float value, bool notify) {
    if (!std::isfinite(value)) {
        return;
    }
    const float constrained = Constrained(value);
    // Compares after constraining, so pushing past a bound the slider already rests on fires
    // nothing.
    if (constrained == value_) {
        return;
    }
    value_ = constrained;
    if (notify) {
        onValueChanged.Fire(value_);
    }
}

void Slider::OnAttached() {
    WidgetRegistry::Entered(*this);
}

void Slider::OnDetached() {
    WidgetRegistry::Left(*this);
}

} // namespace dino
