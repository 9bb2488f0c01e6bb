#pragma once
// The on-screen joystick of the touch-input layer: a two-axis value that the player's finger (or
// the arrow keys, a gamepad stick, a bot) sets and game code reads. State only: an input backend
// turns pointer positions into SetInput calls and a renderer draws the handle at handleOffset().
// Frame-thread only.

#include "platform/Component.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"

namespace dino {

/// Scene data sets the dead zone and the handle range. The value is the input cut to the unit
/// circle, and zero while the input lies inside the dead zone; it is not rescaled past the dead
/// zone, so the value is exactly where the handle points. A joystick that stops being active and
/// enabled lets go: a hidden stick cannot be held.
class Joystick : public Component {
public:
    static void Describe(ComponentTypeBuilder<Joystick>& type);

    Joystick() = default;
    /// Copies the settings; the copy starts at rest.
    Joystick(const Joystick& other);

    // --- Queries -------------------------------------------------------------------------------

    /// Scaled value along x, right positive: -1..1, 0 at rest.
    float Horizontal() const { return value_.x; }
    /// Scaled value along y, up positive: -1..1, 0 at rest.
    float Vertical() const { return value_.y; }
    /// Both axes; its length is at most 1.
    Vector2 Direction() const { return value_; }
    /// Inputs no longer than this (0..1, default 0) count as rest.
    float deadZone() const { return deadZone_; }
    /// How far the handle is drawn from the centre at full deflection, in background radii (default 1).
    float handleRange() const { return handleRange_; }
    /// Where the handle is drawn, in background radii from the centre; follows the input also
    /// inside the dead zone.
    Vector2 handleOffset() const { return {input_.x * handleRange_, input_.y * handleRange_}; }

    // --- Commands ------------------------------------------------------------------------------

    /// Sets the deflection: the pointer's offset from the joystick's centre in background radii,
    /// or a direction of length up to 1 from keys or a bot. Longer inputs are cut to length 1;
    /// an input that is not finite lets go.
    void SetInput(Vector2 input);
    /// Lets go: the value returns to (0, 0).
    void Release() { SetInput({}); }
    /// Clamped to 0..1; the value is worked out again from the current input.
    void SetDeadZone(float deadZone);
    /// Clamped to 0 or more.
    void SetHandleRange(float handleRange);

protected:
    void OnActivationChanged(bool activeAndEnabled) override;

private:
    void Update();

    Vector2 input_;
    Vector2 value_;
    float deadZone_ = 0.0f;
    float handleRange_ = 1.0f;
};

/// Adds "Joystick" to the registry.
void RegisterInputComponents(ComponentRegistry& registry);

} // namespace dino
