/*
 * Keeps one slot per registered collider in step with its component and mirrors the usable,
 * enabled ones into a Bullet collision world. Changes put slot indices into syncQueue; SyncPending
 * or SyncLayers then gathers moves and terrain edits and calls Refresh, which rebuilds the shape
 * if needed, places the object and enters it into or takes it out of the world. The layer lists,
 * category lists and pair list all hold slot indices, so Enter, Leave and Refresh must update them
 * together with the slot. A refreshed slot is also marked so that its pairs are examined at the
 * next step.
 */
#include "platform/Physics.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Terrain.h"
#include "platform/internal/physics/PhysicsWorldImpl.h"
#include "platform/internal/physics/ShapeBuilder.h"

namespace dino {
namespace {

// Pairs are found by the world itself, so the library's pair cache must stay empty.
struct NoBroadphasePairs : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy*, btBroadphaseProxy*) const override { return false; }
};
// Bullet keeps only a pointer to this callback, so it has static storage; it holds no state, and
// several worlds can share it.
NoBroadphasePairs noBroadphasePairs;

// A tree built one insertion at a time (a scene load adds thousands) answers queries slower than a
// rebuilt one; rebuild once the inserts since the last rebuild outnumber half the colliders.
constexpr int kMinInsertsBeforeRebuild = 64;
constexpr btScalar kTreePrediction = 0.5f;

// Compares type descriptors by address, which is cheaper than a dynamic_cast for each component of
// each moved object. A match is what permits the static_cast to Collider in TakeInChanges.
bool IsColliderType(const ComponentType& type) {
    static const ComponentType* const types[] = {&TypeOf<BoxCollider>(), &TypeOf<SphereCollider>(),
                                                 &TypeOf<CapsuleCollider>(), &TypeOf<TerrainCollider>()};
    return std::find(std::begin(types), std::end(types), &type) != std::end(types);
}

} // namespace

Vector3 FromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

btVector3 ToBullet(const Vector3& v) {
    return {v.x, v.y, v.z};
}

// --- Service -------------------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::Install(Scene& scene) {
    if (PhysicsWorld* existing = Of(scene)) {
        return *existing;
    }
    PhysicsWorld& world = scene.AddService(std::make_unique<PhysicsWorld>(scene));
    scene.ForEachObject([&](SceneObject& object) {
        for (const auto& component : object.components()) {
            if (auto* collider = dynamic_cast<Collider*>(component.get())) {
                world.impl_->Register(*collider);
                if (collider->isActiveAndEnabled()) {
                    world.impl_->SetWanted(*collider, true);
                }
            }
        }
    });
    return world;
}

PhysicsWorld* PhysicsWorld::Of(const Scene& scene) {
    return scene.GetService<PhysicsWorld>();
}

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<PhysicsWorldImpl>(scene)) {
    // Register copies owner into each collider's world_, so it must be set before the first
    // collider is registered.
    impl_->owner = this;
}

// Defined here because destroying the unique_ptr needs the complete PhysicsWorldImpl type.
PhysicsWorld::~PhysicsWorld() = default;

int PhysicsWorld::colliderCount() const {
    // Counts registered colliders, including those that are disabled or have no usable shape.
    return impl_->liveCount;
}

void PhysicsWorld::PhysicsStep(Scene& /*scene*/) {
    impl_->Step();
}

PhysicsWorldImpl::PhysicsWorldImpl(Scene& scene) : scene(scene) {
    // Stops Bullet from searching the tree for overlaps at each insert or move; the world finds
    // its pairs itself.
    broadphase.m_deferedcollide = true;
    // A moved collider's box in the tree is stretched ahead of it by half its size, so a walking
    // dinosaur re-files it every few steps instead of every step. The tree only picks candidates;
    // every query and pair test then checks the exact shapes, so results stay the same.
    broadphase.m_prediction = kTreePrediction;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&noBroadphasePairs);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
    // The library's world refers to the objects the slots own; take them out before either goes.
    for (ColliderSlot& slot : slots) {
        if (slot.inWorld) {
            world.removeCollisionObject(slot.object.get());
        }
        // Clearing the links lets colliders outlive the world: their setters, callbacks and
        // destructor then find no world and do nothing.
        if (slot.live()) {
            slot.collider->world_ = nullptr;
            slot.collider->slot_ = -1;
        }
    }
}

