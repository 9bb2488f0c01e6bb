/*
 * Checks that a dropdown's value stays a legal index into its options whichever way it is set: by
 * code, by the player, by a shorter option list or by loading. SetValue and SetOptions report a
 * change to listeners, while SetValueWithoutNotify and loading stay quiet. Choose is the player's
 * way in and also respects the widget's state.
 */
#include "platform/Widgets.h"

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace dino::test {
namespace {

using DropdownTest = WidgetScene;

const std::vector<std::string> kQualityNames = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};

TEST_F(DropdownTest, TheValueIsClampedToTheOptions) {
    struct Case {
        std::size_t optionCount;
        std::int32_t input;
        std::int32_t expected;
    };
    // Six options allow 0 to 5, so 6 and INT32_MAX both end at 5. With no options the value is 0,
    // although no such option exists.
    const Case cases[] = {{6, 2, 2}, {6, -1, 0}, {6, 6, 5}, {6, INT32_MAX, 5}, {0, 3, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        Dropdown dropdown;
        dropdown.SetOptions({kQualityNames.begin(), kQualityNames.begin() + static_cast<long>(c.optionCount)});
        dropdown.SetValue(c.input);
        EXPECT_EQ(dropdown.value(), c.expected) << c.optionCount << " options, index " << c.input;
    }
}

TEST_F(DropdownTest, FiresTheNewIndexOnlyWhenItChanges) {
    Dropdown& dropdown = widgetObject.AddComponent<Dropdown>();
    dropdown.SetOptions(kQualityNames);
    Wire(dropdown.onValueChanged, probe, "TakeInt", true);

    dropdown.SetValue(2);
    dropdown.SetValue(2);
    dropdown.SetValueWithoutNotify(4);
    // 40 is clamped to 5, which differs from the silent 4 and so fires 5. Cutting the list to two
    // options then moves 5 to 1 and fires once more.
    dropdown.SetValue(40);
    dropdown.SetOptions({"Low", "High"}); // index 5 no longer exists

    EXPECT_EQ(calls, (Calls{"TakeInt 2", "TakeInt 5", "TakeInt 1"}));
}

TEST_F(DropdownTest, ThePlayerCannotChooseWhenNotInteractableOrHidden) {
    Dropdown& dropdown = widgetObject.AddComponent<Dropdown>();
    dropdown.SetOptions(kQualityNames);

    dropdown.SetInteractable(false);
    dropdown.Choose(3);
    EXPECT_EQ(dropdown.value(), 0);

    dropdown.SetInteractable(true);
    widgetObject.SetActive(false);
    dropdown.Choose(3);
    EXPECT_EQ(dropdown.value(), 0);

    widgetObject.SetActive(true);
    dropdown.Choose(3);
    EXPECT_EQ(dropdown.value(), 3);
}

TEST_F(DropdownTest, LoadingBringsAnIndexPastTheOptionsBackQuietly) {
    const ComponentType& type = TypeOf<Dropdown>();
    // The fields are written directly through their addresses, as loaded data would be, so no
    // setter clamps the 7 before afterLoad runs.
    Dropdown dropdown;
    *static_cast<std::vector<std::string>*>(type.FindField("options")->Address(dropdown)) = {"a", "b"};
    *static_cast<std::int32_t*>(type.FindField("value")->Address(dropdown)) = 7;
    int fired = 0;
    dropdown.onValueChanged.AddListener([&fired](std::int32_t) { ++fired; });

    // An empty string means the load was accepted; the index is corrected, not reported as an
    // error.
    EXPECT_EQ(type.afterLoad(dropdown, {}), "");
    EXPECT_EQ(dropdown.value(), 1);
    EXPECT_EQ(fired, 0);
}

} // namespace
} // namespace dino::test
