/*
 * Checks when a button's click reaches its listeners and in what order. Wired handlers are found
 * by name on a target component and run before listeners added in code. Both kinds sit behind the
 * same test of the button's state, so Click does nothing on a button that is hidden, disabled or
 * not interactable.
 */
#include "platform/Widgets.h"

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace dino::test {
namespace {

using ButtonTest = WidgetScene;

TEST_F(ButtonTest, AClickCallsTheWiredHandlersWithTheirConstantsThenTheRuntimeListeners) {
    Button& button = widgetObject.AddComponent<Button>();
    HandlerValue yes;
    // The constant stored with the wiring is what TakeBool receives, since a click carries no
    // value of its own.
    yes.boolValue = true;
    Wire(button.onClick, probe, "Poke", false);
    Wire(button.onClick, probe, "TakeBool", false, yes);
    button.onClick.AddListener([this] { calls.push_back("runtime"); });

    button.Click();

    EXPECT_EQ(calls, (Calls{"Poke", "TakeBool true", "runtime"}));
}

// One row of button state and whether a click should fire. Each failing row turns off a single
// flag, so a failure points at one condition.
struct PressCase {
    const char* what;
    bool interactable;
    bool parentActive;
    bool objectActive;
    bool enabled;
    bool fires;
};

TEST_F(ButtonTest, AClickDoesNothingUnlessInteractableActiveAndEnabled) {
    const PressCase cases[] = {
        {"ready", true, true, true, true, true},
        {"not interactable", false, true, true, true, false},
        {"own object hidden", true, true, false, true, false},
        {"parent hidden", true, false, true, true, false},
        {"component disabled", true, true, true, false, false},
    };
    for (const PressCase& c : cases) {
        SceneObject& parent = scene.CreateObject("parent");
        SceneObject& holder = scene.CreateObject("button", &parent.transform());
        Button& button = holder.AddComponent<Button>();
        int clicks = 0;
        // The listener refers to a local of this loop pass, so the button must not be clicked
        // after the pass ends.
        button.onClick.AddListener([&clicks] { ++clicks; });
        // The call log is shared by all rows and must be emptied, or an earlier click would be
        // counted again.
        calls.clear();
        Wire(button.onClick, probe, "Poke", false);

        button.SetInteractable(c.interactable);
        parent.SetActive(c.parentActive);
        holder.SetActive(c.objectActive);
        button.SetEnabled(c.enabled);
        button.Click();

        EXPECT_EQ(clicks, c.fires ? 1 : 0) << c.what;
        EXPECT_EQ(calls.size(), c.fires ? 1u : 0u) << c.what << ": wired listeners are held back too";
    }
}

TEST_F(ButtonTest, AClickWiredToAPanelHidesIt) {
    SceneObject& panelObject = scene.CreateObject("panel");
    Panel& panel = panelObject.AddComponent<Panel>();
    SceneObject& closeObject = scene.CreateObject("close", &panelObject.transform());
    Button& close = closeObject.AddComponent<Button>();
    // Wired by hand with the target, the handler looked up by name, and an empty constant. The
    // button is a child of the panel, so its own click hides it.
    close.onClick.wired().push_back({&panel, TypeOf<Panel>().FindHandler("Hide"), false, {}});

    close.Click();
    EXPECT_FALSE(panel.isShown());
    EXPECT_FALSE(closeObject.activeInHierarchy()) << "everything under the panel goes with it";

    close.Click();
    EXPECT_FALSE(panel.isShown()) << "a hidden button cannot be pressed";
    panel.Show();
    EXPECT_TRUE(closeObject.activeInHierarchy());
}

} // namespace
} // namespace dino::test
