#pragma once
// The window layer: a window with a graphics context, a queue of input events, and the few
// desktop services a game needs (clipboard, opening a web page). This is our own small
// interface; the desktop implementation lives in platform/backend/sdl/, and a browser or phone
// layer can stand beside it. Game code never sees it: the application feeds the events to the
// input router (platform/InputRouter.h) and hands the window to a graphics backend.
// Frame-thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace dino {

/// Keys the window layer reports. Letters and digits map to the keyboard service's keys; the
/// rest are what the window itself and text fields need.
enum class WindowKey : std::int32_t {
    Unknown = 0,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Space,
    Escape,
    Enter,
    Tab,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    F11,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
};

/// Gamepad buttons by position (south is A on one layout, Cross on another).
enum class GamepadButton : std::int32_t {
    South,
    East,
    West,
    North,
    Start,
    Back,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight
};
enum class GamepadAxis : std::int32_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

struct InputEvent {
    enum class Kind : std::int32_t {
        KeyDown,           // key, repeat, modifiers
        KeyUp,             // key
        Text,              // text (UTF-8)
        PointerDown,       // pointer, position
        PointerMove,       // pointer, position
        PointerUp,         // pointer, position
        PointerCancel,     // pointer (the system took the touch away)
        GamepadAdded,      // gamepad
        GamepadRemoved,    // gamepad
        GamepadButtonDown, // gamepad, button
        GamepadButtonUp,   // gamepad, button
        GamepadAxisMoved,  // gamepad, axis, value
        Resized,           // size (window units), framebufferSize (pixels)
        FocusGained,
        FocusLost,
        CloseRequested,
    };
    Kind kind = Kind::KeyDown;
    WindowKey key = WindowKey::Unknown;
    bool repeat = false;
    bool shift = false, control = false, alt = false;
    std::string text;
    /// Pointer id: 0 is the mouse; touches get ids from 1 up, unique while the finger is down.
    std::int64_t pointer = 0;
    /// Pixels of the framebuffer from the bottom-left corner (the screen convention of the touch
    /// input), already scaled for HiDPI.
    Vector2 position;
    std::int32_t gamepad = 0;
    GamepadButton button = GamepadButton::South;
    GamepadAxis axis = GamepadAxis::LeftX;
    float value = 0.0f;                 // axis value, -1..1 (triggers 0..1); up on a stick is positive
    std::int32_t width = 0, height = 0; // Resized: window units
    std::int32_t framebufferWidth = 0, framebufferHeight = 0; // Resized: pixels
};

struct WindowSettings {
    std::string title = "Dino Grove";
    std::int32_t width = 1280; // window units
    std::int32_t height = 720;
    std::int32_t x = -1, y = -1; // -1: let the system place it
    bool fullscreen = false;
    bool vsync = true;
    std::int32_t msaaSamples = 0; // of the default framebuffer (the renderer may use its own)
    bool hidden = false;          // tests: a window that is never shown
};

class Window {
public:
    virtual ~Window() = default;

    /// Moves every pending event into `out` (appended) without waiting.
    virtual void PollEvents(std::vector<InputEvent>& out) = 0;
    /// Shows the frame drawn into the context.
    virtual void Present() = 0;

    virtual std::int32_t width() const = 0; // window units
    virtual std::int32_t height() const = 0;
    virtual std::int32_t framebufferWidth() const = 0; // pixels
    virtual std::int32_t framebufferHeight() const = 0;
    virtual bool fullscreen() const = 0;
    virtual bool focused() const = 0;
    /// Position of the window's corner on the desktop (for remembering it).
    virtual void GetPosition(std::int32_t& x, std::int32_t& y) const = 0;
    /// "OpenGL ES 3.0 Mesa ..." or similar, for the log.
    virtual std::string contextDescription() const = 0;
    /// Whether the context is an ES context (shaders then need no version translation).
    virtual bool isEsContext() const = 0;

    virtual void SetFullscreen(bool fullscreen) = 0;
    /// Returns whether the context honours it.
    virtual bool SetVsync(bool vsync) = 0;
    /// Starts or stops text-input events (an on-screen keyboard on phones).
    virtual void SetTextInput(bool on) = 0;
    virtual std::string ClipboardText() const = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    /// Opens a validated address (see IsOpenableUrl) in the system's browser, never through a
    /// shell. False when it could not.
    virtual bool OpenUrl(const std::string& url) = 0;
};

/// Opens the desktop window with an ES 3.0 context (or a GL 3.3 core context when no ES context
/// is available). Null with `error` set when there is no display or no such context; the error is
/// one line a player can act on.
std::unique_ptr<Window> OpenDesktopWindow(const WindowSettings& settings, std::string& error);

/// Calls `frame` until it returns false: the native loop of the desktop. A browser layer would
/// hand `frame` to the browser's animation callback instead.
void RunNativeLoop(const std::function<bool()>& frame);

} // namespace dino
