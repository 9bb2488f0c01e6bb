// Widget wiring from scene data: the loaded listeners call the declared handlers with their
// constant or with the value the widget passes, and survive removal of run-time listeners.
#include "SceneDataTestSupport.h"
#include "platform/Scene.h"

namespace dino::test {
namespace {

// LoadWidget must run before menu and widget are used; both are null until then and point at
// components held by the scene member.
class WiringTest : public SceneDataTest {
protected:
    Sampler& LoadWidget(const std::string& events) {
        // The events text is spliced between the braces of "fields", so it has to be bare "key":
        // value members without outer braces.
        Write("scenes/Main.json", R"({"objects": [
            {"id": "menu", "name": "Menu", "components": [{"type": "Sampler"}]},
            {"name": "Widget", "components": [{"type": "Sampler", "fields": {)" +
                                      events + R"(}}]}]})");
        library = NewLibrary();
        scene.SetSceneSource(library->SceneSource());
        EXPECT_TRUE(scene.LoadSceneNow("Main"));
        // Every object not named Menu lands in widget, which works because the scene above holds
        // just these two.
        scene.ForEachObject(
            [&](SceneObject& object) { (object.name() == "Menu" ? menu : widget) = object.GetComponent<Sampler>(); });
        return *widget;
    }

    Scene scene;
    Sampler* menu = nullptr;
    Sampler* widget = nullptr;
};

TEST_F(WiringTest, ConstantsOfEveryKindReachTheirHandlersInOrder) {
    Sampler& button = LoadWidget(R"("onClick": [
        {"target": "@menu/Sampler", "call": "SetCount", "arg": 3},
        {"target": "@menu/Sampler", "call": "SetSpeed", "arg": 2},
        {"target": "@menu/Sampler", "call": "SetFlag", "arg": true},
        {"target": "@menu/Sampler", "call": "SetLabel", "arg": "settings"},
        {"target": "@menu/Sampler", "call": "Ping"}])");
    button.onClick.Fire();
    // Five listeners leave four entries because Ping counts in pings instead. The whole number 2
    // reaches SetSpeed as the float 2.000000.
    EXPECT_EQ(menu->calls, (std::vector<std::string>{"count 3", "speed 2.000000", "flag true", "label settings"}));
    EXPECT_EQ(menu->pings, 1);
}

TEST_F(WiringTest, TheWidgetsOwnValueIsPassedWhenAsked) {
    Sampler& slider = LoadWidget(R"("onValueChanged": [
        {"target": "@menu/Sampler", "call": "SetSpeed", "widgetValue": true},
        {"target": "@menu/Sampler", "call": "SetSpeed", "arg": 0.5}])");
    // The first listener receives the fired 0.25; the second ignores it and passes its constant
    // 0.5.
    slider.onValueChanged.Fire(0.25f);
    EXPECT_EQ(menu->calls, (std::vector<std::string>{"speed 0.250000", "speed 0.500000"}));
}

TEST_F(WiringTest, WiredListenersSurviveRemovingTheRunTimeOnes) {
    Sampler& button = LoadWidget(R"("onClick": [{"target": "@menu/Sampler", "call": "Ping"}])");
    int runtimeCalls = 0;
    button.onClick.AddListener([&] { ++runtimeCalls; });
    // Removing before firing means runtimeCalls can only stay 0 if the added listener is gone,
    // while the single ping shows the loaded one is still attached.
    button.onClick.RemoveRuntimeListeners();
    button.onClick.Fire();
    EXPECT_EQ(menu->pings, 1);
    EXPECT_EQ(runtimeCalls, 0);
}

} // namespace
} // namespace dino::test
