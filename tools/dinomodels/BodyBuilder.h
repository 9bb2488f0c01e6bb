#pragma once
// Builds the skinned body of a species: the sweep of tail, torso and neck, the head and jaw, the
// legs with their feet and claws, and the ornaments, with the young shape as blend shape 0.

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "tools/dinomodels/ModelData.h"
#include "tools/dinomodels/Species.h"

namespace dino::models {

using JointPositions = std::array<glm::vec3, kJointCount>;

/// Model-space bind positions of every joint.
JointPositions PlaceJoints(const SpeciesDesc& species);
/// The body mesh, skinned to the joints, with its young shape; the part of every vertex in `parts`
/// when given.
MeshData BuildBody(const SpeciesDesc& species, const JointPositions& joints, std::vector<PartKind>* parts = nullptr);
/// Left and right counterparts; joints on the midline map to themselves.
Joint MirrorJoint(Joint joint);

} // namespace dino::models
