#pragma once
// Template half of SceneObject.h.

#include "platform/ComponentType.h"

namespace dino {

template <class T>
T& SceneObject::AddComponent() {
    return static_cast<T&>(Attach(std::make_unique<T>(), TypeOf<T>()));
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& component : components_) {
        if (auto* typed = dynamic_cast<T*>(component.get())) {
            return typed;
        }
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& component : components_) {
        if (auto* typed = dynamic_cast<T*>(component.get())) {
            out.push_back(typed);
        }
    }
}

template <class T>
T* SceneObject::GetComponentInAncestors() const {
    for (const Transform* t = &transform_; t != nullptr; t = t->parent()) {
        if (T* found = t->object().GetComponent<T>()) {
            return found;
        }
    }
    return nullptr;
}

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
        return false;
    });
}

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

} // namespace dino
