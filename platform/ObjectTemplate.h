#pragma once
// An object template: a detached tree of scene objects with their components, ready to be
// instantiated into a scene any number of times. Templates are built by the scene-data loader
// (or by tests) and are read-only once built. The behaviours inside a template never run.

#include <memory>
#include <string>
#include <vector>

#include "platform/SceneObject.h"

namespace dino {

class ObjectTemplate {
public:
    /// An empty template whose root object is called `rootName`; `path` names it in messages.
    ObjectTemplate(std::string path, std::string rootName);
    ~ObjectTemplate();
    ObjectTemplate(const ObjectTemplate&) = delete;
    ObjectTemplate& operator=(const ObjectTemplate&) = delete;

    const std::string& path() const { return path_; }
    const SceneObject& root() const { return *objects_.front(); }
    /// For builders only: the template must not change once something instantiates it.
    SceneObject& root() { return *objects_.front(); }
    /// Every object of the template, the root first.
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
    /// For builders: a new object under `parent` (which must belong to this template).
    SceneObject& CreateChild(SceneObject& parent, std::string name);

private:
    std::string path_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
};

} // namespace dino
