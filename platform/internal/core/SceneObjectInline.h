/*
 * Finds components by type on an object, up its ancestors or down its descendants. The searches
 * rest on a type test whose answers are cached, and the downward ones share a single recursive
 * visitor.
 */
#pragma once
// Template half of SceneObject.h.

#include <cstdint>
#include <vector>

#include "platform/ComponentType.h"

namespace dino {

namespace detail {

// Whether a component is a T, answered once per component type: lookups run every frame over
// every object, and asking the language's run-time type check each time was most of a frame.
template <class T>
bool IsA(const Component& component) {
    // Each T has its own table. The first component with type index 7 grows it to 8 entries, asks
    // dynamic_cast once and stores the answer. This relies on one index standing for one concrete
    // class.
    static std::vector<std::int8_t> known; // by type index: -1 not asked yet, 0 no, 1 yes
    const std::uint32_t index = component.type().index;
    if (index >= known.size()) {
        known.resize(index + 1, -1);
    }
    if (known[index] < 0) {
        known[index] = dynamic_cast<const T*>(&component) != nullptr ? 1 : 0;
    }
    return known[index] == 1;
}

} // namespace detail

template <class T>
T& SceneObject::AddComponent() {
    // The type record must describe exactly T, because IsA trusts its index.
    return static_cast<T&>(Attach(std::make_unique<T>(), TypeOf<T>()));
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& component : components_) {
        if (detail::IsA<T>(*component)) {
            return static_cast<T*>(component.get());
        }
    }
    return nullptr;
}

// Appends in attachment order and leaves earlier contents of the vector alone.
template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& component : components_) {
        if (detail::IsA<T>(*component)) {
            out.push_back(static_cast<T*>(component.get()));
        }
    }
}

// The search starts at the object itself, so its own component wins over an ancestor's.
template <class T>
T* SceneObject::GetComponentInAncestors() const {
    for (const Transform* t = &transform_; t != nullptr; t = t->parent()) {
        if (T* found = t->object().GetComponent<T>()) {
            return found;
        }
    }
    return nullptr;
}

// Visits the object itself first, then its children depth first. A visitor that returns true ends
// the whole walk. An inactive object cuts off its branch, since nothing below it can be active.
template <class T, class F>
bool SceneObject::VisitDescendants(bool includeInactive, F&& visit) const {
    if (!includeInactive && !activeInHierarchy_) {
        return false;
    }
    if (visit(*this)) {
        return true;
    }
    for (const Transform* child : transform_.children()) {
        if (child->object().VisitDescendants<T>(includeInactive, visit)) {
            return true;
        }
    }
    return false;
}

template <class T>
T* SceneObject::GetComponentInDescendants(bool includeInactive) const {
    T* found = nullptr;
    VisitDescendants<T>(includeInactive, [&found](const SceneObject& object) {
        found = object.GetComponent<T>();
        return found != nullptr;
    });
    return found;
}

template <class T>
void SceneObject::GetComponentsInDescendants(std::vector<T*>& out, bool includeInactive) const {
    VisitDescendants<T>(includeInactive, [&out](const SceneObject& object) {
        object.GetComponents<T>(out);
        // Never stops early, so every visited object contributes.
        return false;
    });
}

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

} // namespace dino
