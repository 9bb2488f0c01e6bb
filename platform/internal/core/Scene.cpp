/*
 * Owns the live objects and drives them from creation to destruction, frame by frame. New objects
 * are registered in slots, attached and created, and their behaviours then wait in a queue until
 * the next set-up pass puts them in the handler lists. Removal marks an object, tells its
 * components and moves it to a graveyard, because handlers further up the call stack may still
 * hold pointers to it. ReleaseRemoved later drops the stale list entries and only then frees the
 * memory. Handles pair a slot index with a generation, so a reused slot does not answer to an old
 * handle.
 */
#include "platform/Scene.h"

#include <algorithm>

#include "platform/ComponentType.h"
#include "platform/Log.h"
#include "platform/internal/core/ObjectCloner.h"
#include "platform/internal/core/Scheduler.h"

namespace dino {
namespace {

// Depth first, each parent ahead of its children. RemoveNow works through the subtree in this
// order.
void CollectSubtree(SceneObject& object, std::vector<SceneObject*>& out) {
    out.push_back(&object);
    for (Transform* child : object.transform().children()) {
        CollectSubtree(child->object(), out);
    }
}

Behaviour* AsBehaviour(Component& component) {
    return component.type().isBehaviour ? static_cast<Behaviour*>(&component) : nullptr;
}

} // namespace

Scene::Scene() : scheduler_(std::make_unique<Scheduler>()) {
    // Every bit set means each layer collides with every layer until SetLayersCollide clears a
    // pair.
    std::fill(std::begin(collisionMatrix_), std::end(collisionMatrix_), 0xffffffffu);
    layerNames_[0] = "Default";
}

Scene::~Scene() {
    // Results still on their way belong to objects about to go.
    completions_->Close();
    // Take every object out while the services are still there to hear about it.
    std::vector<SceneObject*> roots;
    // Roots are gathered before any is removed, since removal handlers may create objects and so
    // grow the list being walked here.
    ForEachObject([&](SceneObject& object) {
        if (object.transform().parent() == nullptr) {
            roots.push_back(&object);
        }
    });
    for (SceneObject* root : roots) {
        RemoveNow(*root);
    }
    // Destroys the removed objects while the scheduler and the services still exist.
    ReleaseRemoved();
    scheduler_.reset();
    services_.clear();
}

// --- Queries ------------------------------------------------------------------------------------

SceneObject* Scene::Resolve(ObjectHandle handle) const {
    // Null for an index out of range, for a stale generation, and for an object that RemoveNow has
    // marked but whose slot it has not emptied yet.
    if (handle.index >= slots_.size()) {
        return nullptr;
    }
    const Slot& slot = slots_[handle.index];
    if (slot.generation != handle.generation || slot.object == nullptr || slot.object->removed_) {
        return nullptr;
    }
    return slot.object;
}

// Returns the earliest match in list order. Removed objects stay in the list until ReleaseRemoved,
// hence the check of the flag.
SceneObject* Scene::FindWithTag(const Tag& tag) const {
    for (SceneObject* object : objects_) {
        if (object != nullptr && !object->removed_ && object->activeInHierarchy_ && object->tag_ == tag) {
            return object;
        }
    }
    return nullptr;
}

// Appends to the output without clearing it, so a caller that reuses a vector must empty it first.
void Scene::FindAllWithTag(const Tag& tag, std::vector<SceneObject*>& out) const {
    for (SceneObject* object : objects_) {
        if (object != nullptr && !object->removed_ && object->activeInHierarchy_ && object->tag_ == tag) {
            out.push_back(object);
        }
    }
}

// Unnamed layers are skipped, so an empty name gives -1 like an unknown one.
Layer Scene::LayerNamed(std::string_view name) const {
    for (int i = 0; i < kLayerCount; ++i) {
        if (!layerNames_[i].empty() && layerNames_[i] == name) {
            return i;
        }
    }
    return -1;
}

void Scene::SetLayerName(Layer layer, std::string name) {
    layerNames_[layer & 31] = std::move(name);
}

// Keeps the matrix symmetric by writing both rows: for layers 3 and 5 it changes bit 5 of row 3
// and bit 3 of row 5. Layer numbers wrap at 32.
void Scene::SetLayersCollide(Layer a, Layer b, bool collide) {
    const auto bitA = 1u << (a & 31);
    const auto bitB = 1u << (b & 31);
    if (collide) {
        collisionMatrix_[a & 31] |= bitB;
        collisionMatrix_[b & 31] |= bitA;
    } else {
        collisionMatrix_[a & 31] &= ~bitB;
        collisionMatrix_[b & 31] &= ~bitA;
    }
}

Component* Scene::FindComponentBySerial(const SceneObject& object, std::uint64_t serial) const {
    for (const auto& component : object.components()) {
        if (component->serial() == serial) {
            return component.get();
        }
    }
    return nullptr;
}

// --- Creation -----------------------------------------------------------------------------------

void Scene::Register(std::unique_ptr<SceneObject> object) {
    std::uint32_t index;
    // A freed slot is reused before the arrays grow. slots_ and owned_ grow together, so one index
    // serves both.
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        owned_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.object = object.get();
    // The handle takes the slot's current generation, which RemoveNow raised when the previous
    // occupant left.
    object->handle_ = {index, slot.generation};
    object->scene_ = this;
    object->creationOrder_ = nextCreationOrder_++;
    objects_.push_back(object.get());
    owned_[index] = std::move(object);
    ++liveObjects_;
}

// The object is registered before it gets its parent, so it already has its handle and scene when
// the hierarchy changes.
SceneObject& Scene::CreateObject(std::string name, Transform* parent) {
    auto object = std::unique_ptr<SceneObject>(new SceneObject());
    object->SetName(std::move(name));
    SceneObject& created = *object;
    Register(std::move(object));
    if (parent != nullptr) {
        created.transform().SetParent(parent, false);
    }
    return created;
}

// Serial 0 means not numbered yet; a component that already has a serial keeps it, so handles that
// refer to it still match. On an inactive owner the component is only attached, and its creation
// waits until ActivationChanged reports the owner active.
void Scene::AttachComponent(Component& component) {
    if (component.serial_ == 0) {
        component.serial_ = nextSerial_++;
    }
    if (Behaviour* behaviour = AsBehaviour(component)) {
        behaviour->creationOrder_ = nextCreationOrder_++;
    }
    component.OnAttached();
    SceneObject& owner = component.object();
    if (owner.activeInHierarchy_ && !owner.removed_) {
        CreateAndNotify(component);
    }
}

// Callers make sure the owner is active. OnCreate then runs once in a behaviour's life, even if
// the behaviour itself is disabled. The flag is set before the call, so a handler that leads back
// here does not start creation again.
void Scene::CreateAndNotify(Component& component) {
    if (Behaviour* behaviour = AsBehaviour(component); behaviour != nullptr && !behaviour->created_) {
        behaviour->created_ = true;
        Guarded(*behaviour, "creation", [behaviour] { behaviour->OnCreate(); });
    }
    NotifyActivation(component);
}

// Reports changes only: the state is compared with the one last reported, so repeated calls are
// harmless and callers need not track what has been announced.
void Scene::NotifyActivation(Component& component) {
    const bool now = component.isActiveAndEnabled() && !component.object().removed_ && !IsRemovedComponent(component);
    if (now == component.reportedActive_) {
        return;
    }
    // Stored before the handlers run, so a handler that disables its own component is compared
    // with the new state and gets its matching disabled call.
    component.reportedActive_ = now;
    component.OnActivationChanged(now);
    Behaviour* behaviour = AsBehaviour(component);
    if (behaviour == nullptr) {
        return;
    }
    if (now) {
        Guarded(*behaviour, "enabled", [behaviour] { behaviour->OnEnabled(); });
        // Queued even if OnEnabled has just disabled the behaviour again; RunSetUps filters such
        // entries out, and the next enabling queues them anew.
        QueueSetUp(*behaviour);
    } else {
        Guarded(*behaviour, "disabled", [behaviour] { behaviour->OnDisabled(); });
    }
}

// Only behaviours carry a removed flag of their own; other components always give false here.
bool Scene::IsRemovedComponent(Component& component) {
    const Behaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr && behaviour->removed_;
}

// Expects a non-empty tree with its root first and parents ahead of children. The steps are
// ordered: register all, place the root, work out activity, attach all, then create.
SceneObject& Scene::Adopt(std::vector<std::unique_ptr<SceneObject>> tree, Transform* parent,
                          const Placement& placement) {
    std::vector<SceneObject*> created;
    created.reserve(tree.size());
    for (auto& object : tree) {
        created.push_back(object.get());
        Register(std::move(object));
    }
    SceneObject& root = *created.front();
    if (parent != nullptr) {
        root.transform_.SetParent(parent, false);
    }
    // Done after parenting, so the requested position and rotation are set with the parent already
    // in place.
    if (placement.worldPlacement) {
        root.transform_.SetPositionAndRotation(placement.position, placement.rotation);
    }
    // A template's objects carry the template's activity; recompute it in its new place.
    for (SceneObject* object : created) {
        const Transform* up = object->transform_.parent();
        // Reads the parent's freshly computed flag, which works because parents come first. With
        // an inactive root, an active child ends up inactive in the hierarchy.
        object->activeInHierarchy_ = object->activeSelf_ && (up == nullptr || up->object().activeInHierarchy_);
    }
    // Platform components first see the whole tree in place, then the behaviours are created,
    // so a creation step can already find colliders and children.
    for (SceneObject* object : created) {
        for (const auto& component : object->components_) {
            if (component->serial_ == 0) {
                component->serial_ = nextSerial_++;
            }
            if (Behaviour* behaviour = AsBehaviour(*component)) {
                behaviour->creationOrder_ = nextCreationOrder_++;
            }
            component->OnAttached();
        }
    }
    for (SceneObject* object : created) {
        // A creation step may remove what it was created with.
        if (object->removed_ || !object->activeInHierarchy_) {
            continue;
        }
        // Indexed with the size read anew each time, because creation may add components. Those
        // were already created by AttachComponent; created_ and reportedActive_ turn the second
        // visit here into a no-op.
        for (std::size_t i = 0; i < object->components_.size() && !object->removed_; ++i) {
            CreateAndNotify(*object->components_[i]);
        }
    }
    return root;
}

// The cloner draws serials from the scene's own counter, which it advances by reference.
SceneObject& Scene::Instantiate(const ObjectTemplate& source) {
    return Adopt(ObjectCloner::Clone(source.root(), nextSerial_), nullptr, {});
}

SceneObject& Scene::Instantiate(const ObjectTemplate& source, Transform* parent) {
    return Adopt(ObjectCloner::Clone(source.root(), nextSerial_), parent, {});
}

SceneObject& Scene::Instantiate(const ObjectTemplate& source, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
    return Adopt(ObjectCloner::Clone(source.root(), nextSerial_), parent, {true, position, rotation});
}

void Scene::CreateSceneContent(const ObjectTemplate& content) {
    // Clone the whole content at once so references between root objects are remapped, then
    // drop the holder object: its children become the scene's roots.
    std::vector<std::unique_ptr<SceneObject>> copies = ObjectCloner::Clone(content.root(), nextSerial_);
    std::unique_ptr<SceneObject> holder = std::move(copies.front());
    std::vector<std::vector<std::unique_ptr<SceneObject>>> trees;
    // Depth-first order lets one pass split the copies: a child of the holder opens a new tree,
    // and what follows belongs to it until the next such child. Holder, A, A1, B becomes the trees
    // A, A1 and B.
    for (std::size_t i = 1; i < copies.size(); ++i) {
        if (copies[i]->transform_.parent_ == &holder->transform_) {
            copies[i]->transform_.parent_ = nullptr;
            trees.emplace_back();
        }
        trees.back().push_back(std::move(copies[i]));
    }
    // The holder dies when this function returns while its former children live on, so the links
    // between them are cut on both sides.
    holder->transform_.children_.clear();
    // Every root is registered before any is created, so creation steps can find each other.
    std::vector<SceneObject*> created;
    for (auto& tree : trees) {
        for (auto& object : tree) {
            created.push_back(object.get());
            Register(std::move(object));
        }
    }
    // Attaching finishes for the whole scene before the next loop runs the first OnCreate, so
    // creation steps find all platform components attached.
    for (SceneObject* object : created) {
        const Transform* up = object->transform_.parent();
        object->activeInHierarchy_ = object->activeSelf_ && (up == nullptr || up->object().activeInHierarchy_);
        for (const auto& component : object->components_) {
            if (Behaviour* behaviour = AsBehaviour(*component)) {
                behaviour->creationOrder_ = nextCreationOrder_++;
            }
            component->OnAttached();
        }
    }
    for (SceneObject* object : created) {
        if (object->removed_ || !object->activeInHierarchy_) {
            continue;
        }
        for (std::size_t i = 0; i < object->components_.size() && !object->removed_; ++i) {
            CreateAndNotify(*object->components_[i]);
        }
    }
}

// --- Activation ---------------------------------------------------------------------------------

void Scene::ActivationChanged(SceneObject& object) {
    const bool active = object.activeInHierarchy_;
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& component = *object.components_[i];
        if (active) {
            CreateAndNotify(component);
        } else {
            NotifyActivation(component);
            if (Behaviour* behaviour = AsBehaviour(component)) {
                // Routines stop with their object; delayed calls carry on.
                scheduler_->KillRoutines(*behaviour);
            }
        }
        if (object.removed_ || object.activeInHierarchy_ != active) {
            return; // a handler changed the object again; that change notifies on its own
        }
    }
}

