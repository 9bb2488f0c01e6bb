/*
 * Keeps an object's components, layer and activity, and tells the scene about changes if there is
 * one. Objects in templates have no scene, so their changes are only stored.
 */
#include "platform/SceneObject.h"

#include <cassert>

#include "platform/Scene.h"

namespace dino {

SceneObject::~SceneObject() = default;

Component& SceneObject::Attach(std::unique_ptr<Component> component, const ComponentType& type) {
    Component& added = *component;
    added.owner_ = this;
    added.type_ = &type;
    components_.push_back(std::move(component));
    // Without a scene no handler runs; the scene attaches the component after cloning.
    if (scene_ != nullptr) {
        scene_->AttachComponent(added);
    }
    return added;
}

Component& SceneObject::AddComponent(const ComponentType& type) {
    assert(type.create != nullptr);
    return Attach(type.create(), type);
}

void SceneObject::SetLayer(Layer layer) {
    // Wraps into 0 to 31, so 33 becomes 1.
    const Layer masked = layer & 31;
    if (masked == layer_) {
        return;
    }
    layer_ = masked;
    if (scene_ != nullptr) {
        ++scene_->layerChanges_;
    }
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    activeSelf_ = active;
    RefreshActiveInHierarchy();
}

// An object is active only if it and all its ancestors are. When the result is unchanged the
// descendants' results are too, so the walk stops there.
void SceneObject::RefreshActiveInHierarchy() {
    const Transform* parent = transform_.parent();
    const bool active = activeSelf_ && (parent == nullptr || parent->object().activeInHierarchy_);
    if (active == activeInHierarchy_) {
        return;
    }
    activeInHierarchy_ = active;
    if (scene_ != nullptr && !removed_) {
        scene_->ActivationChanged(*this);
    }
    for (Transform* child : transform_.children()) {
        child->object().RefreshActiveInHierarchy();
    }
}

} // namespace dino
