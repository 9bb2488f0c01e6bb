// SDL's events as our InputEvents. Positions become framebuffer pixels from the bottom-left
// corner; touches get pointer ids of their own; the mouse events SDL makes up from touches (and
// the touches it makes up from the mouse) are dropped, so one finger is never two pointers.
#include <cmath>

#include "platform/Log.h"
#include "platform/backend/sdl/SdlWindow.h"

namespace dino::sdl {
namespace {

// Sets only the kind; the other fields keep InputEvent's defaults, so callers fill in just what
// their kind needs.
InputEvent Of(InputEvent::Kind kind) {
    InputEvent event;
    event.kind = kind;
    return event;
}

} // namespace

// Window units and framebuffer pixels differ on high-density screens, so both sizes are read
// afresh and their ratio scales the point. With an 800x600 window on a 1600x1200 framebuffer,
// (100, 50) becomes (200, 1200 - 100) = (200, 1100). A window size of zero falls back to a scale
// of 1 rather than dividing by zero.
Vector2 SdlWindow::FromWindowUnits(std::int32_t x, std::int32_t y) const {
    int w = 0, h = 0, fw = 0, fh = 0;
    SDL_GetWindowSize(parts_.window, &w, &h);
    SDL_GL_GetDrawableSize(parts_.window, &fw, &fh);
    const float sx = w > 0 ? static_cast<float>(fw) / static_cast<float>(w) : 1.0f;
    const float sy = h > 0 ? static_cast<float>(fh) / static_cast<float>(h) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(fh) - static_cast<float>(y) * sy};
}

// Sizes come from the window's accessors at the time of the call, not from the SDL event, so
// minimising and restoring can share it.
InputEvent SdlWindow::Resized() const {
    InputEvent event = Of(InputEvent::Kind::Resized);
    event.width = width();
    event.height = height();
    event.framebufferWidth = framebufferWidth();
    event.framebufferHeight = framebufferHeight();
    return event;
}

// Appends to `out` without clearing it. One SDL event yields at most one InputEvent, and types
// without a case yield nothing.
void SdlWindow::Translate(const SDL_Event& event, std::vector<InputEvent>& out) {
    switch (event.type) {
    case SDL_QUIT:
        out.push_back(Of(InputEvent::Kind::CloseRequested));
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window, out);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        InputEvent key = Of(event.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp);
        key.key = KeyOf(event.key.keysym.sym);
        key.repeat = event.key.repeat != 0;
        key.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
        key.control = (event.key.keysym.mod & KMOD_CTRL) != 0;
        key.alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        // Keys that KeyOf does not know are dropped here; any text they type still arrives through
        // SDL_TEXTINPUT.
        if (key.key != WindowKey::Unknown) {
            out.push_back(key);
        }
        break;
    }
    case SDL_TEXTINPUT: {
        InputEvent text = Of(InputEvent::Kind::Text);
        text.text = event.text.text;
        out.push_back(text);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        TranslateMouse(event, out);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        TranslateFinger(event.tfinger, out);
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        TranslateController(event, out);
        break;
    default:
        break;
    }
}

void SdlWindow::TranslateWindowEvent(const SDL_WindowEvent& event, std::vector<InputEvent>& out) {
    switch (event.event) {
    // SDL sends this for every size change, whether from the user or from code.
    // SDL_WINDOWEVENT_RESIZED, which accompanies it for outside changes, is left to the default
    // case, so one change is not reported twice.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.push_back(Resized());
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // Set before Resized() runs, so whatever that reads already sees the new state; the
        // restore branch keeps the same order.
        minimised_ = true;
        out.push_back(Resized());
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
        // Restored and maximised always report a size; shown does so only when it ends a minimised
        // state.
        if (minimised_ || event.event != SDL_WINDOWEVENT_SHOWN) {
            minimised_ = false;
            out.push_back(Resized());
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        focused_ = true;
        out.push_back(Of(InputEvent::Kind::FocusGained));
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        focused_ = false;
        out.push_back(Of(InputEvent::Kind::FocusLost));
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // When the last window closes, SDL by default sends SDL_QUIT as well, so CloseRequested
        // can arrive twice for one click.
        out.push_back(Of(InputEvent::Kind::CloseRequested));
        break;
    default:
        break;
    }
}

// Mouse events leave the pointer id at its default. Moves are reported whether or not a button is
// held, while presses and releases count for the left button only.
void SdlWindow::TranslateMouse(const SDL_Event& event, std::vector<InputEvent>& out) {
    if (event.type == SDL_MOUSEMOTION) {
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            return;
        }
        InputEvent move = Of(InputEvent::Kind::PointerMove);
        move.position = FromWindowUnits(event.motion.x, event.motion.y);
        out.push_back(move);
        return;
    }
    if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
        return;
    }
    InputEvent press =
        Of(event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp);
    press.position = FromWindowUnits(event.button.x, event.button.y);
    out.push_back(press);
}

