#pragma once
// Turns the window layer's input events into the game's inputs: the floating joystick (mouse and
// touch drags, WASD and the arrow keys, a gamepad's left stick), finger taps, the keyboard
// service's key presses, and two actions the application wires to the game ("attack" and "end run
// / back"). It knows no game classes and no window library, so tests drive it with plain events.
// Frame-thread only: feed it between frames, before Scene::RunFrame.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "platform/Math.h"
#include "platform/Window.h"

namespace dino {

class Joystick;
class Scene;

struct InputRouterSettings {
    /// Radius of the floating joystick as a fraction of the framebuffer's shorter side: a pointer
    /// this far from where it went down is at full deflection (0.1 of 720 pixels is 72 pixels).
    float joystickRadius = 0.1f;
    /// A press that never strays further than this from where it went down (a fraction of the
    /// framebuffer's shorter side) is a tap when it lifts.
    float tapSlop = 0.02f;
    /// Gamepad sticks nearer the centre than this count as rest; past it the deflection is
    /// rescaled so that it still runs from 0 to 1.
    float gamepadDeadZone = 0.2f;
};

/// What the router reaches in the game. Each hook may be empty.
struct InputHooks {
    /// The joystick the player steers now, or null when there is none (asked at every change, so
    /// a scene load that replaces the joystick is no problem).
    std::function<Joystick*()> joystick;
    /// Space, a gamepad's south button.
    std::function<void()> attack;
    /// Escape, a gamepad's Start button: open the end-run panel, or go back from it.
    std::function<void()> endRun;
    /// Whether a press at this framebuffer position lands on a screen widget: such a press never
    /// takes the joystick, and its tap says overUi. Empty: nothing is over the UI.
    std::function<bool(Vector2)> isOverUi;
};

class InputRouter {
public:
    /// Key presses go to the scene's keyboard service and taps to its finger taps, when installed.
    InputRouter(Scene& scene, InputHooks hooks, InputRouterSettings settings = {});

    // --- Queries -------------------------------------------------------------------------------

    /// The deflection the router wants on the joystick now: the held pointer's, else the keys',
    /// else the strongest gamepad stick's. Length at most 1.
    Vector2 joystickInput() const;
    /// Whether any source (pointer, key or stick) is deflecting the joystick.
    bool steering() const;
    const InputRouterSettings& settings() const { return settings_; }
    /// Where the pointer that steers went down (framebuffer pixels), while one is held: the floating
    /// joystick is drawn there.
    std::optional<Vector2> steeringOrigin() const;
    /// The floating joystick's radius, framebuffer pixels.
    float joystickRadiusPixels() const { return settings_.joystickRadius * ShorterSide(); }

    // --- Commands ------------------------------------------------------------------------------

    /// Sets the framebuffer size (pixels) that the joystick radius and the tap slop scale with.
    /// Resized events set it too.
    void SetFramebufferSize(std::int32_t width, std::int32_t height);
    /// Handles one event; the joystick is updated at once.
    void Handle(const InputEvent& event);
    /// Writes the current deflection to the joystick if it changed or the joystick is a new one.
    /// While nothing steers, the joystick is left alone after its release (so a bot can drive it).
    void ApplyJoystick();
    /// Lets go of every held key, pointer and stick (focus lost: their releases will not come).
    void ReleaseAll();

private:
    struct Press {
        Vector2 start;
        Vector2 now;
        float travel = 0.0f; // furthest distance from start, pixels
        int finger = 0;
        bool overUi = false;
    };

    void HandleKey(const InputEvent& event, bool down);
    void HandlePointerDown(const InputEvent& event);
    void HandlePointerMove(const InputEvent& event);
    void HandlePointerUp(const InputEvent& event, bool cancelled);
    void HandleGamepadAxis(const InputEvent& event);
    void HandleGamepadButton(const InputEvent& event);
    Vector2 KeyDirection() const;
    Vector2 GamepadDirection() const;
    float ShorterSide() const;
    int FreeFingerIndex() const;

    Scene& scene_;
    InputHooks hooks_;
    InputRouterSettings settings_;
    std::int32_t framebufferWidth_ = 1280;
    std::int32_t framebufferHeight_ = 720;
    std::map<std::int64_t, Press> presses_;
    bool steeringPointerHeld_ = false;
    std::int64_t steeringPointer_ = 0;
    std::set<WindowKey> heldKeys_;
    std::map<std::int32_t, Vector2> sticks_; // raw left stick per gamepad
    Joystick* lastJoystick_ = nullptr;
    Vector2 lastWritten_;
    bool wroteSteering_ = false;
};

} // namespace dino