// --- Registration --------------------------------------------------------------------------------

void PhysicsWorldImpl::Register(Collider& collider) {
    if (collider.world_ != nullptr) {
        return;
    }
    std::uint32_t index = 0;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    }
    // The reference is taken only after emplace_back, which may move the whole vector.
    ColliderSlot& slot = slots[index];
    const std::uint32_t generation = slot.generation;
    // Everything is reset except the generation. If the slot's last occupant had generation 1,
    // freeing raised it to 2 and the new occupant keeps 2, so an event recorded with generation 1
    // cannot be mistaken for one of the new collider.
    slot = ColliderSlot{};
    slot.generation = generation;
    slot.collider = &collider;
    slot.serial = collider.serial();
    slot.object = std::make_unique<btCollisionObject>();
    // Leads from a Bullet object back to its slot.
    slot.object->setUserIndex(static_cast<int>(index));
    slot.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Terrain data can change without its object moving, so these slots are listed apart and
    // compared at each sync.
    if (KindOf(collider) == ShapeKind::Terrain) {
        terrainSlots.push_back(index);
    }
    collider.world_ = owner;
    collider.slot_ = static_cast<std::int32_t>(index);
    scene.WatchMoves(collider.object());
    ++liveCount;
}

void PhysicsWorldImpl::Unregister(Collider& collider) {
    if (collider.world_ != owner || collider.slot_ < 0) {
        return;
    }
    const auto index = static_cast<std::uint32_t>(collider.slot_);
    // Leave must come first, while the slot still owns the Bullet object that the library's world
    // points to.
    if (slots[index].inWorld) {
        Leave(index);
    }
    std::erase(terrainSlots, index);
    ColliderSlot& slot = slots[index];
    slot.collider = nullptr;
    // Freed in order of dependence: the object points to the shape, and a heightfield shape reads
    // the grid's samples.
    slot.object.reset();
    slot.bulletShape.reset();
    slot.grid.reset();
    // The index may still be in syncQueue. Clearing the flag lets the slot's next occupant queue
    // itself again; the old entry is dropped if the slot is free when its turn comes, or costs one
    // repeated refresh.
    slot.queued = false;
    slot.pairDirty = false;
    ++slot.generation;
    ++slot.stint;
    freeSlots.push_back(index);
    collider.world_ = nullptr;
    collider.slot_ = -1;
    --liveCount;
}

// The collider must be registered, as slot_ is used as an index without a test.
void PhysicsWorldImpl::SetWanted(Collider& collider, bool wanted) {
    const auto index = static_cast<std::uint32_t>(collider.slot_);
    ColliderSlot& slot = slots[index];
    slot.wanted = wanted;
    if (wanted) {
        // Take part at once, so a query right after sees the collider.
        Refresh(index);
    } else if (slot.inWorld) {
        Leave(index);
    }
}

void PhysicsWorldImpl::Queue(std::uint32_t index) {
    ColliderSlot& slot = slots[index];
    // The flag keeps a slot from being queued again while it waits, however many setters or moves
    // touch it between two syncs.
    if (!slot.queued) {
        slot.queued = true;
        syncQueue.push_back(index);
    }
}

void PhysicsWorldImpl::QueueColliders(SceneObject& root) {
    std::vector<Collider*> colliders;
    root.GetComponentsInDescendants<Collider>(colliders, true);
    for (Collider* collider : colliders) {
        // Colliders not registered with this world have no slot here to queue.
        if (collider->world_ == owner && collider->slot_ >= 0) {
            Queue(static_cast<std::uint32_t>(collider->slot_));
        }
    }
}

// --- Sync ----------------------------------------------------------------------------------------

void PhysicsWorldImpl::SyncPending() {
    TakeInChanges();
    for (std::size_t i = 0; i < syncQueue.size(); ++i) {
        const std::uint32_t index = syncQueue[i];
        ColliderSlot& slot = slots[index];
        slot.queued = false;
        if (slot.live()) {
            Refresh(index);
        }
    }
    syncQueue.clear();
    // The queue is empty now; an old count would make the next SyncLayers skip that many new
    // entries.
    keptUpTo = 0;
}

