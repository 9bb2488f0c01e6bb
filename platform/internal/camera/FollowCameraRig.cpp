/*
 * Moves its own transform toward a followed target plus an offset and then turns it to a second
 * target, once per OnAfterFrame. Each target is kept as a pointer together with an object handle,
 * and the handle is resolved before use so that a destroyed target is dropped instead of read. The
 * setters keep both in step, while OnCreate makes the handles for pointers that were filled in
 * directly. Lens values are held here but not used by the movement.
 */
#include "platform/camera/FollowCameraRig.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/Scene.h"
#include "platform/Transform.h"

namespace dino {
namespace {

constexpr float kMinFieldOfView = 1.0f;
constexpr float kMaxFieldOfView = 179.0f;

bool IsFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string CheckLoadedRig(Component& component, const AssetContext&) {
    auto& rig = static_cast<FollowCameraRig&>(component);
    // Checked before the setters below, which ignore non-finite values and would leave them in
    // place.
    if (!IsFinite(rig.followOffset()) || !std::isfinite(rig.damping()) || !std::isfinite(rig.fieldOfView())) {
        return "FollowCameraRig: followOffset, damping and fieldOfView must be finite numbers";
    }
    // Written as a negated condition so that NaN is refused too, since every comparison with NaN
    // is false.
    if (!(rig.nearClipPlane() > 0.0f && rig.nearClipPlane() < rig.farClipPlane() &&
          std::isfinite(rig.farClipPlane()))) {
        return fmt::format("FollowCameraRig: clip planes {} to {} must satisfy 0 < near < far", rig.nearClipPlane(),
                           rig.farClipPlane());
    }
    // Out-of-range values are brought into line quietly, as any later set would be.
    rig.SetDamping(rig.damping());
    rig.SetFieldOfView(rig.fieldOfView());
    return {};
}

} // namespace

void FollowCameraRig::Describe(ComponentTypeBuilder<FollowCameraRig>& type) {
    type.Name("FollowCameraRig")
        .Field("follow", &FollowCameraRig::follow_)
        .Field("lookAt", &FollowCameraRig::lookAt_)
        .Field("followOffset", &FollowCameraRig::followOffset_)
        .Field("damping", &FollowCameraRig::damping_)
        .Field("fieldOfView", &FollowCameraRig::fieldOfView_)
        .Field("nearClipPlane", &FollowCameraRig::nearClipPlane_)
        .Field("farClipPlane", &FollowCameraRig::farClipPlane_)
        .AfterLoad(&CheckLoadedRig);
}

// The handles are not copied; OnCreate makes them anew from the copied pointers.
FollowCameraRig::FollowCameraRig(const FollowCameraRig& other)
    : Behaviour(other), follow_(other.follow_), lookAt_(other.lookAt_), followOffset_(other.followOffset_),
      damping_(other.damping_), fieldOfView_(other.fieldOfView_), nearClipPlane_(other.nearClipPlane_),
      farClipPlane_(other.farClipPlane_) {}

void FollowCameraRig::SetFollow(Transform* target) {
    follow_ = target;
    // Must change together with the pointer, because Live trusts the handle to tell which object
    // is meant.
    followHandle_ = HandleOf(target);
}

void FollowCameraRig::SetLookAt(Transform* target) {
    lookAt_ = target;
    lookAtHandle_ = HandleOf(target);
}

void FollowCameraRig::SetFollowOffset(const Vector3& offset) {
    if (IsFinite(offset)) {
        followOffset_ = offset;
    }
}

void FollowCameraRig::SetDamping(float seconds) {
    if (std::isfinite(seconds)) {
        // Zero or less turns smoothing off, and OnAfterFrame then goes straight to the wanted
        // position.
        damping_ = seconds > 0.0f ? seconds : 0.0f;
    }
}

void FollowCameraRig::SetFieldOfView(float degrees) {
    if (std::isfinite(degrees)) {
        fieldOfView_ = Clamp(degrees, kMinFieldOfView, kMaxFieldOfView);
    }
}

void FollowCameraRig::SetClipPlanes(float nearPlane, float farPlane) {
    // The two planes are taken or refused as a pair, so a bad value cannot leave near beyond far.
    // A NaN near plane fails the comparisons.
    if (std::isfinite(farPlane) && nearPlane > 0.0f && nearPlane < farPlane) {
        nearClipPlane_ = nearPlane;
        farClipPlane_ = farPlane;
    }
}

void FollowCameraRig::OnCreate() {
    // Scene data and template copies set the pointers directly; name them by handle from here on.
    followHandle_ = HandleOf(follow_);
    lookAtHandle_ = HandleOf(lookAt_);
}

void FollowCameraRig::OnAfterFrame() {
    Transform& self = transform();
    if (const Transform* target = Live(follow_, followHandle_)) {
        const Vector3 wanted = target->position() + followOffset_;
        const float deltaTime = scene().time().deltaTime();
        // The share of the remaining distance covered in this frame: with damping 0.5 and a step
        // of 0.1 s it is 1 - exp(-0.2), about 18 percent. For a target at rest, two half steps
        // cover as much as one whole step, so the frame rate does not change the pace. Zero
        // damping is split off to avoid dividing by zero.
        const float closed = damping_ > 0.0f ? 1.0f - std::exp(-deltaTime / damping_) : 1.0f;
        self.SetPosition(LerpUnclamped(self.position(), wanted, closed));
    }
    // Comes after the move, so that the direction is taken from the new position.
    if (const Transform* target = Live(lookAt_, lookAtHandle_)) {
        // The limit is a squared length, equal to a distance of 1e-6. Closer than that there is no
        // usable direction, and the old rotation stays.
        if ((target->position() - self.position()).LengthSquared() > 1e-12f) {
            self.LookAt(target->position());
        }
    }
}

// Returns the transform reached through the handle and does not read through the stored pointer,
// which may dangle. The pointer is taken by reference so that it can be cleared once the object is
// gone, which spares later frames the lookup.
Transform* FollowCameraRig::Live(Transform*& pointer, ObjectHandle handle) const {
    if (pointer == nullptr) {
        return nullptr;
    }
    SceneObject* object = scene().Resolve(handle);
    if (object == nullptr) {
        pointer = nullptr;
        return nullptr;
    }
    return &object->transform();
}

ObjectHandle FollowCameraRig::HandleOf(const Transform* target) {
    // Reads the target's object, so a target that is not null must still be alive here. Null gives
    // a default handle.
    return target != nullptr ? target->object().handle() : ObjectHandle{};
}

void RegisterCameraComponents(ComponentRegistry& registry) {
    registry.Add<FollowCameraRig>();
}

} // namespace dino
