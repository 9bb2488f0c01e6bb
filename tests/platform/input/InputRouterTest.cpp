/*
 * Checks how window events become game input: keys, pointers and gamepads steer one joystick,
 * short presses become finger taps, and certain keys and buttons fire actions. The fixture feeds
 * InputEvents to an InputRouter through small helpers and looks at the results on the other side,
 * which are the joystick's deflection, counters raised by the hooks, the list of taps and the
 * keyboard service. The tests also fix which source wins when several are held and when the router
 * must leave the joystick alone.
 */
#include "platform/InputRouter.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Keyboard.h"
#include "platform/Scene.h"
#include "platform/touch/FingerTaps.h"
#include "platform/touch/Joystick.h"

namespace dino::test {
namespace {

// A 1000 × 800 framebuffer: the joystick radius is 0.1 × 800 = 80 pixels, the tap slop 16.
class InputRouterTest : public ::testing::Test {
protected:
    // The keyboard and tap services are put in the scene before the router is built. The hooks
    // read the fixture's members at the time of the call, so a test can take the joystick away or
    // move the edge of the UI half way through.
    void SetUp() override {
        InstallKeyboard(scene);
        InstallFingerTaps(scene).Subscribe([this](const FingerTap& tap) { taps.push_back(tap); });
        InputHooks hooks;
        hooks.joystick = [this] { return joystickPresent ? &stick : nullptr; };
        hooks.attack = [this] { ++attacks; };
        hooks.endRun = [this] { ++endRuns; };
        // The UI is the strip to the right of x = 900, the edge itself not included.
        hooks.isOverUi = [this](Vector2 at) { return at.x > uiLeftEdge; };
        router = std::make_unique<InputRouter>(scene, std::move(hooks));
        router->SetFramebufferSize(1000, 800);
    }

    void Key(WindowKey key, bool down, bool repeat = false) {
        InputEvent e;
        e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        e.key = key;
        e.repeat = repeat;
        router->Handle(e);
    }
    void Pointer(InputEvent::Kind kind, std::int64_t pointer, Vector2 at) {
        InputEvent e;
        e.kind = kind;
        e.pointer = pointer;
        e.position = at;
        router->Handle(e);
    }
    void Down(std::int64_t pointer, Vector2 at) { Pointer(InputEvent::Kind::PointerDown, pointer, at); }
    void Move(std::int64_t pointer, Vector2 at) { Pointer(InputEvent::Kind::PointerMove, pointer, at); }
    void Up(std::int64_t pointer, Vector2 at) { Pointer(InputEvent::Kind::PointerUp, pointer, at); }
    void Axis(std::int32_t pad, GamepadAxis axis, float value) {
        InputEvent e;
        e.kind = InputEvent::Kind::GamepadAxisMoved;
        e.gamepad = pad;
        e.axis = axis;
        e.value = value;
        router->Handle(e);
    }
    // The button matters for button events alone; for a gamepad added or removed the default is
    // just a filler.
    void Gamepad(InputEvent::Kind kind, std::int32_t pad, GamepadButton button = GamepadButton::South) {
        InputEvent e;
        e.kind = kind;
        e.gamepad = pad;
        e.button = button;
        router->Handle(e);
    }
    void ExpectStick(Vector2 expected, const std::string& what) {
        EXPECT_NEAR(stick.Horizontal(), expected.x, 1e-5f) << what;
        EXPECT_NEAR(stick.Vertical(), expected.y, 1e-5f) << what;
    }

