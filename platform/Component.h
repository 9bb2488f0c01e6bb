#pragma once
// The base of everything attached to a scene object: platform components (colliders, widgets,
// audio sources, ...) and the game's behaviours. A component belongs to exactly one object and
// dies with it. Frame-thread only.

#include <cstdint>
#include <memory>

namespace dino {

class Scene;
class SceneObject;
class Transform;
struct ComponentType;

class Component {
public:
    virtual ~Component();

    /// The owning object; valid for the component's whole life.
    SceneObject& object() const { return *owner_; }
    Transform& transform() const;
    /// The scene the owner lives in; only valid while the owner is in a scene (not inside a template).
    Scene& scene() const;
    /// The registered type of the concrete class.
    const ComponentType& type() const { return *type_; }
    /// Unique number of this component for the run, never reused; handles use it.
    std::uint64_t serial() const { return serial_; }

    bool enabled() const { return enabled_; }
    /// Enables or disables the component; behaviours get their enable/disable notifications.
    void SetEnabled(bool enabled);
    /// Enabled and on an object that is active with all its ancestors.
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

protected:
    Component() = default;
    /// Copies the scene-data state only; the copy belongs to no object until attached.
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;

    /// The owner entered a scene (instantiation or scene load). Platform components register with
    /// their service here.
    virtual void OnAttached() {}
    /// The owner is leaving its scene; the component is about to be destroyed.
    virtual void OnDetached() {}
    /// isActiveAndEnabled changed while attached.
    virtual void OnActivationChanged(bool /*activeAndEnabled*/) {}

private:
    friend class SceneObject;
    friend class Scene;
    friend struct ComponentAccess;
    friend struct ObjectCloner;

    SceneObject* owner_ = nullptr;
    const ComponentType* type_ = nullptr;
    std::uint64_t serial_ = 0;
    bool enabled_ = true;
    // Whether OnActivationChanged last reported true, so notifications come in pairs.
    bool reportedActive_ = false;
};

} // namespace dino