void Scene::ComponentEnabledChanged(Component& component) {
    if (component.object().activeInHierarchy_) {
        CreateAndNotify(component);
    }
}

// The two flags keep a behaviour from being queued twice and from being set up again when it is
// re-enabled later.
void Scene::QueueSetUp(Behaviour& behaviour) {
    if (!behaviour.setUpDone_ && !behaviour.setUpQueued_) {
        behaviour.setUpQueued_ = true;
        pendingSetUps_.push_back(&behaviour);
    }
}

// --- Removal ------------------------------------------------------------------------------------

void Scene::Remove(SceneObject& object) {
    if (!object.removed_) {
        endOfFrameRemovals_.push_back(object.handle());
    }
}

void Scene::RemoveAfter(SceneObject& object, float seconds) {
    if (!object.removed_) {
        // Negative delays count as zero. The due time is on the scene clock, and RunFrame runs due
        // entries only while the time scale is above zero.
        scheduler_->AddRemoval(object.handle(), time_.time() + std::max(seconds, 0.0f));
    }
}

// Takes the object out with all its descendants at once, but leaves the memory to ReleaseRemoved.
// Does nothing for an object already removed or belonging to another scene.
void Scene::RemoveNow(SceneObject& object) {
    if (object.removed_ || object.scene_ != this) {
        return;
    }
    std::vector<SceneObject*> subtree;
    CollectSubtree(object, subtree);
    // Mark first, so handlers below see the objects as gone and cannot remove them twice.
    for (SceneObject* each : subtree) {
        each->removed_ = true;
    }
    // The whole subtree hears that it is disabled before any OnRemoved runs in the next loop.
    for (SceneObject* each : subtree) {
        for (std::size_t i = 0; i < each->components_.size(); ++i) {
            NotifyActivation(*each->components_[i]);
        }
    }
    for (SceneObject* each : subtree) {
        for (std::size_t i = 0; i < each->components_.size(); ++i) {
            Component& component = *each->components_[i];
            if (Behaviour* behaviour = AsBehaviour(component)) {
                behaviour->removed_ = true;
                // A behaviour that never had OnCreate, because its object was never active, gets
                // no OnRemoved either.
                if (behaviour->created_) {
                    Guarded(*behaviour, "removal", [behaviour] { behaviour->OnRemoved(); });
                }
                scheduler_->KillAll(*behaviour);
            }
            component.OnDetached();
        }
    }
    // Only the top object leaves its parent; links inside the subtree stay as they are.
    object.transform_.DetachFromParent();
    for (SceneObject* each : subtree) {
        Slot& slot = slots_[each->handle_.index];
        slot.object = nullptr;
        // Makes old handles stale: if slot 3 held generation 5, the next occupant gets generation
        // 6, and a handle of 3 and 5 resolves to null.
        ++slot.generation;
        freeSlots_.push_back(each->handle_.index);
        graveyard_.push_back(std::move(owned_[each->handle_.index]));
        --liveObjects_;
    }
    objectsDirty_ = true;
    handlerListsDirty_ = true;
}