// A refresh only brings a slot up to its collider's present state, so one left queued until the
// next full sync ends up the same; events and query results never depend on the order of refreshes.
// A stale slot is still in the tree at its old box, which queries on other layers pass over.
void PhysicsWorldImpl::SyncLayers(LayerMask mask) {
    TakeInChanges();
    // What the last call with this mask left queued is on other layers still, unless a layer changed.
    const bool sameAsLast = mask.bits == keptFor.bits && scene.layerChanges() == keptForLayerChanges;
    // Entries to keep are packed towards the front in place. Say two entries were kept last time
    // and c, on a wanted layer, and d, on another, were added since: the loop starts at 2,
    // refreshes c, writes d to position 2, and the queue ends with three kept entries.
    std::size_t kept = sameAsLast ? keptUpTo : 0;
    for (std::size_t i = kept; i < syncQueue.size(); ++i) {
        const std::uint32_t index = syncQueue[i];
        ColliderSlot& slot = slots[index];
        // Only live slots are kept; the entry of a freed slot falls through and is dropped.
        if (slot.live() && !mask.Contains(slot.collider->object().layer())) {
            syncQueue[kept++] = index;
            continue;
        }
        slot.queued = false;
        if (slot.live()) {
            Refresh(index);
        }
    }
    syncQueue.resize(kept);
    keptFor = mask;
    keptUpTo = kept;
    keptForLayerChanges = scene.layerChanges();
}

void PhysicsWorldImpl::TakeInChanges() {
    ReindexLayers();
    // With 100 registered colliders the rebuild comes at 64 inserts, as 128 >= 100; with 1000 it
    // waits for 500.
    if (insertsSinceOptimize >= kMinInsertsBeforeRebuild && insertsSinceOptimize * 2 >= liveCount) {
        broadphase.optimize();
        insertsSinceOptimize = 0;
    }
    if (!scene.movedObjects().empty()) {
        for (const ObjectHandle handle : scene.movedObjects()) {
            SceneObject* object = scene.Resolve(handle);
            // The object may have been destroyed after it moved, in which case its handle resolves
            // to null.
            if (object == nullptr) {
                continue;
            }
            for (const auto& component : object->components()) {
                if (IsColliderType(component->type())) {
                    const auto& collider = static_cast<const Collider&>(*component);
                    if (collider.world_ == owner && collider.slot_ >= 0) {
                        Queue(static_cast<std::uint32_t>(collider.slot_));
                    }
                }
            }
        }
        // From here on the queue is the only record of these moves, which is why SyncLayers must
        // keep the entries it does not refresh.
        scene.ClearMovedObjects();
    }
    for (const std::uint32_t index : terrainSlots) {
        const ColliderSlot& slot = slots[index];
        // A Terrain that was added, removed or replaced shows as a different pointer, and edited
        // heights or size show in the version and size comparison.
        const Terrain* terrain = slot.wanted ? slot.collider->object().GetComponent<Terrain>() : nullptr;
        if (slot.wanted &&
            (terrain != slot.terrain || (terrain != nullptr && (terrain->dataVersion() != slot.terrainVersion ||
                                                                !(terrain->size == slot.terrainSize))))) {
            Queue(index);
        }
    }
}