    // Members are destroyed in reverse order, so the router goes first, before the joystick and
    // the scene it works with.
    Scene scene;
    Joystick stick;
    bool joystickPresent = true;
    float uiLeftEdge = 900.0f;
    int attacks = 0;
    int endRuns = 0;
    std::vector<FingerTap> taps;
    std::unique_ptr<InputRouter> router;
};

TEST_F(InputRouterTest, KeysMapToTheJoystick) {
    // Each part of a diagonal of length 1: 0.5 + 0.5 = 1 under the root.
    const float d = std::sqrt(0.5f);
    struct Case {
        const char* what;
        std::vector<WindowKey> held;
        Vector2 expected;
    };
    const Case cases[] = {
        {"W", {WindowKey::W}, {0.0f, 1.0f}},
        {"S", {WindowKey::S}, {0.0f, -1.0f}},
        {"A", {WindowKey::A}, {-1.0f, 0.0f}},
        {"D", {WindowKey::D}, {1.0f, 0.0f}},
        {"up arrow", {WindowKey::Up}, {0.0f, 1.0f}},
        {"left arrow", {WindowKey::Left}, {-1.0f, 0.0f}},
        {"W+D is a unit diagonal", {WindowKey::W, WindowKey::D}, {d, d}},
        {"down+left is a unit diagonal", {WindowKey::Down, WindowKey::Left}, {-d, -d}},
        {"W and Up count once", {WindowKey::W, WindowKey::Up}, {0.0f, 1.0f}},
        {"W+S cancel", {WindowKey::W, WindowKey::S}, {0.0f, 0.0f}},
        {"A+D+W leaves W", {WindowKey::A, WindowKey::D, WindowKey::W}, {0.0f, 1.0f}},
        {"a key that does not steer", {WindowKey::E}, {0.0f, 0.0f}},
    };
    // The keys are released at the end of a case and the stick is checked at rest, so no case
    // leans on the one before.
    for (const Case& c : cases) {
        for (const WindowKey key : c.held) {
            Key(key, true);
        }
        ExpectStick(c.expected, c.what);
        for (const WindowKey key : c.held) {
            Key(key, false);
        }
        ExpectStick({0.0f, 0.0f}, std::string(c.what) + ", released");
        EXPECT_FALSE(router->steering()) << c.what;
    }
}

TEST_F(InputRouterTest, ReleasingOneOfTwoKeysKeepsTheOther) {
    Key(WindowKey::W, true);
    Key(WindowKey::D, true);
    // The direction must be worked out anew from the keys still held: full right, not the D share
    // of the old diagonal.
    Key(WindowKey::W, false);
    ExpectStick({1.0f, 0.0f}, "D alone");
}

TEST_F(InputRouterTest, KeysReachTheKeyboardServiceOncePerPressAndFireTheActions) {
    Key(WindowKey::E, true);
    Key(WindowKey::Digit1, true);
    Key(WindowKey::Space, true);
    Key(WindowKey::Space, true, true); // auto-repeat
    Key(WindowKey::Escape, true);
    Key(WindowKey::F11, true); // not a key of the service
    // No frame is run between the presses and these checks, so they all belong to the current one.
    const Keyboard& keyboard = *Keyboard::Of(scene);
    EXPECT_TRUE(keyboard.WasPressedThisFrame(Key::E));
    EXPECT_TRUE(keyboard.WasPressedThisFrame(Key::Digit1));
    EXPECT_TRUE(keyboard.WasPressedThisFrame(Key::Space));
    EXPECT_TRUE(keyboard.WasPressedThisFrame(Key::Escape));
    EXPECT_FALSE(keyboard.WasPressedThisFrame(Key::Q));
    EXPECT_EQ(attacks, 1) << "a repeat is not a new press";
    // Space was the attack and Escape ended the run; E and Digit1 reached the service without
    // firing either hook.
    EXPECT_EQ(endRuns, 1);
}

TEST_F(InputRouterTest, APointerDragDeflectsTheJoystickFromWhereItWentDown) {
    stick.SetDeadZone(0.25f);
    struct Case {
        const char* what;
        Vector2 to;
        Vector2 expected;
    };
    // With a radius of 80, 40 pixels give 0.5, and 300 pixels are cut to 1. The dead zone of 0.25
    // is 20 pixels: 15 count as rest, while 24 give the plain 24 / 80 = 0.3, with nothing
    // subtracted for the zone. Larger y means up.
    const Case cases[] = {
        {"half a radius right", {540.0f, 400.0f}, {0.5f, 0.0f}},
        {"a radius up", {500.0f, 480.0f}, {0.0f, 1.0f}},
        {"far past the rim is cut to 1", {500.0f, 100.0f}, {0.0f, -1.0f}},
        {"inside the dead zone is rest", {515.0f, 400.0f}, {0.0f, 0.0f}},
        {"just past the dead zone counts unscaled", {500.0f - 24.0f, 400.0f}, {-0.3f, 0.0f}},
    };
    for (const Case& c : cases) {
        Down(1, {500.0f, 400.0f});
        Move(1, c.to);
        ExpectStick(c.expected, c.what);
        Up(1, c.to);
        ExpectStick({0.0f, 0.0f}, std::string(c.what) + ", lifted");
    }
}

TEST_F(InputRouterTest, TheRadiusFollowsTheFramebuffer) {
    InputEvent resized;
    resized.kind = InputEvent::Kind::Resized;
    resized.framebufferWidth = 400;
    resized.framebufferHeight = 2000; // shorter side 400: radius 40
    router->Handle(resized);
    // The same 20 pixels would be 0.25 with the fixture's radius of 80, so the result shows that
    // the resize took effect.
    Down(0, {100.0f, 100.0f});
    Move(0, {120.0f, 100.0f});
    ExpectStick({0.5f, 0.0f}, "20 of 40 pixels");
}

TEST_F(InputRouterTest, AShortPressIsATapAndADragIsNot) {
    Down(0, {100.0f, 200.0f});
    Move(0, {110.0f, 205.0f}); // within 16 pixels
    Up(0, {104.0f, 202.0f});
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].index, 0);
    // The tap is reported where the finger went down, not at (104, 202) where it lifted.
    EXPECT_EQ(taps[0].screenPosition, (Vector2{100.0f, 200.0f}));
    EXPECT_FALSE(taps[0].overUi);

