/*
 * Turns window, pointer and gamepad events into joystick input, finger taps, key presses and
 * action hooks. Handle updates the held state for one event and then calls ApplyJoystick, which
 * works out the steering afresh from that state. A steering pointer takes precedence over movement
 * keys, and keys over gamepad sticks. Pointer distances are measured against the shorter
 * framebuffer side, so drags and taps scale with the window.
 */
#include "platform/InputRouter.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/Keyboard.h"
#include "platform/Scene.h"
#include "platform/touch/FingerTaps.h"
#include "platform/touch/Joystick.h"

namespace dino {
namespace {

float Length(Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The keyboard service's key for a window key; none for keys the service does not cover.
std::optional<Key> ServiceKey(WindowKey key) {
    const auto index = static_cast<std::int32_t>(key);
    // The offset arithmetic needs the letters to be consecutive in both enums, and likewise the
    // digits below: C, two past A, becomes Key::A plus 2.
    if (key >= WindowKey::A && key <= WindowKey::Z) {
        return static_cast<Key>(static_cast<std::int32_t>(Key::A) + index - static_cast<std::int32_t>(WindowKey::A));
    }
    if (key >= WindowKey::Digit0 && key <= WindowKey::Digit9) {
        return static_cast<Key>(static_cast<std::int32_t>(Key::Digit0) + index -
                                static_cast<std::int32_t>(WindowKey::Digit0));
    }
    switch (key) {
    case WindowKey::Space:
        return Key::Space;
    case WindowKey::Escape:
        return Key::Escape;
    case WindowKey::Left:
        return Key::LeftArrow;
    case WindowKey::Right:
        return Key::RightArrow;
    case WindowKey::Up:
        return Key::UpArrow;
    case WindowKey::Down:
        return Key::DownArrow;
    default:
        return std::nullopt;
    }
}

// Where a movement key pushes the joystick; (0, 0) for every other key.
Vector2 KeyPush(WindowKey key) {
    switch (key) {
    case WindowKey::W:
    case WindowKey::Up:
        return {0.0f, 1.0f};
    case WindowKey::S:
    case WindowKey::Down:
        return {0.0f, -1.0f};
    case WindowKey::A:
    case WindowKey::Left:
        return {-1.0f, 0.0f};
    case WindowKey::D:
    case WindowKey::Right:
        return {1.0f, 0.0f};
    default:
        return {0.0f, 0.0f};
    }
}

} // namespace

InputRouter::InputRouter(Scene& scene, InputHooks hooks, InputRouterSettings settings)
    : scene_(scene), hooks_(std::move(hooks)), settings_(settings) {}

// --- Queries ---------------------------------------------------------------------------------------

Vector2 InputRouter::joystickInput() const {
    if (steeringPointerHeld_) {
        const Press& press = presses_.at(steeringPointer_);
        // With a joystickRadius of 0.1 and a shorter side of 1000 the radius is 100, so a drag of
        // 50 to the right gives (0.5, 0). Longer drags exceed length 1 here and are shortened by
        // Joystick::SetInput. The floor of 1 prevents a division by zero.
        const float radius = std::max(settings_.joystickRadius * ShorterSide(), 1.0f);
        return {(press.now.x - press.start.x) / radius, (press.now.y - press.start.y) / radius};
    }
    const Vector2 keys = KeyDirection();
    if (keys.x != 0.0f || keys.y != 0.0f) {
        return keys;
    }
    return GamepadDirection();
}

bool InputRouter::steering() const {
    // A held pointer counts as steering even before it has moved, so keys and sticks stay
    // overruled and the joystick gets a zero input.
    if (steeringPointerHeld_) {
        return true;
    }
    const Vector2 keys = KeyDirection();
    const Vector2 stick = GamepadDirection();
    return keys.x != 0.0f || keys.y != 0.0f || stick.x != 0.0f || stick.y != 0.0f;
}

Vector2 InputRouter::KeyDirection() const {
    Vector2 sum;
    // A key reachable twice (W and Up) counts once, so holding both is no faster.
    for (const Vector2 push : {Vector2{0.0f, 1.0f}, Vector2{0.0f, -1.0f}, Vector2{-1.0f, 0.0f}, Vector2{1.0f, 0.0f}}) {
        const bool held =
            std::any_of(heldKeys_.begin(), heldKeys_.end(), [&](WindowKey k) { return KeyPush(k) == push; });
        if (held) {
            sum = {sum.x + push.x, sum.y + push.y};
        }
    }
    // Opposite keys cancel out to zero. W with D sums to (1, 1) and is scaled to about (0.71,
    // 0.71), so a diagonal is no faster than a straight line.
    const float length = Length(sum);
    return length > 0.0f ? Vector2{sum.x / length, sum.y / length} : Vector2{};
}

Vector2 InputRouter::GamepadDirection() const {
    Vector2 best;
    float bestLength = 0.0f;
    for (const auto& [pad, raw] : sticks_) {
        const float length = std::min(Length(raw), 1.0f);
        // Among several pads the stick pushed furthest wins. A dead zone of 1 rejects every stick
        // here, so the division below never meets a zero divisor.
        if (length <= settings_.gamepadDeadZone || length <= bestLength) {
            continue;
        }
        bestLength = length;
        // Rescaling makes the output start from 0 at the edge of the dead zone instead of jumping:
        // with a dead zone of 0.2, a length of 0.6 becomes 0.4 / 0.8 = 0.5.
        const float scaled = (length - settings_.gamepadDeadZone) / (1.0f - settings_.gamepadDeadZone);
        const float rawLength = Length(raw);
        best = {raw.x / rawLength * scaled, raw.y / rawLength * scaled};
    }
    return best;
}

float InputRouter::ShorterSide() const {
    // Never below 1, so it is usable as a scale before any size is known.
    return static_cast<float>(std::max(std::min(framebufferWidth_, framebufferHeight_), 1));
}

int InputRouter::FreeFingerIndex() const {
    // Takes the lowest index not in use, so numbers are reused after a lift: with fingers 0 and 2
    // down, the next is 1.
    int index = 0;
    while (std::any_of(presses_.begin(), presses_.end(), [&](const auto& p) { return p.second.finger == index; })) {
        ++index;
    }
    return index;
}

// --- Commands --------------------------------------------------------------------------------------

std::optional<Vector2> InputRouter::steeringOrigin() const {
    if (!steeringPointerHeld_) {
        return std::nullopt;
    }
    const auto it = presses_.find(steeringPointer_);
    return it == presses_.end() ? std::nullopt : std::optional<Vector2>(it->second.start);
}

void InputRouter::SetFramebufferSize(std::int32_t width, std::int32_t height) {
    // A minimised window reports zero; keep the last real size so held drags keep their scale.
    if (width > 0 && height > 0) {
        framebufferWidth_ = width;
        framebufferHeight_ = height;
    }
}

void InputRouter::Handle(const InputEvent& event) {
    using Kind = InputEvent::Kind;
    switch (event.kind) {
    case Kind::KeyDown:
        HandleKey(event, true);
        break;
    case Kind::KeyUp:
        HandleKey(event, false);
        break;
    case Kind::PointerDown:
        HandlePointerDown(event);
        break;
    case Kind::PointerMove:
        HandlePointerMove(event);
        break;
    case Kind::PointerUp:
        HandlePointerUp(event, false);
        break;
    case Kind::PointerCancel:
        HandlePointerUp(event, true);
        break;
    case Kind::GamepadAxisMoved:
        HandleGamepadAxis(event);
        break;
    case Kind::GamepadButtonDown:
        HandleGamepadButton(event);
        break;
    case Kind::GamepadRemoved:
        sticks_.erase(event.gamepad);
        break;
    case Kind::Resized:
        SetFramebufferSize(event.framebufferWidth, event.framebufferHeight);
        break;
    case Kind::FocusLost:
        ReleaseAll();
        break;
    default:
        break;
    }
    // Runs after every event, including ones that only clear state, so a lost focus or a removed
    // pad also lets go of the joystick.
    ApplyJoystick();
}

void InputRouter::HandleKey(const InputEvent& event, bool down) {
    if (!down) {
        heldKeys_.erase(event.key);
        return;
    }
    // Only movement keys are kept as held. This comes before the repeat check, so a key still down
    // after ReleaseAll steers again with its next repeat.
    if (KeyPush(event.key) != Vector2{}) {
        heldKeys_.insert(event.key);
    }
    if (event.repeat) {
        return; // a held key is one press
    }
    if (const std::optional<Key> key = ServiceKey(event.key)) {
        if (Keyboard* keyboard = Keyboard::Of(scene_)) {
            keyboard->Press(*key);
        }
    }
    if (event.key == WindowKey::Space && hooks_.attack) {
        hooks_.attack();
    } else if (event.key == WindowKey::Escape && hooks_.endRun) {
        hooks_.endRun();
    }
}

void InputRouter::HandlePointerDown(const InputEvent& event) {
    // A second down for a pointer that is already pressed is ignored, so the original start point
    // stands.
    if (!Finite(event.position) || presses_.contains(event.pointer)) {
        return;
    }
    Press press;
    press.start = event.position;
    press.now = event.position;
    press.finger = event.pointer == 0 ? 0 : FreeFingerIndex();
    // Decided once at the press; sliding on or off the UI later does not change it.
    press.overUi = hooks_.isOverUi && hooks_.isOverUi(event.position);
    presses_.emplace(event.pointer, press);
    // Only the first pointer steers; the others are taps (a second finger never steals it).
    if (!steeringPointerHeld_ && !press.overUi) {
        steeringPointerHeld_ = true;
        steeringPointer_ = event.pointer;
    }
}

void InputRouter::HandlePointerMove(const InputEvent& event) {
    const auto it = presses_.find(event.pointer);
    if (it == presses_.end() || !Finite(event.position)) {
        return; // a mouse moving with no button down, or a bad position
    }
    Press& press = it->second;
    press.now = event.position;
    // Keeps the furthest distance reached, so a finger that wanders off and comes back does not
    // end as a tap.
    press.travel = std::max(press.travel, Length({press.now.x - press.start.x, press.now.y - press.start.y}));
}

void InputRouter::HandlePointerUp(const InputEvent& event, bool cancelled) {
    const auto it = presses_.find(event.pointer);
    if (it == presses_.end()) {
        return;
    }
    // The release may carry a position no move event reported, so it has to count towards the
    // travel before the tap test.
    if (!cancelled && Finite(event.position)) {
        HandlePointerMove(event);
    }
    // Copied because erasing invalidates the iterator, and erased first so that tap listeners
    // already find the pointer up.
    const Press press = it->second;
    presses_.erase(it);
    if (steeringPointerHeld_ && steeringPointer_ == event.pointer) {
        // Another finger still down does not take over the steering; that needs a new press.
        steeringPointerHeld_ = false;
    }
    // With a tapSlop of 0.02 and a shorter side of 1000, a press that strayed by more than 20 is a
    // drag and sends no tap.
    if (cancelled || press.travel > settings_.tapSlop * ShorterSide()) {
        return;
    }
    if (FingerTaps* taps = FingerTaps::Of(scene_)) {
        taps->Tap({press.finger, press.start, press.overUi});
    }
}

void InputRouter::HandleGamepadAxis(const InputEvent& event) {
    if (!std::isfinite(event.value)) {
        return;
    }
    // Each event carries one axis, and the other keeps its last value. The dead zone is left to
    // GamepadDirection, which needs both.
    const float value = std::clamp(event.value, -1.0f, 1.0f);
    if (event.axis == GamepadAxis::LeftX) {
        sticks_[event.gamepad].x = value;
    } else if (event.axis == GamepadAxis::LeftY) {
        sticks_[event.gamepad].y = value;
    }
}

void InputRouter::HandleGamepadButton(const InputEvent& event) {
    if (event.button == GamepadButton::South && hooks_.attack) {
        hooks_.attack();
    } else if (event.button == GamepadButton::Start && hooks_.endRun) {
        hooks_.endRun();
    }
}

void InputRouter::ApplyJoystick() {
    Joystick* joystick = hooks_.joystick ? hooks_.joystick() : nullptr;
    if (joystick == nullptr) {
        lastJoystick_ = nullptr;
        return;
    }
    // The hook may hand over a different joystick at any time, and a new one must be written to
    // even if the input has not changed.
    const bool fresh = joystick != lastJoystick_;
    lastJoystick_ = joystick;
    if (steering()) {
        const Vector2 input = joystickInput();
        if (fresh || !wroteSteering_ || input != lastWritten_) {
            joystick->SetInput(input);
        }
        lastWritten_ = input;
        wroteSteering_ = true;
    } else if (wroteSteering_) {
        joystick->Release();
        wroteSteering_ = false;
        lastWritten_ = {};
    }
}

void InputRouter::ReleaseAll() {
    // Dropping the presses here sends no taps, unlike a normal pointer up.
    heldKeys_.clear();
    presses_.clear();
    steeringPointerHeld_ = false;
    sticks_.clear();
}

} // namespace dino
