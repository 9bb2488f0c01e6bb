#pragma once
// What the prop builders make and the writer stores: one mesh on one node. The mesh stands on
// its own ground (its lowest point at y = 0, centred on x and z); the node's offset is where the
// game wants that mesh relative to the object the model is imported into — zero for trees, which
// the terrain plants on the ground, and half the mesh's height down for pickups, which the game
// holds in the air at the middle of their trigger.

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

#include "tools/propmodels/FacetMesh.h"

namespace dino::props {

struct PropModel {
    std::string nodeName; ///< the node (and the child object the importer makes), e.g. "Berries"
    glm::vec3 nodeOffset{0.0f};
    FacetMesh mesh;
};

/// A colour written as 0xRRGGBB, as the templates write them.
inline glm::vec3 Hex(std::uint32_t rgb) {
    return glm::vec3(static_cast<float>((rgb >> 16u) & 0xFFu), static_cast<float>((rgb >> 8u) & 0xFFu),
                     static_cast<float>(rgb & 0xFFu)) /
           255.0f;
}

} // namespace dino::props
