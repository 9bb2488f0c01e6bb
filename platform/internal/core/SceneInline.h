/*
 * Typed lookups over a scene's objects, components and services. Object searches walk the list in
 * order and skip removed entries, which stay there until the scene releases them.
 */
#pragma once
// Template half of Scene.h.

namespace dino {

// Finds the component by serial and not by address, since a new component could occupy a freed
// address. The stored pointer is returned only after the match and is not dereferenced before.
template <class T>
T* Handle<T>::Resolve(const Scene& scene) const {
    SceneObject* object = scene.Resolve(object_);
    if (object == nullptr) {
        return nullptr;
    }
    // The object is alive; the component still is unless it was removed on its own.
    for (const auto& component : object->components()) {
        if (component->serial() == serial_) {
            return component_;
        }
    }
    return nullptr;
}

// The visitor must not create objects, as that grows the list being iterated. Removing is
// possible, because entries are erased only in ReleaseRemoved.
template <class F>
void Scene::ForEachObject(F&& visit) const {
    for (SceneObject* object : objects_) {
        if (object != nullptr && !object->isRemoved()) {
            visit(*object);
        }
    }
}

template <class T>
T* Scene::FindComponent(bool includeInactive) const {
    for (SceneObject* object : objects_) {
        if (object == nullptr || object->isRemoved() || (!includeInactive && !object->activeInHierarchy())) {
            continue;
        }
        if (T* found = object->GetComponent<T>()) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
void Scene::FindComponents(std::vector<T*>& out, bool includeInactive) const {
    for (SceneObject* object : objects_) {
        if (object == nullptr || object->isRemoved() || (!includeInactive && !object->activeInHierarchy())) {
            continue;
        }
        object->GetComponents<T>(out);
    }
}

// A second service of the same type takes over the first one's place, so the order of service
// steps stays unchanged.
template <class S>
S& Scene::AddService(std::unique_ptr<S> service) {
    S& result = *service;
    for (ServiceEntry& entry : services_) {
        if (entry.key == ServiceKey<S>()) {
            entry.service = std::move(service);
            return result;
        }
    }
    services_.push_back({ServiceKey<S>(), std::move(service)});
    return result;
}

// Finds a service only under the type it was added with.
template <class S>
S* Scene::GetService() const {
    for (const ServiceEntry& entry : services_) {
        if (entry.key == ServiceKey<S>()) {
            return static_cast<S*>(entry.service.get());
        }
    }
    return nullptr;
}

} // namespace dino
