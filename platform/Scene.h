#pragma once
// The running world: every scene object, the frame loop that drives their behaviours, game time,
// random numbers and the per-scene services. One Scene stands for the whole loaded game; loading
// a scene by name replaces its objects (apart from those kept across loads).
//
// Frame loop, per RunFrame:
//   1. clock (Time::BeginFrame)
//   2. set-ups of behaviours not yet set up, by priority then creation order; behaviours created
//      during this pass also set up in it
//   3. physics steps on the fixed step: physics-step handlers, then each service's PhysicsStep
//      (collision and trigger events); none while the time scale is 0
//   3b. completions posted by worker threads (CompletionQueue), oldest first: the world is
//      settled for the frame and every per-frame handler sees their results the same frame
//   4. per-frame handlers, then due stepped routines and delayed calls (game time)
//   5. each service's NavigationStep
//   6. after-frame handlers
//   7. each service's AnimationStep
//   8. end of frame: removals scheduled for it, then a requested scene load (removals asked for
//      while the new scene is created happen with the load, before any set-up)
// Frame-thread only. A handler that throws is logged with its object's name; the loop goes on.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/CompletionQueue.h"
#include "platform/Math.h"
#include "platform/ObjectTemplate.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/SceneService.h"
#include "platform/Time.h"

namespace dino {

class Preferences;
class Scheduler;

/// Returns the content of the named scene (its root objects are the template root's children),
/// or null with a message in `error`.
using SceneSource = std::function<std::shared_ptr<const ObjectTemplate>(std::string_view name, std::string& error)>;

/// A reference to a component that may be removed: resolving it afterwards gives null.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(T* component)
        : object_(component ? component->object().handle() : ObjectHandle{}),
          serial_(component ? component->serial() : 0), component_(component) {}
    /// The component, or null when it (or its object) is gone.
    T* Resolve(const Scene& scene) const;
    explicit operator bool() const { return serial_ != 0; }
    friend bool operator==(const Handle& a, const Handle& b) { return a.serial_ == b.serial_; }

private:
    ObjectHandle object_;
    std::uint64_t serial_ = 0;
    T* component_ = nullptr;
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // --- Queries -------------------------------------------------------------------------------

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    /// The name of the last loaded scene ("" before the first load).
    const std::string& activeSceneName() const { return activeSceneName_; }
    /// The object behind a handle, or null when it is gone.
    SceneObject* Resolve(ObjectHandle handle) const;
    /// Live objects in creation order (removed ones excluded).
    template <class F>
    void ForEachObject(F&& visit) const;
    int objectCount() const { return liveObjects_; }
    /// First active object with that tag, in creation order, or null.
    SceneObject* FindWithTag(const Tag& tag) const;
    void FindAllWithTag(const Tag& tag, std::vector<SceneObject*>& out) const;
    /// First component of type T over the whole world in creation order (active objects only
    /// unless asked), or null.
    template <class T>
    T* FindComponent(bool includeInactive = false) const;
    template <class T>
    void FindComponents(std::vector<T*>& out, bool includeInactive = false) const;
    /// Counts layer changes of objects in the scene; services that index objects by layer compare it.
    std::uint64_t layerChanges() const { return layerChanges_; }
    /// Whether two layers collide, from the project's collision matrix.
    bool LayersCollide(Layer a, Layer b) const { return (collisionMatrix_[a & 31] >> (b & 31)) & 1u; }
    /// Layer index of a named layer, or -1.
    Layer LayerNamed(std::string_view name) const;
    const std::string& LayerName(Layer layer) const { return layerNames_[static_cast<std::size_t>(layer & 31)]; }

    // --- Objects -------------------------------------------------------------------------------

    /// A new empty object; a root unless a parent is given (then at the parent's origin).
    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    /// A new root object from a template, placed as the template's root is.
    SceneObject& Instantiate(const ObjectTemplate& source);
    /// A new object under `parent`, keeping the template's local position, rotation and scale.
    SceneObject& Instantiate(const ObjectTemplate& source, Transform* parent);
    /// A new object at a world position and rotation, under `parent` if given.
    SceneObject& Instantiate(const ObjectTemplate& source, const Vector3& position, const Quaternion& rotation,
                             Transform* parent = nullptr);
    /// Removes the object and its children at the end of this frame.
    void Remove(SceneObject& object);
    /// Removes the object and its children at once: they are gone from every lookup when this
    /// returns (their memory is released at the end of the frame, so a running handler is safe).
    void RemoveNow(SceneObject& object);
    /// Removes the object after `seconds` of game time.
    void RemoveAfter(SceneObject& object, float seconds);
    /// Removes one component at once (its memory is released at the end of the frame).
    void RemoveComponentNow(Component& component);

    // --- Scenes --------------------------------------------------------------------------------

    void SetSceneSource(SceneSource source) { sceneSource_ = std::move(source); }
    /// Loads the named scene at the end of this frame.
    void LoadScene(std::string name) { requestedScene_ = std::move(name); }
    /// Loads the named scene now (start-up, tests). Returns false, logs, and keeps the current
    /// objects when the source cannot provide it.
    bool LoadSceneNow(std::string_view name);
    /// Creates a scene's root objects from its content (the template root's children).
    void CreateSceneContent(const ObjectTemplate& content);