// Ignores a component that its owner no longer lists, and owners outside this scene.
void Scene::RemoveComponentNow(Component& component) {
    SceneObject& owner = component.object();
    auto& list = owner.components_;
    const auto at = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &component; });
    if (at == list.end() || owner.scene_ != this) {
        return;
    }
    Behaviour* behaviour = AsBehaviour(component);
    if (behaviour != nullptr) {
        // Must come before NotifyActivation, which reads this flag to decide that the behaviour is
        // now inactive.
        behaviour->removed_ = true;
    }
    NotifyActivation(component);
    if (behaviour != nullptr) {
        if (behaviour->created_) {
            Guarded(*behaviour, "removal", [behaviour] { behaviour->OnRemoved(); });
        }
        scheduler_->KillAll(*behaviour);
    }
    component.OnDetached();
    // Find it again: a handler may have added components.
    const auto again = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &component; });
    componentGraveyard_.push_back(std::move(*again));
    list.erase(again);
    handlerListsDirty_ = true;
}

// Frees what was removed. The lists are pruned first because the tests read flags inside the
// objects, which must still exist at that point. The dirty flags spare quiet frames the walk
// through the lists.
void Scene::ReleaseRemoved() {
    if (handlerListsDirty_) {
        const auto prune = [](std::vector<Behaviour*>& list, std::uint8_t hook) {
            std::erase_if(list, [hook](Behaviour* b) { return b->removed_ || !(b->hooks_ & hook); });
        };
        prune(frameHandlers_, Behaviour::kFrameHook);
        prune(physicsHandlers_, Behaviour::kPhysicsHook);
        prune(afterFrameHandlers_, Behaviour::kAfterFrameHook);
        std::erase_if(pendingSetUps_, [](Behaviour* b) { return b->removed_; });
        handlerListsDirty_ = false;
    }
    if (objectsDirty_) {
        std::erase_if(objects_, [](SceneObject* o) { return o == nullptr || o->removed_; });
        objectsDirty_ = false;
    }
    graveyard_.clear();
    componentGraveyard_.clear();
}

