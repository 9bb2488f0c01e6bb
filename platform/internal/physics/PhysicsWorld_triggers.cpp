// Trigger pairs: each step re-examines only the colliders that changed since the last one, keeps
// every other pair as it was, and turns the difference between the two pair lists into events.

#include <algorithm>
#include <array>

#include "platform/Behaviour.h"
#include "platform/Physics.h"
#include "platform/internal/physics/PhysicsWorldImpl.h"

namespace dino {
namespace {

// Below this many possible partners a changed collider checks them one by one instead of asking
// the tree (the usual case: a hundred enemies and only the player's few volumes to meet).
constexpr std::size_t kDirectPartnerLimit = 32;
// Contact points this close count as touching, so faces that meet exactly are not lost to rounding.
constexpr btScalar kTouchTolerance = 1e-4f;

bool BoxesOverlap(const ColliderSlot& a, const ColliderSlot& b) {
    return a.aabbMin.x <= b.aabbMax.x && b.aabbMin.x <= a.aabbMax.x && a.aabbMin.y <= b.aabbMax.y &&
           b.aabbMin.y <= a.aabbMax.y && a.aabbMin.z <= b.aabbMax.z && b.aabbMin.z <= a.aabbMax.z;
}

// The library reports a pair's contact points one by one; a single one within tolerance is enough,
// so the flag is set but not cleared again. Overlapping shapes report a negative distance and pass
// as well.
struct TouchResult : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        touching = touching || point.getDistance() <= kTouchTolerance;
        return 0.0f;
    }
};

struct CandidateCollector : btBroadphaseAabbCallback {
    std::vector<std::uint32_t>& out;
    const std::vector<ColliderSlot>& slots;
    std::uint8_t partners;
    CandidateCollector(std::vector<std::uint32_t>& out, const std::vector<ColliderSlot>& slots, std::uint8_t partners)
        : out(out), slots(slots), partners(partners) {}
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto index = static_cast<std::uint32_t>(object->getUserIndex());
        // The mask holds one bit per category: with 0b101, categories 0 and 2 are collected and
        // category 1 is skipped.
        if ((partners >> slots[index].category) & 1u) {
            out.push_back(index);
        }
        return true;
    }
};

// Puts the lower serial first so that a pair has one key whichever side found it; removing
// duplicates and merging the sorted lists depend on that. Serial 7 in slot 3 and serial 4 in slot
// 9 give {4, 7, 9, 3} either way round.
PairKey MakeKey(const ColliderSlot& a, std::uint32_t ai, const ColliderSlot& b, std::uint32_t bi) {
    if (a.serial < b.serial) {
        return {a.serial, b.serial, ai, bi};
    }
    return {b.serial, a.serial, bi, ai};
}

} // namespace