// Brings one slot up to its collider's present state, whatever changed, so repeating it does no
// more than repeat work. The slot must be live. An unusable shape takes the collider out of the
// world, and the first refresh that finds it usable again puts it back.
void PhysicsWorldImpl::Refresh(std::uint32_t index) {
    ColliderSlot& slot = slots[index];
    // Changes made while the collider is switched off are not lost: shapeDirty stays set, and
    // SetWanted(true) reads everything afresh.
    if (!slot.wanted) {
        return;
    }
    const Collider& collider = *slot.collider;
    const Rigidbody* body = collider.attachedRigidbody();
    slot.bodySerial = body != nullptr ? body->serial() : 0;
    slot.isTrigger = collider.isTrigger();
    const WorldShape shape = ComputeWorldShape(collider);
    bool usable = shape.finite;
    if (!usable) {
        Warn(slot, "its size or its object's placement is not a finite number; it collides with nothing until fixed");
    } else if (!shape.withinBounds) {
        // The load limit of 1e4 applies before scaling, so a collider of size 1e4 on an object
        // scaled by 200 would reach 2e6 and end up here.
        usable = false;
        Warn(slot, "its size or position lies beyond 1e6 m; it collides with nothing until fixed");
    } else if (shape.kind == ShapeKind::Terrain) {
        usable = RefreshTerrain(slot);
    } else if (!slot.bulletShape || slot.shapeDirty || !shape.SameDimensions(slot.shape)) {
        // Needed for a first shape, after a setter, or when the dimensions differ from the last
        // refresh; a plain move keeps the shape. The object is given the new shape before the
        // assignment below frees the old one it pointed to.
        std::unique_ptr<btCollisionShape> built = BuildPrimitiveShape(shape);
        slot.object->setCollisionShape(built.get());
        slot.bulletShape = std::move(built);
    }
    if (!usable) {
        if (slot.inWorld) {
            Leave(index);
        }
        return;
    }
    // Must be stored before PlaceObject, which reads the shape from the slot. Entering comes after
    // placing, because Bullet computes the object's box from its shape and transform on insertion.
    slot.shape = shape;
    slot.shapeDirty = false;
    slot.warned = false;
    PlaceObject(slot);
    if (!slot.inWorld) {
        Enter(index);
    } else {
        world.updateSingleAabb(slot.object.get());
    }
    btVector3 low;
    btVector3 high;
    // Taken from the shape rather than the tree, whose boxes may be stretched by the prediction.
    slot.bulletShape->getAabb(slot.object->getWorldTransform(), low, high);
    slot.aabbMin = FromBullet(low);
    slot.aabbMax = FromBullet(high);
    // The two flags add up to the category: a trigger (1) that belongs to a body (2) gives 3,
    // kTriggerBody.
    SetCategory(index, static_cast<std::uint8_t>((slot.isTrigger ? kTrigger : 0) | (slot.bodySerial != 0 ? kBody : 0)));
    MarkPairDirty(index);
}

bool PhysicsWorldImpl::RefreshTerrain(ColliderSlot& slot) {
    const Terrain* terrain = slot.collider->object().GetComponent<Terrain>();
    if (terrain == nullptr) {
        // Recording null matches what TakeInChanges will see, so the slot is not queued at each
        // sync while the Terrain is missing.
        slot.terrain = nullptr;
        Warn(slot, "there is no Terrain on its object; it collides with nothing");
        return false;
    }
    if (terrain == slot.terrain && slot.grid && terrain->dataVersion() == slot.terrainVersion &&
        terrain->size == slot.terrainSize) {
        return true;
    }
    slot.terrain = terrain;
    slot.terrainVersion = terrain->dataVersion();
    slot.terrainSize = terrain->size;
    // Held by pointer because the shape refers to the grid's samples; moving the pointer into the
    // slot leaves the grid where it is.
    auto grid = std::make_unique<HeightSampleGrid>(HeightSampleGrid::From(*terrain));
    if (grid->empty()) {
        Warn(slot, "its Terrain has no heights (or no positive size); it collides with nothing");
        return false;
    }
    // The old shape reads the old grid's samples: swap the shape in before either is freed.
    std::unique_ptr<btCollisionShape> built = BuildHeightfieldShape(*grid);
    slot.object->setCollisionShape(built.get());
    slot.bulletShape = std::move(built);
    slot.grid = std::move(grid);
    return true;
}

void PhysicsWorldImpl::PlaceObject(ColliderSlot& slot) {
    // A btTransform starts uninitialised, so both branches set rotation and origin.
    btTransform placement;
    if (slot.shape.kind == ShapeKind::Terrain) {
        placement.setIdentity();
        // Bullet centres a heightfield on its own origin, while the terrain is placed by its
        // corner; the offset makes up the difference. slot.grid must be filled by now.
        placement.setOrigin(ToBullet(slot.shape.centre + HeightfieldOffset(*slot.grid)));
    } else {
        const Quaternion& q = slot.shape.rotation;
        placement.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
        placement.setOrigin(ToBullet(slot.shape.centre));
    }
    slot.object->setWorldTransform(placement);
}