// --- Frame loop ---------------------------------------------------------------------------------

void Scene::Guarded(Behaviour& behaviour, const char* handler, const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        Log::Exception(behaviour.object().name() + " (" + handler + ")", error);
    } catch (...) {
        Log::Error(behaviour.object().name() + " (" + handler + "): a non-standard exception");
    }
}

template <class F>
void Scene::RunHandlers(std::vector<Behaviour*>& list, std::uint8_t hook, F&& call) {
    // The lists only grow in the set-up pass, so indices stay valid while handlers run.
    const std::size_t count = list.size();
    // Entries can be removed or disabled by handlers that ran earlier in this pass, so each is
    // checked right before its call.
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = list[i];
        if (b->removed_ || !(b->hooks_ & hook) || !b->enabled_ || !b->owner_->activeInHierarchy_) {
            continue;
        }
        try {
            call(*b);
        } catch (const std::exception& error) {
            Log::Exception(b->object().name() + " (frame handler)", error);
        } catch (...) {
            Log::Error(b->object().name() + " (frame handler): a non-standard exception");
        }
        // The bit went away during the call. The entry is only marked for pruning, since erasing
        // it here would shift the indices still to come.
        if (!(b->hooks_ & hook)) {
            handlerListsDirty_ = true;
        }
    }
}

