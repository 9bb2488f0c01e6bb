/*
 * Answers ray and sphere questions about the colliders in a scene. Every query validates its
 * arguments, then brings the colliders on the asked layers up to date, because the tree, boxes and
 * shapes read afterwards must match the game objects. Sphere queries try layer and bounding box
 * before the exact shape test; a ray walks the terrain grids first and hands the shortened ray to
 * the library. The sphere queries reuse one candidate list in the shared implementation, so two of
 * them must not run at the same time, although the methods are const.
 */
#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/internal/physics/PhysicsWorldImpl.h"

namespace dino {
namespace {

// A sphere check over at most this many colliders on the mask's layers tests each of them instead
// of walking the broadphase tree.
constexpr std::size_t kFewColliders = 32;

// How far an unlimited ray reaches. The whole level fits many times over, and a longer ray would
// lose precision in the hit distance.
constexpr float kUnlimitedRayReach = 10000.0f;

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The user index of a collision object is the position of its slot, so an object must carry a
// valid index before a query can meet it.
const ColliderSlot& SlotOf(const std::vector<ColliderSlot>& slots, const btCollisionObject* object) {
    return slots[static_cast<std::size_t>(object->getUserIndex())];
}

bool Admits(const ColliderSlot& slot, LayerMask mask) {
    return slot.inWorld && mask.Contains(slot.collider->object().layer());
}

struct NearestRayHit : btCollisionWorld::ClosestRayResultCallback {
    const std::vector<ColliderSlot>& slots;
    LayerMask mask;
    Vector3 origin;

    NearestRayHit(const std::vector<ColliderSlot>& slots, LayerMask mask, const Vector3& origin, const btVector3& to)
        : ClosestRayResultCallback(ToBullet(origin), to), slots(slots), mask(mask), origin(origin) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderSlot& slot = SlotOf(slots, static_cast<const btCollisionObject*>(proxy->m_clientObject));
        // Terrains were walked already; a ray leaves the shape it starts in without hitting it.
        return slot.shape.kind != ShapeKind::Terrain && Admits(slot, mask) && !ShapeContains(slot.shape, origin);
    }
};

struct AllCandidates : btBroadphaseAabbCallback {
    std::vector<std::uint32_t>& out;
    explicit AllCandidates(std::vector<std::uint32_t>& out) : out(out) {}
    bool process(const btBroadphaseProxy* proxy) override {
        out.push_back(
            static_cast<std::uint32_t>(static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex()));
        return true;
    }
};

// Compares the slot's box with the box around the sphere, edges included, so it is only a first
// filter and can pass a sphere that misses a corner. With aabbMax.x at 2, a centre at x 3 with
// radius 1 still passes on that axis.
bool BoxTouchesSphere(const ColliderSlot& slot, const Vector3& centre, float radius) {
    return slot.aabbMin.x <= centre.x + radius && centre.x - radius <= slot.aabbMax.x &&
           slot.aabbMin.y <= centre.y + radius && centre.y - radius <= slot.aabbMax.y &&
           slot.aabbMin.z <= centre.z + radius && centre.z - radius <= slot.aabbMax.z;
}

} // namespace

// A terrain's grid works in coordinates measured from the terrain's corner, hence the subtraction;
// a terrain without a grid touches nothing.
bool PhysicsWorldImpl::SphereTouches(const ColliderSlot& slot, const Vector3& centre, float radius) const {
    if (slot.shape.kind == ShapeKind::Terrain) {
        return slot.grid && slot.grid->SphereTouches(centre - slot.shape.centre, radius);
    }
    return SphereTouchesShape(centre, radius, slot.shape);
}

std::size_t PhysicsWorldImpl::CountOnLayers(LayerMask mask) const {
    std::size_t count = 0;
    // Clearing the lowest set bit each round visits only the layers in the mask: bits 0b1010 give
    // layer 1, then layer 3, then stop.
    for (std::uint32_t bits = mask.bits; bits != 0; bits &= bits - 1) {
        count += layerSlots[static_cast<std::size_t>(std::countr_zero(bits))].size();
    }
    return count;
}

