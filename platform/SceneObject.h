#pragma once
// A scene object: a named, tagged node of the scene with a transform and a list of components.
// Objects are created by a scene (empty, from an object template, or by a scene load) and removed
// through it; a stale ObjectHandle is detected, never dereferenced. Frame-thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Tag.h"
#include "platform/Transform.h"

namespace dino {

class Scene;

/// Names one object for the whole run; resolving it after the object is gone gives null.
struct ObjectHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const ObjectHandle&, const ObjectHandle&) = default;
};

class SceneObject {
public:
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    const Tag& tag() const { return tag_; }
    bool CompareTag(const Tag& tag) const { return tag_ == tag; }
    Layer layer() const { return layer_; }
    /// The object's own active flag.
    bool activeSelf() const { return activeSelf_; }
    /// Active with all its ancestors: only such objects run their behaviours.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Static objects are part of the level geometry (navigation bakes use them).
    bool isStatic() const { return isStatic_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    /// The scene it lives in, or null for an object inside an object template.
    Scene* scene() const { return scene_; }
    ObjectHandle handle() const { return handle_; }
    /// Whether the object is being removed (or was removed "at once" this frame).
    bool isRemoved() const { return removed_; }

    void SetName(std::string name) { name_ = std::move(name); }
    void SetTag(const Tag& tag) { tag_ = tag; }
    void SetLayer(Layer layer);
    void SetActive(bool active);
    void SetStatic(bool isStatic) { isStatic_ = isStatic; }
    /// Keeps this root object (and its children) alive across scene loads.
    void KeepAcrossSceneLoads() { survivesLoads_ = true; }
    bool survivesSceneLoads() const { return survivesLoads_; }

    /// Adds a component of type T; in a scene it is attached and created at once.
    template <class T>
    T& AddComponent();
    /// First component of type T (or derived) on this object, or null.
    template <class T>
    T* GetComponent() const;
    /// Every component of type T on this object, in order.
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    /// First T on this object or its nearest ancestor that has one.
    template <class T>
    T* GetComponentInAncestors() const;
    /// First T on this object or below it, depth first; inactive objects are skipped unless asked.
    template <class T>
    T* GetComponentInDescendants(bool includeInactive = false) const;
    /// Every T on this object and below it, depth first.
    template <class T>
    void GetComponentsInDescendants(std::vector<T*>& out, bool includeInactive = false) const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// Adds a component of a registered type (the loader's form of AddComponent).
    Component& AddComponent(const ComponentType& type);

private:
    friend class Scene;
    friend class Transform;
    friend struct ObjectCloner;
    friend class ObjectTemplate;
    SceneObject() : transform_(*this) {}

    Component& Attach(std::unique_ptr<Component> component, const ComponentType& type);
    template <class T, class F>
    bool VisitDescendants(bool includeInactive, F&& visit) const;
    void RefreshActiveInHierarchy();

    std::string name_;
    Tag tag_;
    Layer layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool isStatic_ = false;
    bool survivesLoads_ = false;
    bool removed_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr;
    ObjectHandle handle_;
    std::uint64_t creationOrder_ = 0;
};

} // namespace dino

#include "platform/internal/core/SceneObjectInline.h"