// Repeats until the queue is empty, so behaviours enabled by a set-up get theirs in the same pass.
void Scene::RunSetUps() {
    while (!pendingSetUps_.empty()) {
        std::vector<Behaviour*> batch;
        batch.swap(pendingSetUps_);
        for (Behaviour* b : batch) {
            // Cleared before the filter, so a behaviour dropped from this batch can be queued
            // again.
            b->setUpQueued_ = false;
        }
        std::erase_if(batch, [](Behaviour* b) { return b->removed_ || b->setUpDone_ || !b->isActiveAndEnabled(); });
        std::stable_sort(batch.begin(), batch.end(), [](const Behaviour* a, const Behaviour* b) {
            const int pa = a->SetUpPriority();
            const int pb = b->SetUpPriority();
            // Lower priority goes first and ties follow creation. Priorities 0, -5 and 0 with
            // orders 7, 9 and 3 run as 9, 3, 7.
            return pa != pb ? pa < pb : a->creationOrder_ < b->creationOrder_;
        });
        for (Behaviour* b : batch) {
            // An earlier set-up may have removed or disabled this one; it is queued again when enabled.
            if (b->removed_ || b->setUpDone_ || !b->isActiveAndEnabled()) {
                continue;
            }
            // Set before the call, so a set-up that throws is not tried again; the behaviour still
            // joins the handler lists.
            b->setUpDone_ = true;
            Guarded(*b, "set-up", [b] { b->OnSetUp(); });
            if (b->removed_) {
                continue;
            }
            // Joins all three lists whatever its hooks are; RunHandlers skips missing hooks and
            // ReleaseRemoved prunes them. Handlers therefore run in set-up order.
            frameHandlers_.push_back(b);
            physicsHandlers_.push_back(b);
            afterFrameHandlers_.push_back(b);
        }
    }
}

