/*
 * Checks when a key press is visible to game code: a press made between frames is reported
 * throughout the next frame and is gone in the one after. KeyWatcher asks the keyboard from two
 * handlers of a frame and appends each answer to a list, so one comparison covers both the values
 * and their order. Tests call Press before RunFrame.
 */
#include "platform/Keyboard.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Behaviour.h"
#include "platform/Scene.h"

namespace dino::test {
namespace {

// Notes, in every per-frame and after-frame handler, whether "d" counts as pressed.
class KeyWatcher : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<KeyWatcher>& type) { type.Name("KeyWatcher"); }
    std::vector<std::string> seen;

protected:
    void OnFrame() override { Note("frame"); }
    void OnAfterFrame() override { Note("after"); }

private:
    void Note(const char* when) {
        const bool pressed = Keyboard::Of(scene())->WasPressedThisFrame(Key::D);
        seen.push_back(std::string(when) + (pressed ? ":d" : ":-"));
    }
};

TEST(KeyboardTest, APressCountsForTheWholeOfTheNextFrameOnly) {
    Scene scene;
    Keyboard& keyboard = InstallKeyboard(scene);
    // Installing again must hand back the keyboard already in the scene, not a second one.
    EXPECT_EQ(&InstallKeyboard(scene), &keyboard);
    KeyWatcher& watcher = scene.CreateObject("watcher").AddComponent<KeyWatcher>();

    keyboard.Press(Key::D);
    scene.RunFrame(0.016f);
    // Nothing is pressed between the two frames, so both handlers must now answer no.
    scene.RunFrame(0.016f);
    EXPECT_EQ(watcher.seen, (std::vector<std::string>{"frame:d", "after:d", "frame:-", "after:-"}));
    EXPECT_FALSE(keyboard.WasPressedThisFrame(Key::D));
}

TEST(KeyboardTest, KeysAreSeparateAndOutOfRangeKeysNeverCount) {
    Scene scene;
    Keyboard& keyboard = InstallKeyboard(scene);
    keyboard.Press(Key::E);
    keyboard.Press(Key::Digit1);
    keyboard.Press(Key::Escape);
    // These two lie just outside the valid range 0..kKeyCount - 1, one at each end.
    keyboard.Press(static_cast<Key>(kKeyCount));
    keyboard.Press(static_cast<Key>(-1));

    const Key pressed[] = {Key::E, Key::Digit1, Key::Escape};
    // Walks the whole range, so a press that also marked another key would fail here.
    for (int i = 0; i < kKeyCount; ++i) {
        const Key key = static_cast<Key>(i);
        const bool expected = std::find(std::begin(pressed), std::end(pressed), key) != std::end(pressed);
        EXPECT_EQ(keyboard.WasPressedThisFrame(key), expected) << i;
    }
    EXPECT_FALSE(keyboard.WasPressedThisFrame(static_cast<Key>(kKeyCount)));
    EXPECT_FALSE(keyboard.WasPressedThisFrame(static_cast<Key>(-1)));
}

TEST(KeyboardTest, PressesCountEvenWhileGameTimeIsStopped) {
    Scene scene;
    Keyboard& keyboard = InstallKeyboard(scene);
    KeyWatcher& watcher = scene.CreateObject("watcher").AddComponent<KeyWatcher>();
    // A time scale of zero must neither hold the press back nor stretch it over further frames.
    scene.time().SetTimeScale(0.0f);
    keyboard.Press(Key::D);
    scene.RunFrame(0.016f);
    scene.RunFrame(0.016f);
    EXPECT_EQ(watcher.seen, (std::vector<std::string>{"frame:d", "after:d", "frame:-", "after:-"}));
}

} // namespace
} // namespace dino::test
