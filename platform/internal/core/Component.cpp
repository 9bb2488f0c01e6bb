/*
 * Reaches the transform and scene through the owning object, and tells the scene when a component
 * is switched on or off.
 */
#include "platform/Component.h"

#include <cassert>

#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace dino {

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}

Scene& Component::scene() const {
    assert(owner_->scene() != nullptr);
    return *owner_->scene();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    // The flag is stored either way, but an owner that is outside a scene or already removed
    // causes no notification.
    if (owner_ != nullptr && owner_->scene() != nullptr && !owner_->isRemoved()) {
        owner_->scene()->ComponentEnabledChanged(*this);
    }
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ != nullptr && owner_->activeInHierarchy();
}

} // namespace dino
