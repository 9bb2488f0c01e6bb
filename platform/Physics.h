#pragma once
// Collision detection for scene objects: box, sphere, capsule and terrain colliders, rigid bodies
// that make colliders report trigger events, and ray casts and sphere overlaps against layer masks.
// Detection only: nothing here ever moves an object (a rigid body's settings are stored, not
// simulated). Colliders follow their object's world position, rotation and scale. Frame-thread only.
//
// Trigger events. A pair of colliders reports when at least one is a trigger, at least one belongs
// to a rigid body (on its own object or an ancestor; kinematic bodies count), both are enabled on
// active objects, they do not belong to the same body, and their layers collide. Each physics step a
// pair reports exactly one of: entered (first step of overlap), staying (every later step of it),
// exited (first step without it). Disabling or removing a collider, or deactivating its object,
// ends its pairs silently. Events go to the enabled behaviours on the collider's own object and, if
// different, on its rigid body's object; the argument is the other collider. Events are collected
// first and handed out after, in creation order of the pair's colliders, so handlers may enable,
// disable or remove colliders freely: an event whose collider went away is dropped, no other is
// skipped or repeated.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"
#include "platform/SceneService.h"
#include "platform/Tag.h"

namespace dino {

class PhysicsWorld;
class Rigidbody;
class Scene;
struct PhysicsWorldImpl;

/// An axis-aligned box in world space.
struct Bounds {
    Vector3 center;
    Vector3 extents; // half the size on each axis

    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
};

/// The base of every collider. Shape settings are in the collider's local space: its object's
/// world scale scales them (see each shape for how).
class Collider : public Component {
public:
    ~Collider() override;

    /// Trigger volumes report overlaps; they are never solid.
    bool isTrigger() const { return isTrigger_; }
    /// Offset of the shape's centre from the object's origin, in the object's local space (metres).
    const Vector3& center() const { return center_; }
    /// The rigid body this collider belongs to: on its own object or its nearest ancestor with one;
    /// null when there is none.
    Rigidbody* attachedRigidbody() const;
    /// The world-space box around the shape as the object stands now.
    virtual Bounds bounds() const = 0;

    void SetTrigger(bool isTrigger);
    void SetCenter(const Vector3& center);

protected:
    Collider() = default;
    Collider(const Collider& other) : Component(other), isTrigger_(other.isTrigger_), center_(other.center_) {}

    /// Declares the scene-data fields every collider has ("isTrigger", "center").
    template <class T>
    static void DescribeCommon(ComponentTypeBuilder<T>& type);
    /// The shape settings changed: the collision world rebuilds the shape before the next step.
    void ShapeChanged();

    void OnAttached() override;
    void OnDetached() override;
    void OnActivationChanged(bool activeAndEnabled) override;

    bool isTrigger_ = false;
    Vector3 center_;

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    // The world this collider is registered with and its slot there; null and -1 otherwise.
    PhysicsWorld* world_ = nullptr;
    std::int32_t slot_ = -1;
};

/// A box. `size` is the full edge length on each local axis; the object's scale multiplies it per
/// axis (signs ignored).
class BoxCollider : public Collider {
public:
    static void Describe(ComponentTypeBuilder<BoxCollider>& type);

    const Vector3& size() const { return size_; }
    Bounds bounds() const override;

    void SetSize(const Vector3& size);

private:
    Vector3 size_ = Vector3::One();
};

/// A sphere. The object's scale multiplies the radius by its largest axis (signs ignored).
class SphereCollider : public Collider {
public:
    static void Describe(ComponentTypeBuilder<SphereCollider>& type);

    float radius() const { return radius_; }
    Bounds bounds() const override;

    void SetRadius(float radius);

private:
    float radius_ = 0.5f;
};

/// A capsule along a local axis (0 = x, 1 = y, 2 = z). `height` is the full length including both
/// caps; a height below twice the radius gives a sphere. The object's scale multiplies the height
/// by the scale of its own axis and the radius by the larger of the two other axes.
class CapsuleCollider : public Collider {
public:
    static void Describe(ComponentTypeBuilder<CapsuleCollider>& type);

    float radius() const { return radius_; }
    float height() const { return height_; }
    std::int32_t direction() const { return direction_; }
    Bounds bounds() const override;

