/*
 * Builds the tree of objects a template holds: a root made with it, plus children added below.
 * None has a scene, so they stay inert until Scene clones them.
 */
#include "platform/ObjectTemplate.h"

#include <cassert>

namespace dino {

ObjectTemplate::ObjectTemplate(std::string path, std::string rootName) : path_(std::move(path)) {
    objects_.push_back(std::unique_ptr<SceneObject>(new SceneObject()));
    objects_.front()->SetName(std::move(rootName));
}

ObjectTemplate::~ObjectTemplate() = default;

SceneObject& ObjectTemplate::CreateChild(SceneObject& parent, std::string name) {
    // Objects in a live scene must be registered there, not stored in a template.
    assert(parent.scene() == nullptr);
    auto object = std::unique_ptr<SceneObject>(new SceneObject());
    object->SetName(std::move(name));
    object->transform().SetParent(&parent.transform(), false);
    SceneObject& result = *object;
    objects_.push_back(std::move(object));
    return result;
}

} // namespace dino
