/*
 * Ties the collider and rigid body components to scene loading and to the PhysicsWorld. At load,
 * the Describe methods bind the fields and attach a check for each collider shape, which returns
 * an error text or an empty string. At run time a setter stores its value and marks the collider's
 * slot, and the world takes the change in at its next sync; switching a collider on or off reaches
 * the world at once. The link is the pair world_ and slot_, set by Register and cleared by
 * Unregister or by the world's destructor, so code here tests both before it touches a slot.
 */
#include "platform/Physics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Terrain.h"
#include "platform/internal/physics/PhysicsWorldImpl.h"
#include "platform/internal/physics/ShapeMath.h"

namespace dino {
namespace {

// Text names for the interpolation field, bound to it in Rigidbody::Describe.
const EnumTable kInterpolationNames = {
    {"None", static_cast<std::int32_t>(RigidbodyInterpolation::None)},
    {"Interpolate", static_cast<std::int32_t>(RigidbodyInterpolation::Interpolate)},
    {"Extrapolate", static_cast<std::int32_t>(RigidbodyInterpolation::Extrapolate)},
};

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Infinity passes this test and NaN fails it, so callers that need usable numbers combine it with
// Finite.
bool NonNegative(const Vector3& v) {
    return v.x >= 0.0f && v.y >= 0.0f && v.z >= 0.0f;
}

// Prefix for load errors: file path, component type and object name, so the faulty entry can be
// found in the scene file.
std::string Where(const Component& component, const AssetContext& context) {
    return context.filePath + ": " + component.type().name + " on \"" + component.object().name() + "\"";
}

// Run-time setters refuse values the collision library cannot use instead of corrupting it.
bool Refuse(const Component& component, const char* what) {
    Log::Error(component.type().name + " on \"" + component.object().name() + "\": " + what +
               " is not a finite number; the old value is kept");
    return false;
}

// An empty string means the value is accepted. The shape checks end with this one, so a bad size
// is reported before a bad centre and one load reports only the first problem of a collider.
std::string CheckCenter(const Collider& collider, const AssetContext& context) {
    if (!Finite(collider.center())) {
        return Where(collider, context) + ": center must be finite numbers";
    }
    return {};
}

std::string CheckBox(Component& component, const AssetContext& context) {
    // The cast relies on this check being attached only to BoxCollider's own type, as Describe
    // does below; the other shape checks rely on the same.
    const auto& box = static_cast<const BoxCollider&>(component);
    if (!Finite(box.size()) || !NonNegative(box.size())) {
        return Where(box, context) + ": size must be finite numbers of 0 or more";
    }
    return CheckCenter(box, context);
}

std::string CheckSphere(Component& component, const AssetContext& context) {
    const auto& sphere = static_cast<const SphereCollider&>(component);
    // The isfinite test is what catches NaN, because NaN < 0 is false and would pass the second
    // test.
    if (!std::isfinite(sphere.radius()) || sphere.radius() < 0.0f) {
        return Where(sphere, context) + ": radius must be a finite number of 0 or more";
    }
    return CheckCenter(sphere, context);
}

std::string CheckCapsule(Component& component, const AssetContext& context) {
    const auto& capsule = static_cast<const CapsuleCollider&>(component);
    if (!std::isfinite(capsule.radius()) || capsule.radius() < 0.0f || !std::isfinite(capsule.height()) ||
        capsule.height() < 0.0f) {
        return Where(capsule, context) + ": radius and height must be finite numbers of 0 or more";
    }
    // direction is an axis number, so the three values 0, 1 and 2 are the whole valid range.
    if (capsule.direction() < 0 || capsule.direction() > 2) {
        return Where(capsule, context) + ": direction is " + std::to_string(capsule.direction()) +
               ", it must be 0 (x), 1 (y) or 2 (z)";
    }
    return CheckCenter(capsule, context);
}

std::string CheckTerrainCollider(Component& component, const AssetContext& context) {
    return CheckCenter(static_cast<const Collider&>(component), context);
}

} // namespace

// --- Collider ------------------------------------------------------------------------------------

Collider::~Collider() {
    // After OnDetached, or once the world is gone, slot_ is -1 and nothing happens here. Otherwise
    // the slot must be given up now, or it would keep a pointer to a destroyed collider.
    // Unregister reads only base class members, which still exist at this point.
    if (world_ != nullptr && slot_ >= 0) {
        world_->impl_->Unregister(*this);
    }
}

Rigidbody* Collider::attachedRigidbody() const {
    // Looked up on each call rather than stored, so a body added or removed higher up needs no
    // update in the collider itself.
    return object().GetComponentInAncestors<Rigidbody>();
}

void Collider::SetTrigger(bool isTrigger) {
    // Setting the same value again must not queue the slot, since a refresh also has its pairs
    // examined again at the next step.
    if (isTrigger == isTrigger_) {
        return;
    }
    isTrigger_ = isTrigger;
    if (world_ != nullptr && slot_ >= 0) {
        // The shape is unaffected, so shapeDirty stays as it is; the refresh reads the flag again
        // and moves the slot to its new category.
        world_->impl_->Queue(static_cast<std::uint32_t>(slot_));
    }
}

void Collider::SetCenter(const Vector3& center) {
    if (!Finite(center)) {
        Refuse(*this, "center");
        return;
    }
    center_ = center;
    ShapeChanged();
}

// Shared end of the shape setters. shapeDirty forces Refresh to build a new Bullet shape, and
// queueing makes that happen at the next sync, so several setters called in a row cost one
// rebuild. For an unregistered collider the stored value is enough, because a fresh slot starts
// out dirty.
void Collider::ShapeChanged() {
    if (world_ != nullptr && slot_ >= 0) {
        world_->impl_->slots[static_cast<std::size_t>(slot_)].shapeDirty = true;
        world_->impl_->Queue(static_cast<std::uint32_t>(slot_));
    }
}

void Collider::OnAttached() {
    // With no PhysicsWorld in the scene yet, nothing is registered here; PhysicsWorld::Install
    // later picks up the colliders that are already attached.
    if (PhysicsWorld* world = PhysicsWorld::Of(scene())) {
        world->impl_->Register(*this);
    }
}

void Collider::OnDetached() {
    if (world_ != nullptr && slot_ >= 0) {
        world_->impl_->Unregister(*this);
    }
}

void Collider::OnActivationChanged(bool activeAndEnabled) {
    if (world_ != nullptr && slot_ >= 0) {
        // Takes effect immediately instead of through the queue, so a query made right after
        // enabling already finds the collider.
        world_->impl_->SetWanted(*this, activeAndEnabled);
    }
}

// --- Shapes --------------------------------------------------------------------------------------

// Largest size (metres, before the object's scale) a scene file may give a collider: far above any
// object of the game, far below where the collision library's bounds lose precision.
constexpr double kMaxColliderSize = 1e4;

void BoxCollider::Describe(ComponentTypeBuilder<BoxCollider>& type) {
    type.Name("BoxCollider");
    DescribeCommon(type);
    type.Field("size", &BoxCollider::size_).Range(0.0, kMaxColliderSize).AfterLoad(&CheckBox);
}

// Computed from the collider as it is now, not read from the slot's stored box, which is only as
// recent as the last refresh. It therefore also works for a collider that is disabled or
// unregistered.
Bounds BoxCollider::bounds() const {
    return BoundsOf(ComputeWorldShape(*this));
}

void BoxCollider::SetSize(const Vector3& size) {
    if (!Finite(size)) {
        Refuse(*this, "size");
        return;
    }
    size_ = size;
    ShapeChanged();
}

void SphereCollider::Describe(ComponentTypeBuilder<SphereCollider>& type) {
    type.Name("SphereCollider");
    DescribeCommon(type);
    type.Field("radius", &SphereCollider::radius_).Range(0.0, kMaxColliderSize).AfterLoad(&CheckSphere);
}

Bounds SphereCollider::bounds() const {
    return BoundsOf(ComputeWorldShape(*this));
}

void SphereCollider::SetRadius(float radius) {
    if (!std::isfinite(radius)) {
        Refuse(*this, "radius");
        return;
    }
    radius_ = radius;
    ShapeChanged();
}

void CapsuleCollider::Describe(ComponentTypeBuilder<CapsuleCollider>& type) {
    type.Name("CapsuleCollider");
    DescribeCommon(type);
    type.Field("radius", &CapsuleCollider::radius_)
        .Range(0.0, kMaxColliderSize)
        .Field("height", &CapsuleCollider::height_)
        .Range(0.0, kMaxColliderSize)
        .Field("direction", &CapsuleCollider::direction_)
        .Range(0, 2)
        .AfterLoad(&CheckCapsule);
}

Bounds CapsuleCollider::bounds() const {
    return BoundsOf(ComputeWorldShape(*this));
}

void CapsuleCollider::SetRadius(float radius) {
    if (!std::isfinite(radius)) {
        Refuse(*this, "radius");
        return;
    }
    radius_ = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    if (!std::isfinite(height)) {
        Refuse(*this, "height");
        return;
    }
    height_ = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(std::int32_t direction) {
    if (direction < 0 || direction > 2) {
        // Logged directly because the text of Refuse speaks of numbers that are not finite, while
        // any integer outside 0 to 2 is refused here.
        Log::Error("CapsuleCollider on \"" + object().name() + "\": direction " + std::to_string(direction) +
                   " is not 0 (x), 1 (y) or 2 (z); the old value is kept");
        return;
    }
    direction_ = direction;
    ShapeChanged();
}

void TerrainCollider::Describe(ComponentTypeBuilder<TerrainCollider>& type) {
    type.Name("TerrainCollider");
    DescribeCommon(type);
    // A terrain collider takes its dimensions from the Terrain on its object, so the centre is the
    // only value left to check.
    type.AfterLoad(&CheckTerrainCollider);
}

// The object's position is the terrain's low corner, not its middle, and rotation is not applied.
// A new height grid is built on each call, so this costs far more than the bounds of the other
// shapes.
Bounds TerrainCollider::bounds() const {
    const Terrain* terrain = object().GetComponent<Terrain>();
    const Vector3 corner = transform().position();
    if (terrain == nullptr) {
        return {corner, {}};
    }
    const HeightSampleGrid grid = HeightSampleGrid::From(*terrain);
    if (grid.empty()) {
        return {corner, {}};
    }
    const Vector3 low = corner + Vector3{0.0f, grid.minHeight, 0.0f};
    const Vector3 high = corner + Vector3{grid.size.x, grid.maxHeight, grid.size.z};
    // Bounds takes a centre and half sizes. With the corner at (10, 2, 10), a size of 100 by 100
    // and heights from 0 to 20, low is (10, 2, 10) and high is (110, 22, 110), giving centre (60,
    // 12, 60) and half sizes (50, 10, 50).
    return {(low + high) * 0.5f, (high - low) * 0.5f};
}

// --- Rigidbody -----------------------------------------------------------------------------------

void Rigidbody::Describe(ComponentTypeBuilder<Rigidbody>& type) {
    type.Name("Rigidbody")
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("freezePositionX", &Rigidbody::freezePositionX)
        .Field("freezePositionY", &Rigidbody::freezePositionY)
        .Field("freezePositionZ", &Rigidbody::freezePositionZ)
        .Field("freezeRotationX", &Rigidbody::freezeRotationX)
        .Field("freezeRotationY", &Rigidbody::freezeRotationY)
        .Field("freezeRotationZ", &Rigidbody::freezeRotationZ)
        .Field("interpolation", &Rigidbody::interpolation, kInterpolationNames);
}

// A body decides which of the colliders below it report, so they are looked at again.
void Rigidbody::OnAttached() {
    if (PhysicsWorld* world = PhysicsWorld::Of(scene())) {
        world->impl_->QueueColliders(object());
    }
}

// The colliders are only queued; Refresh looks for their body again at the next sync and records
// serial 0 if it finds none, which changes what they can pair with.
void Rigidbody::OnDetached() {
    if (PhysicsWorld* world = PhysicsWorld::Of(scene())) {
        world->impl_->QueueColliders(object());
    }
}

// A new collider type must be added here and also to IsColliderType in PhysicsWorld.cpp, or moving
// its object will not queue it for a refresh.
void RegisterPhysicsComponents(ComponentRegistry& registry) {
    registry.Add<BoxCollider>();
    registry.Add<SphereCollider>();
    registry.Add<CapsuleCollider>();
    registry.Add<TerrainCollider>();
    registry.Add<Rigidbody>();
}

} // namespace dino