// Runs as many fixed steps as the elapsed time covers and carries the rest over. With a step of
// 0.02 and 0.05 accumulated, two steps run and about 0.01 stays for the next frame.
void Scene::RunPhysicsSteps() {
    if (time_.timeScale() <= 0.0f) {
        return;
    }
    physicsAccumulator_ += time_.deltaTime();
    const double step = time_.fixedDeltaTime();
    while (physicsAccumulator_ >= step) {
        physicsAccumulator_ -= step;
        RunHandlers(physicsHandlers_, Behaviour::kPhysicsHook, [](Behaviour& b) { b.OnPhysicsStep(); });
        for (std::size_t i = 0; i < services_.size(); ++i) {
            services_[i].service->PhysicsStep(*this);
        }
    }
}

// The order is a contract: set-ups come before any handler, physics before OnFrame, and animation
// after OnAfterFrame. At time scale zero OnFrame still runs, while physics and scheduled work
// pause.
void Scene::RunFrame(float realSeconds) {
    time_.BeginFrame(realSeconds);
    RunSetUps();
    RunPhysicsSteps();
    completions_->Drain();
    RunHandlers(frameHandlers_, Behaviour::kFrameHook, [](Behaviour& b) { b.OnFrame(); });
    if (time_.timeScale() > 0.0f) {
        scheduler_->RunDue(*this, time_.time());
    }
    for (std::size_t i = 0; i < services_.size(); ++i) {
        services_[i].service->NavigationStep(*this, time_.deltaTime());
    }
    RunHandlers(afterFrameHandlers_, Behaviour::kAfterFrameHook, [](Behaviour& b) { b.OnAfterFrame(); });
    for (std::size_t i = 0; i < services_.size(); ++i) {
        services_[i].service->AnimationStep(*this, time_.deltaTime());
    }
    EndFrame();
}

