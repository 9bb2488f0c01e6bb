/*
 * Drives a slider through its setters, the player's Slide and the loading hook, and checks the
 * stored value and who hears of it. A non-finite input is refused; other input is clamped and, if
 * asked, rounded, and listeners hear of it only when the result differs from the old value. Wired
 * listeners write to the fixture's calls list through the probe, so their order relative to
 * runtime ones can be read there.
 */
#include "platform/Widgets.h"

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace dino::test {
namespace {

using SliderTest = WidgetScene;

struct ValueCase {
    const char* what;
    float minValue;
    float maxValue;
    bool wholeNumbers;
    float input;
    float expected;
};

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, where half-to-even would give 2
// and -2. A clamp must also follow the rounding: in the range 0.4 to 0.6, 0.5 rounds to 1, which
// is outside and comes back to 0.6.
TEST_F(SliderTest, SetValueClampsToTheRangeAndRoundsWholeNumbers) {
    const ValueCase cases[] = {
        {"inside", 0.0f, 1.0f, false, 0.25f, 0.25f},
        {"below", 0.0f, 1.0f, false, -3.0f, 0.0f},
        {"above", 0.0f, 1.0f, false, 7.5f, 1.0f},
        {"whole, down", 0.0f, 10.0f, true, 3.4f, 3.0f},
        {"whole, half away from zero", 0.0f, 10.0f, true, 2.5f, 3.0f},
        {"whole, negative half", -10.0f, 10.0f, true, -2.5f, -3.0f},
        {"whole, clamped first", 0.0f, 10.0f, true, 12.7f, 10.0f},
        {"whole, rounding past a fractional bound", 0.4f, 0.6f, true, 0.5f, 0.6f},
        {"empty range", 3.0f, 3.0f, false, 9.0f, 3.0f},
    };
    for (const ValueCase& c : cases) {
        Slider slider;
        slider.SetRange(c.minValue, c.maxValue);
        slider.SetWholeNumbers(c.wholeNumbers);
        slider.SetValue(c.input);
        EXPECT_EQ(slider.value(), c.expected) << c.what;
    }
}

// The clamped value is compared, not the input: 3 and 9 both become 1, so only the first is heard.
TEST_F(SliderTest, FiresOnlyWhenTheValueChanges) {
    Slider& slider = widgetObject.AddComponent<Slider>();
    std::vector<float> heard;
    slider.onValueChanged.AddListener([&heard](float value) { heard.push_back(value); });

    slider.SetValue(0.5f);
    slider.SetValue(0.5f);
    slider.SetValue(3.0f); // clamps to 1
    slider.SetValue(9.0f); // clamps to 1 again: no change
    slider.SetValue(0.0f);

    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1.0f, 0.0f}));
}

// Clamping alone would not do: infinity would end as 1, and NaN compares false with both bounds.
// The listener joins after 0.4 is set, so fired counts only the refused calls.
TEST_F(SliderTest, ANonFiniteValueIsRefusedAndTheOldOneKept) {
    Slider& slider = widgetObject.AddComponent<Slider>();
    slider.SetValue(0.4f);
    int fired = 0;
    slider.onValueChanged.AddListener([&fired](float) { ++fired; });

    slider.SetValue(kNaN); // 0 / 0 from a bar whose goal is still 0
    slider.SetValue(kInfinity);
    slider.SetValue(-kInfinity);
    slider.SetValueWithoutNotify(kNaN);
    slider.Slide(kNaN);
    slider.SetRange(kNaN, 1.0f);
    slider.SetRange(0.0f, kInfinity);

    EXPECT_EQ(slider.value(), 0.4f);
    EXPECT_EQ(slider.minValue(), 0.0f);
    EXPECT_EQ(slider.maxValue(), 1.0f);
    EXPECT_EQ(fired, 0);
}

// The first wiring passes the slider's value on, the second passes its own constant instead, hence
// 0.75 and then 9.
TEST_F(SliderTest, WiredListenersRunInSceneOrderBeforeRuntimeOnes) {
    Slider& slider = widgetObject.AddComponent<Slider>();
    Wire(slider.onValueChanged, probe, "TakeFloat", true);
    Wire(slider.onValueChanged, probe, "TakeFloat", false, FloatConstant(9.0f));
    slider.onValueChanged.AddListener([this](float value) { calls.push_back(fmt::format("runtime {}", value)); });

    slider.SetValue(0.75f);

    EXPECT_EQ(calls, (Calls{"TakeFloat 0.75", "TakeFloat 9", "runtime 0.75"}));
}

