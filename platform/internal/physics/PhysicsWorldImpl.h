#pragma once
// Private state of PhysicsWorld, shared by its .cpp files.
//
// Design. Each registered collider has a slot; while it takes part (enabled, on an active object,
// with a usable shape) it owns one object in a Bullet collision world whose broadphase tree is the
// spatial index for ray casts, overlaps and pair finding. Bullet's own pair cache and narrow phase
// stepping are not used: the world only ever re-examines colliders that changed (moved, resized,
// switched on, got or lost a rigid body), so a scene full of food that never moves costs nothing
// per step. Overlapping pairs persist in a sorted list between steps; comparing it with the next
// step's list gives the enter / stay / exit events, which are collected first and handed out
// after, checking each collider's slot generation and "stint" (how many times it left) so that a
// collider disabled or removed by a handler drops its remaining events.

#include <btBulletCollisionCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/internal/physics/ShapeMath.h"

namespace dino {

class Terrain;

/// What a collider can pair with: a pair needs a trigger on one side and a body on one side, so
/// colliders are kept in four groups and each group only looks at the groups it can pair with.
enum Category : std::uint8_t { kPlain = 0, kTrigger = 1, kBody = 2, kTriggerBody = 3 };
inline constexpr std::array<std::uint8_t, 4> kPartnerCategories = {
    1u << kTriggerBody,                                                       // plain: a trigger with a body
    (1u << kBody) | (1u << kTriggerBody),                                     // trigger: anything with a body
    (1u << kTrigger) | (1u << kTriggerBody),                                  // body: any trigger
    (1u << kPlain) | (1u << kTrigger) | (1u << kBody) | (1u << kTriggerBody), // trigger with a body: all
};

struct ColliderSlot {
    Collider* collider = nullptr; // null while the slot is free
    std::uint64_t serial = 0;     // the component's serial: creation order, never reused
    std::uint32_t generation = 1; // bumps when the slot is freed
    std::uint32_t stint = 0;      // bumps each time the collider stops taking part
    WorldShape shape;             // as of the last sync
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCollisionShape> bulletShape;
    std::unique_ptr<HeightSampleGrid> grid; // terrain colliders only
    const Terrain* terrain = nullptr;
    std::uint32_t terrainVersion = 0;
    Vector3 terrainSize;
    Vector3 aabbMin;
    Vector3 aabbMax;
    std::uint64_t bodySerial = 0; // serial of the rigid body it belongs to; 0 for none
    bool isTrigger = false;
    std::uint8_t category = kPlain;
    std::int32_t categoryIndex = -1; // place in its category list while in the world
    Layer indexedLayer = 0;          // the layer list it is in while in the world
    std::int32_t layerIndex = -1;    // place in that list
    bool wanted = false;             // enabled on an active object
    bool inWorld = false;            // taking part: in the Bullet world
    bool queued = false;             // waiting in syncQueue
    bool pairDirty = false;          // waiting in pairDirty: its pairs are re-examined next step
    bool shapeDirty = true;
    bool warned = false; // a bad shape or placement was logged already

    bool live() const { return collider != nullptr; }
};

/// A pair of colliders, older first. Ordered by serials so event order never depends on slot reuse
/// or on the broadphase's traversal.
struct PairKey {
    std::uint64_t firstSerial = 0;
    std::uint64_t secondSerial = 0;
    std::uint32_t first = 0; // slots
    std::uint32_t second = 0;

    friend bool operator==(const PairKey& a, const PairKey& b) {
        return a.firstSerial == b.firstSerial && a.secondSerial == b.secondSerial;
    }
    friend bool operator<(const PairKey& a, const PairKey& b) {
        return a.firstSerial != b.firstSerial ? a.firstSerial < b.firstSerial : a.secondSerial < b.secondSerial;
    }
};

enum class TriggerPhase : std::int32_t { Entered = 0, Staying = 1, Exited = 2 };

/// One collected event; the generations and stints tell whether both colliders are still the ones
/// (and in the same enabled period) that the step saw.
struct TriggerEvent {
    TriggerPhase phase = TriggerPhase::Entered;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t firstGeneration = 0;
    std::uint32_t secondGeneration = 0;
    std::uint32_t firstStint = 0;
    std::uint32_t secondStint = 0;
};

struct PhysicsWorldImpl {
    explicit PhysicsWorldImpl(Scene& scene);
    ~PhysicsWorldImpl();