void SdlWindow::TranslateFinger(const SDL_TouchFingerEvent& event, std::vector<InputEvent>& out) {
    if (event.touchId == SDL_MOUSE_TOUCHID || !std::isfinite(event.x) || !std::isfinite(event.y)) {
        return;
    }
    // Finger ids are only meaningful within one touch device, so the device id is part of the key.
    const auto key = std::make_pair(event.touchId, event.fingerId);
    auto it = touches_.find(key);
    // A repeated down for a finger already tracked keeps its pointer id instead of taking a new
    // one.
    if (event.type == SDL_FINGERDOWN && it == touches_.end()) {
        it = touches_.emplace(key, nextTouchPointer_++).first;
    }
    if (it == touches_.end()) {
        return; // a finger that went down before the window saw it
    }
    int fw = 0, fh = 0;
    SDL_GL_GetDrawableSize(parts_.window, &fw, &fh);
    InputEvent touch = Of(event.type == SDL_FINGERDOWN ? InputEvent::Kind::PointerDown
                          : event.type == SDL_FINGERUP ? InputEvent::Kind::PointerUp
                                                       : InputEvent::Kind::PointerMove);
    touch.pointer = it->second;
    // SDL gives finger positions as fractions of the window from the top-left, so they scale
    // straight to pixels without FromWindowUnits. On a 1600x1200 framebuffer, (0.25, 0.25) becomes
    // (400, 0.75 * 1200) = (400, 900).
    touch.position = {event.x * static_cast<float>(fw), (1.0f - event.y) * static_cast<float>(fh)};
    out.push_back(touch);
    // Erased only after the id has been copied into the event. The same finger touching again gets
    // a fresh pointer id.
    if (event.type == SDL_FINGERUP) {
        touches_.erase(it);
    }
}

void SdlWindow::TranslateController(const SDL_Event& event, std::vector<InputEvent>& out) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // For the added event `which` is a device index, but in the other controller events it is
        // an instance id. The id is therefore taken from the opened joystick, so later events find
        // the same map entry.
        SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
        if (controller == nullptr) {
            Log::Info(std::string("gamepad: cannot open: ") + SDL_GetError());
            return;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        // SDL counts opens per controller, so the close below undoes only this extra open and the
        // stored handle stays valid.
        if (!controllers_.emplace(id, controller).second) {
            SDL_GameControllerClose(controller); // told twice about one pad
            return;
        }
        const char* name = SDL_GameControllerName(controller);
        Log::Info(std::string("gamepad connected: ") + (name != nullptr ? name : "unnamed"));
        InputEvent added = Of(InputEvent::Kind::GamepadAdded);
        added.gamepad = id;
        out.push_back(added);
        return;
    }
    if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        const auto it = controllers_.find(event.cdevice.which);
        if (it != controllers_.end()) {
            SDL_GameControllerClose(it->second);
            controllers_.erase(it);
            Log::Info("gamepad disconnected");
        }
        // Sent even when the pad was not in controllers_, so a receiver can see a removal with no
        // matching addition.
        InputEvent removed = Of(InputEvent::Kind::GamepadRemoved);
        removed.gamepad = event.cdevice.which;
        out.push_back(removed);
        return;
    }
    if (event.type == SDL_CONTROLLERAXISMOTION) {
        InputEvent axis = Of(InputEvent::Kind::GamepadAxisMoved);
        axis.gamepad = event.caxis.which;
        // AxisOf fills axis.axis, which AxisValue then needs, so it must run first; an axis it
        // rejects sends nothing.
        if (AxisOf(event.caxis.axis, axis.axis)) {
            axis.value = AxisValue(axis.axis, event.caxis.value);
            out.push_back(axis);
        }
        return;
    }
    // Translate passes only five controller types here and the other three have returned by now,
    // so this is a button going down or up.
    InputEvent button = Of(event.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Kind::GamepadButtonDown
                                                                  : InputEvent::Kind::GamepadButtonUp);
    button.gamepad = event.cbutton.which;
    if (ButtonOf(event.cbutton.button, button.button)) {
        out.push_back(button);
    }
}

} // namespace dino::sdl