TEST_F(SliderTest, RemovingRuntimeListenersKeepsTheWiredOnes) {
    Slider& slider = widgetObject.AddComponent<Slider>();
    Wire(slider.onValueChanged, probe, "TakeFloat", true);
    int runtimeCalls = 0;
    slider.onValueChanged.AddListener([&runtimeCalls](float) { ++runtimeCalls; });
    slider.onValueChanged.AddListener([&runtimeCalls](float) { ++runtimeCalls; });

    slider.onValueChanged.RemoveRuntimeListeners();
    slider.SetValue(0.5f);

    EXPECT_EQ(runtimeCalls, 0);
    EXPECT_EQ(calls, (Calls{"TakeFloat 0.5"}));
    EXPECT_EQ(slider.onValueChanged.wired().size(), 1u);
}

// The silent setter still clamps: 4 is stored as 1.
TEST_F(SliderTest, SetValueWithoutNotifyChangesTheValueSilently) {
    Slider& slider = widgetObject.AddComponent<Slider>();
    Wire(slider.onValueChanged, probe, "TakeFloat", true);

    slider.SetValueWithoutNotify(4.0f);

    EXPECT_EQ(slider.value(), 1.0f);
    EXPECT_TRUE(calls.empty());
}

// The probe is wired only after 7.6 is stored. Rounding then moves 7.6 to 8, the range 0 to 5
// pulls 8 down to 5, and 0 to 20 leaves 5 alone. The inverted pair changes neither bound.
TEST_F(SliderTest, ChangingTheRangeOrRoundingMovesTheValueAndNotifies) {
    Slider& slider = widgetObject.AddComponent<Slider>();
    slider.SetRange(0.0f, 10.0f);
    slider.SetValue(7.6f);
    Wire(slider.onValueChanged, probe, "TakeFloat", true);

    slider.SetWholeNumbers(true);
    slider.SetRange(0.0f, 5.0f);
    slider.SetRange(0.0f, 20.0f); // the value fits: no change
    slider.SetRange(6.0f, 2.0f);  // inverted: refused

    EXPECT_EQ(calls, (Calls{"TakeFloat 8", "TakeFloat 5"}));
    EXPECT_EQ(slider.minValue(), 0.0f);
    EXPECT_EQ(slider.maxValue(), 20.0f);
}

// One condition is broken at a time and restored before the next, so each refusal has a single
// cause, and the last Slide shows that nothing stays locked.
TEST_F(SliderTest, ThePlayerCannotMoveASliderThatIsNotInteractableOrNotShown) {
    Slider& slider = widgetObject.AddComponent<Slider>();

    slider.SetInteractable(false);
    slider.Slide(0.3f);
    EXPECT_EQ(slider.value(), 0.0f) << "not interactable";
    slider.SetValue(0.3f);
    EXPECT_EQ(slider.value(), 0.3f) << "code still sets it";

    slider.SetInteractable(true);
    widgetObject.SetActive(false);
    slider.Slide(0.6f);
    EXPECT_EQ(slider.value(), 0.3f) << "hidden";

    widgetObject.SetActive(true);
    slider.SetEnabled(false);
    slider.Slide(0.6f);
    EXPECT_EQ(slider.value(), 0.3f) << "disabled";

    slider.SetEnabled(true);
    slider.Slide(0.6f);
    EXPECT_EQ(slider.value(), 0.6f);
}

// From -2 to 6 the width is 8 and 0 lies 2 above the minimum, giving 2 / 8 = 0.25.
TEST_F(SliderTest, NormalizedValueIsTheFractionOfTheRange) {
    Slider slider;
    slider.SetRange(-2.0f, 6.0f);
    slider.SetValue(0.0f);
    EXPECT_EQ(slider.normalizedValue(), 0.25f);
    slider.SetRange(1.0f, 1.0f);
    EXPECT_EQ(slider.normalizedValue(), 0.0f) << "an empty range never divides by zero";
}

// Writing through the field address bypasses the setters, so the bad values really are stored and
// afterLoad has to catch them.
TEST_F(SliderTest, LoadingRefusesNonFiniteOrInvertedRangesAndBringsTheValueIntoRange) {
    const ComponentType& type = TypeOf<Slider>();
    auto set = [&type](Slider& slider, const char* field, float value) {
        *static_cast<float*>(type.FindField(field)->Address(slider)) = value;
    };
    Slider nan;
    set(nan, "value", kNaN);
    EXPECT_NE(type.afterLoad(nan, {}), "");

    Slider inverted;
    set(inverted, "minValue", 2.0f);
    set(inverted, "maxValue", 1.0f);
    EXPECT_NE(type.afterLoad(inverted, {}), "");

    // A value of 12 above a maximum of 10 is corrected, not refused, and listeners hear nothing of
    // it.
    Slider outside;
    set(outside, "maxValue", 10.0f);
    set(outside, "value", 12.0f);
    *static_cast<bool*>(type.FindField("wholeNumbers")->Address(outside)) = true;
    int fired = 0;
    outside.onValueChanged.AddListener([&fired](float) { ++fired; });
    EXPECT_EQ(type.afterLoad(outside, {}), "");
    EXPECT_EQ(outside.value(), 10.0f);
    EXPECT_EQ(fired, 0);
}

} // namespace
} // namespace dino::test