    Scene& scene;
    PhysicsWorld* owner = nullptr;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};

    std::vector<ColliderSlot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> terrainSlots;
    std::array<std::vector<std::uint32_t>, 4> categories;
    std::vector<std::uint32_t> syncQueue;
    // The queue's first keptUpTo entries were left by SyncLayers(keptFor): none is on its layers.
    LayerMask keptFor{0};
    std::size_t keptUpTo = 0;
    std::uint64_t keptForLayerChanges = 0;
    std::vector<std::uint32_t> pairDirty;
    std::vector<PairKey> pairs; // overlapping at the last step
    std::vector<PairKey> found; // scratch of Step
    std::vector<PairKey> next;  // scratch of Step
    std::vector<TriggerEvent> events;
    std::vector<std::uint32_t> candidates; // scratch of pair finding and queries
    // In-world slots by their object's layer: a query whose mask names only a few colliders (the
    // enemies' checks for the player) walks those instead of the broadphase tree.
    std::array<std::vector<std::uint32_t>, 32> layerSlots;
    std::uint64_t indexedLayerChanges = 0;
    int liveCount = 0;
    int insertsSinceOptimize = 0;
    bool queryWarned = false;

    // Registration (PhysicsWorld.cpp).
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void SetWanted(Collider& collider, bool wanted);
    void Queue(std::uint32_t index);
    void QueueColliders(SceneObject& root);

    // Keeping slots in step with their colliders (PhysicsWorld.cpp).
    /// Takes in moved objects and changed settings; cheap when nothing changed.
    void SyncPending();
    /// The same for the colliders on the layers of `mask` only; the others stay queued.
    void SyncLayers(LayerMask mask);
    /// Queues the colliders of moved objects and changed terrains, re-files changed layers, and
    /// rebuilds the tree after many inserts.
    void TakeInChanges();
    void Refresh(std::uint32_t index);
    bool RefreshTerrain(ColliderSlot& slot);
    void PlaceObject(ColliderSlot& slot);
    void Enter(std::uint32_t index);
    void Leave(std::uint32_t index);
    void SetCategory(std::uint32_t index, std::uint8_t category);
    void AddToLayerList(std::uint32_t index);
    void RemoveFromLayerList(std::uint32_t index);
    /// Moves the slots whose objects changed layer since the last call into their new lists.
    void ReindexLayers();
    void EndPairsSilently(std::uint32_t index);
    void MarkPairDirty(std::uint32_t index);
    void Warn(ColliderSlot& slot, const std::string& problem);

    // Pairs and events (PhysicsWorld_triggers.cpp).
    void Step();
    void FindTouching(std::uint32_t index);
    void Consider(std::uint32_t index, std::uint32_t other);
    bool Qualifies(const ColliderSlot& a, const ColliderSlot& b) const;
    bool Touching(ColliderSlot& a, ColliderSlot& b);
    void CollectEvents();
    void Dispatch();
    bool Current(std::uint32_t index, std::uint32_t generation, std::uint32_t stint) const;
    void Deliver(const TriggerEvent& event);
    bool DeliverSide(const TriggerEvent& event, bool firstSide);

    // Queries (PhysicsWorld_queries.cpp).
    bool SphereTouches(const ColliderSlot& slot, const Vector3& centre, float radius) const;
    /// How many in-world colliders are on the layers of `mask`.
    std::size_t CountOnLayers(LayerMask mask) const;
    bool QueryArgumentsBad(bool bad, const char* problem);
};

Vector3 FromBullet(const btVector3& v);
btVector3 ToBullet(const Vector3& v);

} // namespace dino
