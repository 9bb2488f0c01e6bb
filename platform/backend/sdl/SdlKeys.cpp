// SDL's key codes, controller buttons and axes in our own words. Keys are mapped by the symbol on
// the key (its key code), so the letter a player sees is the letter the game gets.
#include <algorithm>

#include "platform/backend/sdl/SdlWindow.h"

namespace dino::sdl {

// Letters and digits are mapped by arithmetic, the other keys through the switch. A key that
// nothing here matches becomes Unknown, so a caller always gets a value.
WindowKey KeyOf(SDL_Keycode key) {
    // SDL gives a to z consecutive codes, so the distance from SDLK_a is also the distance from
    // WindowKey::A. SDLK_d lies 3 past SDLK_a and yields the value 3 past A. WindowKey must
    // therefore keep A to Z consecutive and in alphabetical order.
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<WindowKey>(static_cast<std::int32_t>(WindowKey::A) + (key - SDLK_a));
    }
    // The same arithmetic, so Digit0 to Digit9 must stay consecutive too. Keypad digits have SDL
    // codes of their own outside this range and end up as Unknown.
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<WindowKey>(static_cast<std::int32_t>(WindowKey::Digit0) + (key - SDLK_0));
    }
    switch (key) {
    case SDLK_SPACE:
        return WindowKey::Space;
    case SDLK_ESCAPE:
        return WindowKey::Escape;
    // The main Return key and the keypad's Enter become one key, so the game cannot tell them
    // apart.
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return WindowKey::Enter;
    case SDLK_TAB:
        return WindowKey::Tab;
    case SDLK_BACKSPACE:
        return WindowKey::Backspace;
    case SDLK_DELETE:
        return WindowKey::Delete;
    case SDLK_LEFT:
        return WindowKey::Left;
    case SDLK_RIGHT:
        return WindowKey::Right;
    case SDLK_UP:
        return WindowKey::Up;
    case SDLK_DOWN:
        return WindowKey::Down;
    case SDLK_HOME:
        return WindowKey::Home;
    case SDLK_END:
        return WindowKey::End;
    case SDLK_F11:
        return WindowKey::F11;
    case SDLK_LSHIFT:
        return WindowKey::LeftShift;
    case SDLK_RSHIFT:
        return WindowKey::RightShift;
    case SDLK_LCTRL:
        return WindowKey::LeftControl;
    case SDLK_RCTRL:
        return WindowKey::RightControl;
    case SDLK_LALT:
        return WindowKey::LeftAlt;
    case SDLK_RALT:
        return WindowKey::RightAlt;
    default:
        return WindowKey::Unknown;
    }
}

// Writes `out` only when it returns true. On false the variable keeps what it held before, so
// callers must test the result first.
bool ButtonOf(std::uint8_t button, GamepadButton& out) {
    switch (button) {
    // SDL names the face buttons after the Xbox layout, where A is at the bottom, B right, X left
    // and Y at the top.
    case SDL_CONTROLLER_BUTTON_A:
        out = GamepadButton::South;
        return true;
    case SDL_CONTROLLER_BUTTON_B:
        out = GamepadButton::East;
        return true;
    case SDL_CONTROLLER_BUTTON_X:
        out = GamepadButton::West;
        return true;
    case SDL_CONTROLLER_BUTTON_Y:
        out = GamepadButton::North;
        return true;
    case SDL_CONTROLLER_BUTTON_START:
        out = GamepadButton::Start;
        return true;
    case SDL_CONTROLLER_BUTTON_BACK:
        out = GamepadButton::Back;
        return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        out = GamepadButton::LeftShoulder;
        return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        out = GamepadButton::RightShoulder;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        out = GamepadButton::DpadUp;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        out = GamepadButton::DpadDown;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        out = GamepadButton::DpadLeft;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        out = GamepadButton::DpadRight;
        return true;
    default:
        return false;
    }
}

// Follows the same contract as ButtonOf: `out` is untouched when the result is false.
bool AxisOf(std::uint8_t axis, GamepadAxis& out) {
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        out = GamepadAxis::LeftX;
        return true;
    case SDL_CONTROLLER_AXIS_LEFTY:
        out = GamepadAxis::LeftY;
        return true;
    case SDL_CONTROLLER_AXIS_RIGHTX:
        out = GamepadAxis::RightX;
        return true;
    case SDL_CONTROLLER_AXIS_RIGHTY:
        out = GamepadAxis::RightY;
        return true;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        out = GamepadAxis::LeftTrigger;
        return true;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        out = GamepadAxis::RightTrigger;
        return true;
    default:
        return false;
    }
}

float AxisValue(GamepadAxis axis, std::int16_t raw) {
    // The negative side of a 16-bit range is one step longer: -32768 / 32767 is just below -1, and
    // the clamp brings it back to exactly -1. A raw 32767 gives exactly 1.
    const float value = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    switch (axis) {
    case GamepadAxis::LeftY:
    case GamepadAxis::RightY:
        return -value; // SDL's sticks point down positive; ours up
    case GamepadAxis::LeftTrigger:
    case GamepadAxis::RightTrigger:
        // A trigger rests at 0 and has no negative side, so a negative reading counts as not
        // pressed.
        return std::max(value, 0.0f);
    default:
        return value;
    }
}

} // namespace dino::sdl