// Returns the verdict every time but logs only the first bad one; the flag is shared by all query
// kinds, so after a bad ray a bad sphere is refused without a message.
bool PhysicsWorldImpl::QueryArgumentsBad(bool bad, const char* problem) {
    if (bad && !queryWarned) {
        queryWarned = true;
        Log::Error(std::string("Collision query refused: ") + problem + " (reported once per scene)");
    }
    return bad;
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                           LayerMask mask) const {
    PhysicsWorldImpl& m = *impl_;
    const float length = direction.Length();
    // The negated comparisons also catch NaN, which fails every ordered comparison. An infinite
    // maxDistance passes and is cut to the reach limit below.
    if (m.QueryArgumentsBad(!Finite(origin) || !Finite(direction) || !(length > 0.0f) || !(maxDistance >= 0.0f),
                            "a ray needs a finite origin, a finite non-zero direction and a distance of 0 or more")) {
        return false;
    }
    // Colliders off the mask are never looked at beyond their layer, so they can wait for the step.
    m.SyncLayers(mask);
    const Vector3 unit = direction / length;
    float reach = std::min(maxDistance, kUnlimitedRayReach);
    // The ground first, with the grid walk that stops at its first cell hit; the library's ray
    // then only has to look for something nearer.
    const Collider* ground = nullptr;
    RaycastHit nearest;
    for (const std::uint32_t index : m.terrainSlots) {
        const ColliderSlot& slot = m.slots[index];
        float distance = 0.0f;
        Vector3 normal;
        // Each ground hit shortens the reach, so a later terrain can only win by lying no farther,
        // and the library's ray ends at the ground already found.
        if (Admits(slot, mask) && slot.grid &&
            slot.grid->Raycast(origin - slot.shape.centre, unit, reach, distance, normal)) {
            reach = distance;
            ground = slot.collider;
            nearest = {origin + unit * distance, normal, distance, slot.collider};
        }
    }
    const btVector3 to = ToBullet(origin + unit * reach);
    NearestRayHit result(m.slots, mask, origin, to);
    if (reach > 0.0f) {
        m.world.rayTest(ToBullet(origin), to, result);
    }
    if (result.hasHit()) {
        // The library's fraction is relative to the shortened ray: a fraction of 0.25 with the
        // ground at 40 means a hit at distance 10.
        nearest.distance = result.m_closestHitFraction * reach;
        nearest.point = origin + unit * nearest.distance;
        nearest.normal = FromBullet(result.m_hitNormalWorld).Normalized();
        nearest.collider = SlotOf(m.slots, result.m_collisionObject).collider;
    } else if (ground == nullptr) {
        return false;
    }
    // The caller's hit is written only here, so a miss or a refused query leaves it as it was.
    hit = nearest;
    return true;
}

void PhysicsWorld::OverlapSphere(const Vector3& centre, float radius, std::vector<Collider*>& out,
                                 LayerMask mask) const {
    // Cleared before the check, so a refused query gives an empty list rather than old results.
    out.clear();
    PhysicsWorldImpl& m = *impl_;
    if (m.QueryArgumentsBad(!Finite(centre) || !(radius >= 0.0f) || !std::isfinite(radius),
                            "a sphere needs a finite centre and a finite radius of 0 or more")) {
        return;
    }
    m.SyncLayers(mask);
    const Vector3 reach{radius, radius, radius};
    m.candidates.clear();
    AllCandidates collect(m.candidates);
    m.broadphase.aabbTest(ToBullet(centre - reach), ToBullet(centre + reach), collect);
    std::erase_if(m.candidates, [&](std::uint32_t index) {
        const ColliderSlot& slot = m.slots[index];
        return !Admits(slot, mask) || !BoxTouchesSphere(slot, centre, radius) || !m.SphereTouches(slot, centre, radius);
    });
    // The tree returns candidates in an order that depends on its layout; sorting by serial gives
    // callers a stable order.
    std::sort(m.candidates.begin(), m.candidates.end(),
              [&](std::uint32_t a, std::uint32_t b) { return m.slots[a].serial < m.slots[b].serial; });
    for (const std::uint32_t index : m.candidates) {
        out.push_back(m.slots[index].collider);
    }
}

bool PhysicsWorld::CheckSphere(const Vector3& centre, float radius, LayerMask mask) const {
    PhysicsWorldImpl& m = *impl_;
    if (m.QueryArgumentsBad(!Finite(centre) || !(radius >= 0.0f) || !std::isfinite(radius),
                            "a sphere needs a finite centre and a finite radius of 0 or more")) {
        return false;
    }
    const auto touches = [&](std::uint32_t index) {
        const ColliderSlot& slot = m.slots[index];
        return Admits(slot, mask) && BoxTouchesSphere(slot, centre, radius) && m.SphereTouches(slot, centre, radius);
    };
    // Only the colliders asked about are brought up to date; the rest can wait for the next step.
    m.SyncLayers(mask);
    // Both branches run the same test and differ only in how they gather colliders, so the limit
    // changes speed, not the answer.
    if (m.CountOnLayers(mask) <= kFewColliders) {
        for (std::uint32_t bits = mask.bits; bits != 0; bits &= bits - 1) {
            const std::vector<std::uint32_t>& list = m.layerSlots[static_cast<std::size_t>(std::countr_zero(bits))];
            if (std::any_of(list.begin(), list.end(), touches)) {
                return true;
            }
        }
        return false;
    }
    const Vector3 reach{radius, radius, radius};
    m.candidates.clear();
    AllCandidates collect(m.candidates);
    m.broadphase.aabbTest(ToBullet(centre - reach), ToBullet(centre + reach), collect);
    return std::any_of(m.candidates.begin(), m.candidates.end(), touches);
}

} // namespace dino
