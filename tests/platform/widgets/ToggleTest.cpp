/*
 * Checks that a toggle notifies only on a change of state, and that the player's Flip is held back
 * where code's SetIsOn is not.
 */
#include "platform/Widgets.h"

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace dino::test {
namespace {

using ToggleTest = WidgetScene;

// The second Flip reports true again only because the silent setter really turned the toggle off
// in between.
TEST_F(ToggleTest, AFlipPassesTheNewStateToTheWiredHandlerAndASetOnlyFiresOnAChange) {
    Toggle& toggle = widgetObject.AddComponent<Toggle>();
    Wire(toggle.onValueChanged, probe, "TakeBool", true);

    toggle.Flip();
    toggle.SetIsOn(true); // already on: nothing fires
    toggle.SetIsOnWithoutNotify(false);
    toggle.Flip();

    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(calls, (Calls{"TakeBool true", "TakeBool true"}));
}

// SetIsOn is called while the object is still hidden.
TEST_F(ToggleTest, APlayerCannotFlipALockedOrHiddenSwitchButCodeCanStillSetIt) {
    Toggle& toggle = widgetObject.AddComponent<Toggle>();
    toggle.SetInteractable(false);
    toggle.Flip();
    EXPECT_FALSE(toggle.isOn());

    toggle.SetInteractable(true);
    widgetObject.SetActive(false);
    toggle.Flip();
    EXPECT_FALSE(toggle.isOn());

    toggle.SetIsOn(true);
    EXPECT_TRUE(toggle.isOn());
}

} // namespace
} // namespace dino::test