// The order matters: sync first so that shapes and boxes are current, find the touching pairs of
// changed colliders, merge them with the kept pairs into next, compare next with pairs for events,
// and only then replace pairs and call handlers.
void PhysicsWorldImpl::Step() {
    SyncPending();
    std::sort(pairDirty.begin(), pairDirty.end());
    pairDirty.erase(std::unique(pairDirty.begin(), pairDirty.end()), pairDirty.end());
    found.clear();
    for (const std::uint32_t index : pairDirty) {
        if (slots[index].pairDirty && slots[index].inWorld) {
            FindTouching(index);
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());

    // Pairs of two unchanged colliders still overlap; only their layers may have changed.
    next.clear();
    auto fresh = found.begin();
    for (const PairKey& pair : pairs) {
        const ColliderSlot& a = slots[pair.first];
        const ColliderSlot& b = slots[pair.second];
        // A pair with a changed collider is dropped here even if it still touches, because
        // FindTouching has already put it in found in that case. This also means the two merged
        // lists have no entry in common.
        if (a.pairDirty || b.pairDirty || !Qualifies(a, b)) {
            continue;
        }
        for (; fresh != found.end() && *fresh < pair; ++fresh) {
            next.push_back(*fresh);
        }
        next.push_back(pair);
    }
    next.insert(next.end(), fresh, found.end());

    CollectEvents();
    // The flags are cleared after the merge, which reads them, and before Dispatch, so a mark set
    // while handlers run is kept for the next step.
    for (const std::uint32_t index : pairDirty) {
        slots[index].pairDirty = false;
    }
    pairDirty.clear();
    pairs.swap(next);
    Dispatch();
}

// Adds up how many colliders the partner categories hold and picks the direct walk or the tree.
// Both end in Consider, so the choice affects only the cost.
void PhysicsWorldImpl::FindTouching(std::uint32_t index) {
    const std::uint8_t partners = kPartnerCategories[slots[index].category];
    std::size_t possible = 0;
    for (std::uint8_t k = 0; k < categories.size(); ++k) {
        possible += ((partners >> k) & 1u) ? categories[k].size() : 0;
    }
    if (possible <= kDirectPartnerLimit) {
        for (std::uint8_t k = 0; k < categories.size(); ++k) {
            if ((partners >> k) & 1u) {
                for (const std::uint32_t other : categories[k]) {
                    Consider(index, other);
                }
            }
        }
        return;
    }
    candidates.clear();
    CandidateCollector collector(candidates, slots, partners);
    broadphase.aabbTest(ToBullet(slots[index].aabbMin), ToBullet(slots[index].aabbMax), collector);
    for (const std::uint32_t other : candidates) {
        Consider(index, other);
    }
}

void PhysicsWorldImpl::Consider(std::uint32_t index, std::uint32_t other) {
    ColliderSlot& a = slots[index];
    ColliderSlot& b = slots[other];
    // Two changed colliders are examined once, from the older one's side.
    if (index == other || (b.pairDirty && b.serial < a.serial) || !BoxesOverlap(a, b) || !Qualifies(a, b)) {
        return;
    }
    if (Touching(a, b)) {
        found.push_back(MakeKey(a, index, b, other));
    }
}

bool PhysicsWorldImpl::Qualifies(const ColliderSlot& a, const ColliderSlot& b) const {
    // At least one side must be a trigger and at least one must have a body; a bodySerial of 0
    // means no body.
    if (!a.inWorld || !b.inWorld || !(a.isTrigger || b.isTrigger) || (a.bodySerial == 0 && b.bodySerial == 0)) {
        return false;
    }
    // The colliders of one body are one thing; its parts do not trigger on each other.
    if (a.bodySerial != 0 && a.bodySerial == b.bodySerial) {
        return false;
    }
    // Layers are read afresh from the objects, so a changed layer ends an otherwise unchanged pair
    // at the next step.
    return scene.LayersCollide(a.collider->object().layer(), b.collider->object().layer());
}

// Uses the project's own geometry when a sphere or two capsules are involved and leaves the rest,
// such as box against box or capsule against terrain, to the library. The sphere cases come first
// and also cover a sphere against terrain.
bool PhysicsWorldImpl::Touching(ColliderSlot& a, ColliderSlot& b) {
    if (a.shape.kind == ShapeKind::Sphere) {
        return SphereTouches(b, a.shape.centre, a.shape.radius);
    }
    if (b.shape.kind == ShapeKind::Sphere) {
        return SphereTouches(a, b.shape.centre, b.shape.radius);
    }
    if (a.shape.kind == ShapeKind::Capsule && b.shape.kind == ShapeKind::Capsule) {
        return CapsulesTouch(a.shape, b.shape);
    }
    TouchResult result;
    world.contactPairTest(a.object.get(), b.object.get(), result);
    return result.touching;
}

// Walks two lists sorted by key side by side: a key only in pairs has exited, one only in next has
// entered, and one in both is staying. Old A, B and new B, C give Exited A, Staying B, Entered C.
void PhysicsWorldImpl::CollectEvents() {
    events.clear();
    const auto add = [&](TriggerPhase phase, const PairKey& pair) {
        const ColliderSlot& a = slots[pair.first];
        const ColliderSlot& b = slots[pair.second];
        // Generation and stint are copied now so that Current can later tell whether a handler has
        // changed either collider since the event was recorded.
        events.push_back({phase, pair.first, pair.second, a.generation, b.generation, a.stint, b.stint});
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < pairs.size() || j < next.size()) {
        if (j == next.size() || (i < pairs.size() && pairs[i] < next[j])) {
            add(TriggerPhase::Exited, pairs[i++]);
        } else if (i == pairs.size() || next[j] < pairs[i]) {
            add(TriggerPhase::Entered, next[j++]);
        } else {
            add(TriggerPhase::Staying, next[j]);
            ++i;
            ++j;
        }
    }
}

// --- Delivery ------------------------------------------------------------------------------------

void PhysicsWorldImpl::Dispatch() {
    // Handlers cannot step the world, so `events` stays as it is while it is walked.
    for (std::size_t i = 0; i < events.size(); ++i) {
        Deliver(events[i]);
    }
}

bool PhysicsWorldImpl::Current(std::uint32_t index, std::uint32_t generation, std::uint32_t stint) const {
    const ColliderSlot& slot = slots[index];
    return slot.live() && slot.generation == generation && slot.stint == stint && slot.inWorld;
}

// All of the first side's handlers run before the second side's, and the second side is skipped
// once either collider is no longer current.
void PhysicsWorldImpl::Deliver(const TriggerEvent& event) {
    if (DeliverSide(event, true)) {
        DeliverSide(event, false);
    }
}

namespace {

bool Wants(const Behaviour& behaviour, TriggerPhase phase) {
    switch (phase) {
    case TriggerPhase::Entered:
        return BehaviourAccess::WantsTriggerEntered(behaviour);
    case TriggerPhase::Staying:
        return BehaviourAccess::WantsTriggerStaying(behaviour);
    case TriggerPhase::Exited:
        return BehaviourAccess::WantsTriggerExited(behaviour);
    }
    return false;
}

void Call(Behaviour& behaviour, TriggerPhase phase, Collider& other) {
    switch (phase) {
    case TriggerPhase::Entered:
        BehaviourAccess::TriggerEntered(behaviour, other);
        break;
    case TriggerPhase::Staying:
        BehaviourAccess::TriggerStaying(behaviour, other);
        break;
    case TriggerPhase::Exited:
        BehaviourAccess::TriggerExited(behaviour, other);
        break;
    }
}

// Compares addresses without reading through the pointer, so it can be asked about a behaviour
// that a handler has destroyed.
bool StillOn(const SceneObject& object, const Behaviour* behaviour) {
    const auto& components = object.components();
    return std::any_of(components.begin(), components.end(), [&](const auto& c) { return c.get() == behaviour; });
}

// The behaviours of one object that want this kind of event, gathered before any is called so
// that components added or removed by a handler do not shift the walk.
struct Listeners {
    std::array<Behaviour*, 16> fixed{};
    std::vector<Behaviour*> more;
    std::size_t count = 0;

    // The first 16 go into the array and need no heap memory; later ones go to the vector, so
    // index 17 is more[1].
    void Add(Behaviour* behaviour) {
        if (count < fixed.size()) {
            fixed[count] = behaviour;
        } else {
            more.push_back(behaviour);
        }
        ++count;
    }
    Behaviour* operator[](std::size_t i) const { return i < fixed.size() ? fixed[i] : more[i - fixed.size()]; }
};

} // namespace

// Returns false as soon as either collider is no longer current, which makes Deliver drop what
// remains of the event. Exit events are held to the same test, so a collider that has left the
// world gets none.
bool PhysicsWorldImpl::DeliverSide(const TriggerEvent& event, bool firstSide) {
    const std::uint32_t self = firstSide ? event.first : event.second;
    const std::uint32_t other = firstSide ? event.second : event.first;
    const auto live = [&] {
        return Current(event.first, event.firstGeneration, event.firstStint) &&
               Current(event.second, event.secondGeneration, event.secondStint);
    };
    const auto deliverTo = [&](SceneObject& target) {
        Listeners listeners;
        for (const auto& component : target.components()) {
            if (component->type().isBehaviour && Wants(static_cast<const Behaviour&>(*component), event.phase)) {
                listeners.Add(static_cast<Behaviour*>(component.get()));
            }
        }
        for (std::size_t i = 0; i < listeners.count; ++i) {
            if (!live()) {
                return false;
            }
            Behaviour* behaviour = listeners[i];
            // StillOn must come before isActiveAndEnabled, which is called on the behaviour itself
            // and needs it to exist.
            if (!target.isRemoved() && StillOn(target, behaviour) && behaviour->isActiveAndEnabled()) {
                Call(*behaviour, event.phase, *slots[other].collider);
            }
        }
        return live();
    };
    if (!live()) {
        return false;
    }
    SceneObject& own = slots[self].collider->object();
    if (!deliverTo(own)) {
        return false;
    }
    // Looked up after the first delivery: a handler may have given or taken the body.
    const Rigidbody* body = slots[self].collider->attachedRigidbody();
    // A body on the collider's own object was served by the first delivery; a second one would
    // call its handlers twice.
    if (body != nullptr && &body->object() != &own) {
        return deliverTo(body->object());
    }
    return true;
}

} // namespace dino
