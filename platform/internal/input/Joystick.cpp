/*
 * Holds a joystick's input and derives the value from it. SetInput limits the input to length 1,
 * and Update, which has to run after any change to the input or the dead zone, sets the value to
 * zero inside the dead zone. Deactivating the component releases the stick.
 */
#include "platform/touch/Joystick.h"

#include <cmath>

namespace dino {
namespace {

std::string CheckLoadedJoystick(Component& component, const AssetContext&) {
    auto& joystick = static_cast<Joystick&>(component);
    if (!std::isfinite(joystick.deadZone()) || !std::isfinite(joystick.handleRange())) {
        return "Joystick: deadZone and handleRange must be finite numbers";
    }
    // Out-of-range settings are brought into line quietly, as any later set would be.
    joystick.SetDeadZone(joystick.deadZone());
    // The setters ignore non-finite numbers, so those have to be refused above or they would stay
    // in place.
    joystick.SetHandleRange(joystick.handleRange());
    return {};
}

float Length(Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

} // namespace

void Joystick::Describe(ComponentTypeBuilder<Joystick>& type) {
    type.Name("Joystick")
        .Field("deadZone", &Joystick::deadZone_)
        .Field("handleRange", &Joystick::handleRange_)
        .AfterLoad(&CheckLoadedJoystick);
}

// Only the settings are copied; a copy does not take over the input being held.
Joystick::Joystick(const Joystick& other)
    : Component(other), deadZone_(other.deadZone_), handleRange_(other.handleRange_) {}

void Joystick::SetInput(Vector2 input) {
    if (!std::isfinite(input.x) || !std::isfinite(input.y)) {
        input = {};
    }
    const float length = Length(input);
    // Shortens without turning: (3, 4) becomes (0.6, 0.8).
    input_ = length > 1.0f ? Vector2{input.x / length, input.y / length} : input;
    Update();
}

void Joystick::SetDeadZone(float deadZone) {
    if (std::isfinite(deadZone)) {
        deadZone_ = Clamp01(deadZone);
        Update();
    }
}

void Joystick::SetHandleRange(float handleRange) {
    if (std::isfinite(handleRange)) {
        handleRange_ = handleRange > 0.0f ? handleRange : 0.0f;
    }
}

void Joystick::OnActivationChanged(bool activeAndEnabled) {
    if (!activeAndEnabled) {
        Release();
    }
}

void Joystick::Update() {
    // A zero input is rest even with no dead zone at all.
    const float length = Length(input_);
    // Past the dead zone the input goes through unscaled: with 0.2, a length of 0.3 stays 0.3.
    value_ = length > deadZone_ ? input_ : Vector2{};
}

void RegisterInputComponents(ComponentRegistry& registry) {
    registry.Add<Joystick>();
}

} // namespace dino