    // --- Project settings ----------------------------------------------------------------------

    void SetLayerName(Layer layer, std::string name);
    void SetLayersCollide(Layer a, Layer b, bool collide);

    // --- Frame loop ----------------------------------------------------------------------------

    /// Runs one frame that took `realSeconds` of real time.
    void RunFrame(float realSeconds);

    // --- Services ------------------------------------------------------------------------------

    /// Asks to be told when this object's world placement changes (colliders use it so that
    /// objects that never move cost nothing per physics step).
    void WatchMoves(SceneObject& object);
    /// Watched objects moved since the last ClearMovedObjects, each once (may hold stale handles).
    const std::vector<ObjectHandle>& movedObjects() const { return movedObjects_; }
    void ClearMovedObjects();

    /// Installs a service; the scene owns it. One service per type.
    template <class S>
    S& AddService(std::unique_ptr<S> service);
    /// The installed service of type S, or null.
    template <class S>
    S* GetService() const;
    /// The preference store, set by the application (not owned).
    void SetPreferences(Preferences* preferences) { preferences_ = preferences; }
    Preferences& preferences() const { return *preferences_; }
    bool hasPreferences() const { return preferences_ != nullptr; }
    /// The queue worker threads post their results to; drained once per frame (step 3b). A
    /// worker keeps the shared pointer, so it may post after the scene is gone (the post is
    /// dropped). A completion for a behaviour should resolve a Handle first: the behaviour may
    /// have been removed, by a scene load for one, since the work was asked for.
    CompletionQueue& completions() const { return *completions_; }
    std::shared_ptr<CompletionQueue> sharedCompletions() const { return completions_; }

private:
    friend class SceneObject;
    friend class Transform;
    friend class Component;
    friend class Behaviour;
    friend class Scheduler;
    friend struct Routine::promise_type::Wait;
    template <class T>
    friend class Handle;

    struct Slot {
        SceneObject* object = nullptr;
        std::uint32_t generation = 1;
    };
    struct ServiceEntry {
        const void* key;
        std::unique_ptr<SceneService> service;
    };
    template <class S>
    static const void* ServiceKey() {
        static const char key = 0;
        return &key;
    }

    struct Placement {
        bool worldPlacement = false;
        Vector3 position;
        Quaternion rotation;
    };
    SceneObject& Adopt(std::vector<std::unique_ptr<SceneObject>> tree, Transform* parent, const Placement& placement);
    void Register(std::unique_ptr<SceneObject> object);
    void AttachComponent(Component& component);
    void CreateAndNotify(Component& component);
    void NotifyActivation(Component& component);
    static bool IsRemovedComponent(Component& component);
    void ActivationChanged(SceneObject& object);
    void ComponentEnabledChanged(Component& component);
    void QueueSetUp(Behaviour& behaviour);
    void ReleaseRemoved();
    void RunSetUps();
    void RunPhysicsSteps();
    template <class F>
    void RunHandlers(std::vector<Behaviour*>& list, std::uint8_t hook, F&& call);
    bool SwitchScene();
    /// Carries out the end-of-frame removals asked for from index `first` on, at once.
    void RemoveScheduledDuringLoad(std::size_t first);
    void EndFrame();
    void Guarded(Behaviour& behaviour, const char* handler, const std::function<void()>& call);
    Component* FindComponentBySerial(const SceneObject& object, std::uint64_t serial) const;
    void NoteMoved(Transform& transform);

    Time time_;
    Random random_;
    std::unique_ptr<Scheduler> scheduler_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<SceneObject*> objects_; // creation order; null where removed until compacted
    int liveObjects_ = 0;
    std::vector<std::unique_ptr<SceneObject>> owned_; // by slot index
    std::vector<std::unique_ptr<SceneObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    std::vector<ObjectHandle> endOfFrameRemovals_;
    std::vector<Behaviour*> pendingSetUps_;
    std::vector<Behaviour*> frameHandlers_;
    std::vector<Behaviour*> physicsHandlers_;
    std::vector<Behaviour*> afterFrameHandlers_;
    bool handlerListsDirty_ = false;
    bool objectsDirty_ = false;
    std::shared_ptr<const ObjectTemplate> currentContent_;
    std::vector<ServiceEntry> services_;
    std::vector<ObjectHandle> movedObjects_;
    Preferences* preferences_ = nullptr;
    std::shared_ptr<CompletionQueue> completions_ = std::make_shared<CompletionQueue>();
    SceneSource sceneSource_;
    std::string requestedScene_;
    std::string activeSceneName_;
    double physicsAccumulator_ = 0.0;
    std::uint64_t nextCreationOrder_ = 1;
    std::uint64_t nextSerial_ = 1;
    std::uint64_t layerChanges_ = 0;
    std::uint32_t collisionMatrix_[32];
    std::string layerNames_[32];
};

} // namespace dino

#include "platform/internal/core/SceneInline.h"