// Pending removals finish before a requested scene is loaded, and memory is released last, when
// both have added to the graveyard.
void Scene::EndFrame() {
    // A removal's handlers may schedule more removals for this frame; they happen too.
    while (!endOfFrameRemovals_.empty()) {
        std::vector<ObjectHandle> due;
        due.swap(endOfFrameRemovals_);
        for (const ObjectHandle handle : due) {
            if (SceneObject* object = Resolve(handle)) {
                RemoveNow(*object);
            }
        }
    }
    if (!requestedScene_.empty()) {
        SwitchScene();
    }
    ReleaseRemoved();
}

// --- Scenes -------------------------------------------------------------------------------------

bool Scene::LoadSceneNow(std::string_view name) {
    requestedScene_ = std::string(name);
    const bool loaded = SwitchScene();
    ReleaseRemoved();
    return loaded;
}

bool Scene::SwitchScene() {
    const std::string name = std::exchange(requestedScene_, {});
    std::string error;
    // The content is fetched before anything is removed, so a failed load leaves the current scene
    // running.
    std::shared_ptr<const ObjectTemplate> content = sceneSource_ ? sceneSource_(name, error) : nullptr;
    if (content == nullptr) {
        Log::Error("cannot load scene \"" + name + "\": " + (error.empty() ? "no scene source" : error));
        return false;
    }
    std::vector<SceneObject*> leaving;
    ForEachObject([&](SceneObject& object) {
        // Only roots are tested: a descendant stays or goes with its root, whatever its own flag
        // says.
        if (object.transform().parent() == nullptr && !object.survivesLoads_) {
            leaving.push_back(&object);
        }
    });
    for (SceneObject* root : leaving) {
        RemoveNow(*root);
    }
    for (std::size_t i = 0; i < services_.size(); ++i) {
        services_[i].service->SceneSwitching(*this);
    }
    currentContent_ = content; // the scene's objects may point into its template assets
    activeSceneName_ = name;
    // Requests made before this point keep waiting for the end of the frame; only later ones go
    // with the load.
    const std::size_t removalsBefore = endOfFrameRemovals_.size();
    CreateSceneContent(*content);
    RemoveScheduledDuringLoad(removalsBefore);
    return true;
}

void Scene::RemoveScheduledDuringLoad(std::size_t first) {
    // An object that asks for its removal while its scene is created (a second copy of a player
    // kept across loads) goes with the load itself, so it never gets a set-up or a frame.
    while (endOfFrameRemovals_.size() > first) {
        // With 2 older requests and 3 new ones, entries 2 to 4 are taken and the queue shrinks
        // back to 2. Handlers may add more, hence the loop.
        std::vector<ObjectHandle> due(endOfFrameRemovals_.begin() + static_cast<std::ptrdiff_t>(first),
                                      endOfFrameRemovals_.end());
        endOfFrameRemovals_.resize(first);
        for (const ObjectHandle handle : due) {
            if (SceneObject* object = Resolve(handle)) {
                RemoveNow(*object);
            }
        }
    }
}

// --- Moves --------------------------------------------------------------------------------------

void Scene::WatchMoves(SceneObject& object) {
    object.transform_.watched_ = true;
    object.transform_.NoteWatchedBelow();
}

void Scene::NoteMoved(Transform& transform) {
    movedObjects_.push_back(transform.object().handle());
}

// Objects removed since they moved no longer resolve and are skipped.
void Scene::ClearMovedObjects() {
    for (const ObjectHandle handle : movedObjects_) {
        if (SceneObject* object = Resolve(handle)) {
            object->transform_.noted_ = false;
        }
    }
    movedObjects_.clear();
}

} // namespace dino