    Down(0, {100.0f, 200.0f});
    // 40 pixels is beyond the slop of 16. Coming back to the start does not undo that, so the
    // router has to remember the travel.
    Move(0, {140.0f, 200.0f}); // a drag that comes back is still a drag
    Up(0, {100.0f, 200.0f});
    EXPECT_EQ(taps.size(), 1u);

    Down(3, {300.0f, 300.0f});
    Pointer(InputEvent::Kind::PointerCancel, 3, {300.0f, 300.0f});
    EXPECT_EQ(taps.size(), 1u) << "a cancelled touch is no tap";
    ExpectStick({0.0f, 0.0f}, "cancel lets go");
}

TEST_F(InputRouterTest, ASecondFingerTapsWithoutStealingTheJoystick) {
    Down(1, {200.0f, 200.0f});
    Move(1, {200.0f, 240.0f});
    Down(2, {700.0f, 300.0f});
    // This finger goes a full radius without moving the stick. The travel also means that lifting
    // it later is no tap.
    Move(2, {780.0f, 300.0f});
    ExpectStick({0.0f, 0.5f}, "the first finger still steers");
    Down(4, {600.0f, 600.0f});
    Up(4, {600.0f, 600.0f});
    ASSERT_EQ(taps.size(), 1u);
    // The index is a place among the fingers now down and not the pointer's own number, which is 4
    // here.
    EXPECT_EQ(taps[0].index, 2) << "fingers 0 and 1 are down";

    Up(1, {200.0f, 240.0f});
    ExpectStick({0.0f, 0.0f}, "the steering finger lifted; the other does not take over");
    Up(2, {780.0f, 300.0f});
    // Both earlier fingers are up, so this one may steer: 40 pixels down of 80 give -0.5.
    Down(5, {100.0f, 100.0f});
    Move(5, {100.0f, 60.0f});
    ExpectStick({0.0f, -0.5f}, "the next first finger steers");
}

TEST_F(InputRouterTest, APressOverTheUiNeverSteersAndItsTapSaysSo) {
    Down(0, {950.0f, 400.0f});
    // 70 pixels would be nearly full deflection had the press begun off the UI.
    Move(0, {950.0f, 470.0f});
    ExpectStick({0.0f, 0.0f}, "over the UI");
    EXPECT_FALSE(router->steering());
    Move(0, {950.0f, 400.0f});
    Up(0, {950.0f, 400.0f});
    EXPECT_TRUE(taps.empty()) << "it travelled";
    // A new press without travel does count as a tap, and the flag lets listeners tell it from one
    // on the game itself.
    Down(0, {950.0f, 400.0f});
    Up(0, {950.0f, 400.0f});
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_TRUE(taps[0].overUi);
}

TEST_F(InputRouterTest, AHeldPointerWinsOverKeysUntilItLifts) {
    Key(WindowKey::D, true);
    Down(0, {500.0f, 400.0f});
    // The pointer takes over as soon as it is down, even with no deflection of its own, so the
    // held D key shows nothing.
    ExpectStick({0.0f, 0.0f}, "a pointer held still at its centre");
    Move(0, {500.0f, 440.0f});
    ExpectStick({0.0f, 0.5f}, "the pointer");
    // No key event follows the lift: the router still knows that D is held and returns to it by
    // itself.
    Up(0, {500.0f, 440.0f});
    ExpectStick({1.0f, 0.0f}, "back to the key");
}

