#pragma once
// The follow camera rig of the camera package: the transform a view is taken from, and the lens
// settings a renderer needs. Game code may place the rig's transform itself (the player
// controller does); when the rig is given a follow target it moves itself toward that target in
// its after-frame step, and with a look-at target it turns to face it. Frame-thread only.

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"

namespace dino {

class Transform;

/// Without targets (the default) the rig never moves on its own. A removed target is dropped: the
/// rig stays where it was and follow() (or lookAt()) reads null from then on.
class FollowCameraRig : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<FollowCameraRig>& type);

    FollowCameraRig() = default;
    /// Copies the settings and the targets.
    FollowCameraRig(const FollowCameraRig& other);

    // --- Queries -------------------------------------------------------------------------------

    /// The transform the rig keeps up with, or null.
    Transform* follow() const { return follow_; }
    /// The transform the rig faces, or null.
    Transform* lookAt() const { return lookAt_; }
    /// Where the rig wants to be relative to the follow target, in world axes (the view keeps its
    /// direction however the target turns).
    const Vector3& followOffset() const { return followOffset_; }
    /// Seconds in which the rig closes about two thirds of the gap to where it wants to be (the
    /// gap shrinks by e^(-t/damping)); 0 snaps at once. Independent of the frame rate.
    float damping() const { return damping_; }
    /// Vertical field of view in degrees.
    float fieldOfView() const { return fieldOfView_; }
    /// Distances of the near and far clip planes, metres.
    float nearClipPlane() const { return nearClipPlane_; }
    float farClipPlane() const { return farClipPlane_; }

    // --- Commands ------------------------------------------------------------------------------

    /// Starts following `target` (null: stop following; the rig stays where it is).
    void SetFollow(Transform* target);
    /// Starts facing `target` (null: keep the current rotation).
    void SetLookAt(Transform* target);
    /// A non-finite offset is refused.
    void SetFollowOffset(const Vector3& offset);
    /// Clamped to 0 or more; a non-finite value is refused.
    void SetDamping(float seconds);
    /// Clamped to 1..179 degrees; a non-finite value is refused.
    void SetFieldOfView(float degrees);
    /// Refused unless 0 < nearPlane < farPlane, both finite.
    void SetClipPlanes(float nearPlane, float farPlane);

protected:
    void OnCreate() override;
    void OnAfterFrame() override;

private:
    /// The target behind `pointer` if it is still in the scene; otherwise clears the pointer.
    Transform* Live(Transform*& pointer, ObjectHandle handle) const;
    static ObjectHandle HandleOf(const Transform* target);

    Transform* follow_ = nullptr;
    Transform* lookAt_ = nullptr;
    ObjectHandle followHandle_;
    ObjectHandle lookAtHandle_;
    Vector3 followOffset_{0.0f, 5.0f, -8.0f};
    float damping_ = 0.2f;
    float fieldOfView_ = 60.0f;
    float nearClipPlane_ = 0.3f;
    float farClipPlane_ = 1000.0f;
};

/// Adds "FollowCameraRig" to the registry.
void RegisterCameraComponents(ComponentRegistry& registry);

} // namespace dino
