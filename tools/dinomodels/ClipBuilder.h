#pragma once
// Builds one animation clip per animation state (see RigNames.h). Poses are joint rotations
// relative to the bind pose, written as Euler angles in degrees (x pitch: positive turns a bone
// pointing forward downwards and a bone hanging down backwards; y yaw: positive turns +z towards
// +x; z roll: positive lifts +x), plus an offset of the hips.

#include <vector>

#include "tools/dinomodels/BodyBuilder.h"
#include "tools/dinomodels/ModelData.h"
#include "tools/dinomodels/Species.h"

namespace dino::models {

/// Every clip of the species. Each key is set down so that the lowest point of `body` (at either
/// age) rests on the ground: feet stay planted, a lying animal lies on the ground, none sinks in.
std::vector<Clip> BuildClips(const SpeciesDesc& species, const JointPositions& joints, const MeshData& body);

} // namespace dino::models