TEST_F(InputRouterTest, GamepadStickHasARescaledRadialDeadZone) {
    struct Case {
        const char* what;
        Vector2 raw;
        Vector2 expected;
    };
    // The values fit a dead zone of 0.2 with the rest stretched to the full range: 0.6 becomes
    // (0.6 - 0.2) / (1 - 0.2) = 0.5. The length of the pair decides: (0.1, 0.15) is about 0.18
    // long and stays at rest. Lengths above 1 are cut while the direction is kept.
    const Case cases[] = {
        {"rest", {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"inside the dead zone", {0.1f, 0.15f}, {0.0f, 0.0f}},
        {"radial, not per axis", {0.19f, 0.0f}, {0.0f, 0.0f}},
        {"halfway out", {0.0f, 0.6f}, {0.0f, 0.5f}},
        {"full left", {-1.0f, 0.0f}, {-1.0f, 0.0f}},
        {"diagonal past the rim is cut to 1", {1.0f, 1.0f}, {std::sqrt(0.5f), std::sqrt(0.5f)}},
    };
    for (const Case& c : cases) {
        // The axes arrive as separate events, so the stick is checked after both. Each case
        // overwrites the two values of the one before.
        Axis(7, GamepadAxis::LeftX, c.raw.x);
        Axis(7, GamepadAxis::LeftY, c.raw.y);
        ExpectStick(c.expected, c.what);
    }
}

TEST_F(InputRouterTest, RemovingAGamepadReleasesItsStick) {
    Gamepad(InputEvent::Kind::GamepadAdded, 3);
    Axis(3, GamepadAxis::LeftX, 1.0f);
    ExpectStick({1.0f, 0.0f}, "pushed");
    Gamepad(InputEvent::Kind::GamepadRemoved, 3);
    ExpectStick({0.0f, 0.0f}, "removed");
    EXPECT_FALSE(router->steering());
    // The old push of 1.0 must not come back with the same gamepad number.
    Gamepad(InputEvent::Kind::GamepadAdded, 3);
    ExpectStick({0.0f, 0.0f}, "plugged in again: still at rest");
}

TEST_F(InputRouterTest, GamepadButtonsFireTheActions) {
    Gamepad(InputEvent::Kind::GamepadButtonDown, 0, GamepadButton::South);
    Gamepad(InputEvent::Kind::GamepadButtonUp, 0, GamepadButton::South);
    Gamepad(InputEvent::Kind::GamepadButtonDown, 0, GamepadButton::Start);
    Gamepad(InputEvent::Kind::GamepadButtonDown, 0, GamepadButton::East);
    // South attacks when pressed and not again when let go. Start ends the run, and East does
    // neither.
    EXPECT_EQ(attacks, 1);
    EXPECT_EQ(endRuns, 1);
}

TEST_F(InputRouterTest, LosingFocusLetsGoOfEverything) {
    // A key, a gamepad axis and a pointer are all held, and a single event has to clear the three
    // of them.
    Key(WindowKey::W, true);
    Axis(0, GamepadAxis::LeftX, 1.0f);
    Down(0, {100.0f, 100.0f});
    InputEvent lost;
    lost.kind = InputEvent::Kind::FocusLost;
    router->Handle(lost);
    ExpectStick({0.0f, 0.0f}, "focus lost");
    Up(0, {100.0f, 100.0f});
    EXPECT_TRUE(taps.empty()) << "the press ended with the focus";
}

TEST_F(InputRouterTest, WhileNothingSteersTheJoystickIsLeftToOthers) {
    // Set on the joystick directly, past the router. Applying with nothing held must not overwrite
    // it with rest.
    stick.SetInput({0.3f, 0.4f}); // a bot
    router->ApplyJoystick();
    ExpectStick({0.3f, 0.4f}, "untouched");
    Key(WindowKey::W, true);
    Key(WindowKey::W, false);
    // Letting go writes rest one time, or the stick would stay where the key had pushed it.
    ExpectStick({0.0f, 0.0f}, "a released key lets go once");
    stick.SetInput({0.3f, 0.4f});
    router->ApplyJoystick();
    ExpectStick({0.3f, 0.4f}, "and then leaves it alone again");
}

TEST_F(InputRouterTest, ANewJoystickGetsTheHeldDeflection) {
    Key(WindowKey::D, true);
    joystickPresent = false;
    // The hook returns null here, so the router has no joystick to write to and must keep what is
    // held for later.
    router->ApplyJoystick();
    stick.Release();
    joystickPresent = true; // the scene came back with a joystick at rest
    // No key event comes in between: applying again is what carries the held deflection to the
    // joystick.
    router->ApplyJoystick();
    ExpectStick({1.0f, 0.0f}, "the held key reaches it");
}

TEST_F(InputRouterTest, BadPositionsAndValuesAreIgnored) {
    const float nan = std::nanf("");
    Down(0, {nan, 1.0f});
    Axis(0, GamepadAxis::LeftX, nan);
    ExpectStick({0.0f, 0.0f}, "nothing took");
    Down(0, {10.0f, 10.0f});
    // The bad move is dropped and does not count as travel, so the press still ends as a tap. The
    // press at the bad position above gave none, hence one in total.
    Move(0, {nan, nan});
    Up(0, {10.0f, 10.0f});
    EXPECT_EQ(taps.size(), 1u);
}

} // namespace
} // namespace dino::test