void PhysicsWorldImpl::Enter(std::uint32_t index) {
    ColliderSlot& slot = slots[index];
    world.addCollisionObject(slot.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    slot.inWorld = true;
    AddToLayerList(index);
    ++insertsSinceOptimize;
}

void PhysicsWorldImpl::Leave(std::uint32_t index) {
    ColliderSlot& slot = slots[index];
    world.removeCollisionObject(slot.object.get());
    slot.inWorld = false;
    RemoveFromLayerList(index);
    // Events collected before this moment carry the old stint, so they stay recognisable as
    // outdated even if the collider is enabled again right away.
    ++slot.stint;
    // 0xff is no valid category, so the slot leaves its list and joins none.
    SetCategory(index, 0xff);
    EndPairsSilently(index);
}

void PhysicsWorldImpl::SetCategory(std::uint32_t index, std::uint8_t category) {
    ColliderSlot& slot = slots[index];
    // category keeps its old value after the slot leaves, so the index must be tested too, or a
    // collider coming back with the same category would never be listed.
    if (slot.categoryIndex >= 0 && slot.category == category) {
        return;
    }
    if (slot.categoryIndex >= 0) {
        std::vector<std::uint32_t>& list = categories[slot.category];
        // Removes without shifting: the last entry fills the gap and learns its new place.
        // Removing slot 4 from [4, 7, 9] gives [9, 7] with slot 9 at place 0. If the slot is
        // itself the last entry, it is written over itself, so -1 must be assigned afterwards.
        const std::uint32_t moved = list.back();
        list[static_cast<std::size_t>(slot.categoryIndex)] = moved;
        slots[moved].categoryIndex = slot.categoryIndex;
        list.pop_back();
        slot.categoryIndex = -1;
    }
    if (category < categories.size()) {
        slot.category = category;
        slot.categoryIndex = static_cast<std::int32_t>(categories[category].size());
        categories[category].push_back(index);
    }
}

void PhysicsWorldImpl::AddToLayerList(std::uint32_t index) {
    ColliderSlot& slot = slots[index];
    // Remembered because the object's layer may have changed by the time the slot has to be found
    // in its old list. The layer must be 0 to 31, one for each list.
    slot.indexedLayer = slot.collider->object().layer();
    std::vector<std::uint32_t>& list = layerSlots[static_cast<std::size_t>(slot.indexedLayer)];
    slot.layerIndex = static_cast<std::int32_t>(list.size());
    list.push_back(index);
}

void PhysicsWorldImpl::RemoveFromLayerList(std::uint32_t index) {
    ColliderSlot& slot = slots[index];
    if (slot.layerIndex < 0) {
        return;
    }
    std::vector<std::uint32_t>& list = layerSlots[static_cast<std::size_t>(slot.indexedLayer)];
    const std::uint32_t moved = list.back();
    list[static_cast<std::size_t>(slot.layerIndex)] = moved;
    slots[moved].layerIndex = slot.layerIndex;
    list.pop_back();
    slot.layerIndex = -1;
}

void PhysicsWorldImpl::ReindexLayers() {
    // One counter comparison avoids walking the slots when no layer has changed.
    if (scene.layerChanges() == indexedLayerChanges) {
        return;
    }
    indexedLayerChanges = scene.layerChanges();
    for (std::uint32_t index = 0; index < slots.size(); ++index) {
        const ColliderSlot& slot = slots[index];
        // Slots outside the world are in no layer list; they are filed under their current layer
        // when they enter.
        if (slot.inWorld && slot.collider->object().layer() != slot.indexedLayer) {
            RemoveFromLayerList(index);
            AddToLayerList(index);
        }
    }
}

void PhysicsWorldImpl::EndPairsSilently(std::uint32_t index) {
    // erase_if keeps the remaining pairs in order, which the comparison with the next step's
    // sorted list depends on. With the pair gone from the list, that comparison finds no exit to
    // report.
    std::erase_if(pairs, [index](const PairKey& pair) { return pair.first == index || pair.second == index; });
}

void PhysicsWorldImpl::MarkPairDirty(std::uint32_t index) {
    ColliderSlot& slot = slots[index];
    if (!slot.pairDirty) {
        slot.pairDirty = true;
        pairDirty.push_back(index);
    }
}

void PhysicsWorldImpl::Warn(ColliderSlot& slot, const std::string& problem) {
    // Logs once per bad spell instead of at each refresh; Refresh clears the flag when the
    // collider becomes usable again.
    if (slot.warned) {
        return;
    }
    slot.warned = true;
    Log::Error(slot.collider->type().name + " on \"" + slot.collider->object().name() + "\": " + problem);
}

} // namespace dino
