#pragma once
// Copies a tree of scene objects with their components, remapping every reference field that
// points inside the copied tree to the corresponding copy; references to anything outside the
// tree are kept as they are.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/SceneObject.h"

namespace dino {

struct ObjectCloner {
    /// The copies in depth-first order, the copy of `root` first. The copies belong to no scene.
    static std::vector<std::unique_ptr<SceneObject>> Clone(const SceneObject& root, std::uint64_t& nextSerial);
};

} // namespace dino