    void SetRadius(float radius);
    void SetHeight(float height);
    /// 0 = x, 1 = y, 2 = z; other values are refused with a log line.
    void SetDirection(std::int32_t direction);

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    std::int32_t direction_ = 1;
};

/// The ground of the Terrain component on the same object: its height grid, with the corner at the
/// terrain's position. A terrain is never turned or scaled, so the object's rotation and scale are
/// ignored. Follows the terrain's data (heights, size) when they change. Without a Terrain on its
/// object it collides with nothing (and says so once in the log).
class TerrainCollider : public Collider {
public:
    static void Describe(ComponentTypeBuilder<TerrainCollider>& type);

    Bounds bounds() const override;
};

enum class RigidbodyInterpolation : std::int32_t { None = 0, Interpolate = 1, Extrapolate = 2 };

/// Makes the colliders on its object and below it one body, able to report trigger events. Bodies
/// are not simulated: the settings are kept as scene data gives them and read by game code only.
class Rigidbody : public Component {
public:
    static void Describe(ComponentTypeBuilder<Rigidbody>& type);

    Rigidbody() = default;
    Rigidbody(const Rigidbody& other) = default;

    bool useGravity = true;
    bool isKinematic = false;
    bool freezePositionX = false;
    bool freezePositionY = false;
    bool freezePositionZ = false;
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;

protected:
    void OnAttached() override;
    void OnDetached() override;
};

/// Where a ray met a collider.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;        // unit length, facing the ray's origin
    float distance = 0.0f; // metres from the ray's origin
    /// The collider hit; valid until that collider is removed (do not keep it across frames).
    Collider* collider = nullptr;
};

/// The collision world of one scene. Installed once per scene; colliders register with it when
/// their object enters the scene (or, for those already there, when it is installed).
class PhysicsWorld : public SceneService {
public:
    /// Installs the world into `scene` (or returns the one already there) and registers the
    /// colliders the scene already holds.
    static PhysicsWorld& Install(Scene& scene);
    /// The scene's world, or null when none is installed.
    static PhysicsWorld* Of(const Scene& scene);

    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // --- Queries ---------------------------------------------------------------------------------
    // Every query sees trigger colliders, ignores disabled colliders and those on inactive objects,
    // and sees objects where they stand now (moves since the last step are taken into account).
    // A non-finite argument, a zero direction or a negative radius finds nothing (logged once).

    /// The nearest collider on a layer of `mask` hit by the ray from `origin` along `direction`
    /// (any length) within `maxDistance` metres (unlimited reaches 10 km). A collider the ray
    /// starts inside is not hit.
    /// Fills `hit` and returns true when there is one; leaves `hit` alone otherwise.
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(), LayerMask mask = {}) const;
    /// Every collider on a layer of `mask` whose shape overlaps the sphere (touching counts), in
    /// creation order. `out` is cleared first; the pointers are valid until those colliders go.
    void OverlapSphere(const Vector3& centre, float radius, std::vector<Collider*>& out, LayerMask mask = {}) const;
    /// Whether any collider on a layer of `mask` overlaps the sphere.
    bool CheckSphere(const Vector3& centre, float radius, LayerMask mask = {}) const;
    /// Colliders registered with the world (enabled or not).
    int colliderCount() const;

    // --- Frame loop ------------------------------------------------------------------------------

    /// Brings moved colliders up to date, finds overlaps and hands out this step's trigger events.
    void PhysicsStep(Scene& scene) override;

private:
    friend class Collider;
    friend class Rigidbody;
    std::unique_ptr<PhysicsWorldImpl> impl_;
};

/// Adds every type above to the scene-data loader's registry: "BoxCollider", "SphereCollider",
/// "CapsuleCollider", "TerrainCollider" and "Rigidbody".
void RegisterPhysicsComponents(ComponentRegistry& registry);

template <class T>
void Collider::DescribeCommon(ComponentTypeBuilder<T>& type) {
    type.template Field<bool>("isTrigger", static_cast<bool T::*>(&Collider::isTrigger_));
    type.template Field<Vector3>("center", static_cast<Vector3 T::*>(&Collider::center_));
}

} // namespace dino
