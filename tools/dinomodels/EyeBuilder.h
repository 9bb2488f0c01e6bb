#pragma once
// Builds the two eyes of a species: an eyeball with iris and pupil under an upper and a lower lid,
// with the expression blend shapes moving the lids (and the pupil), and the four eye markers.
// Both eyes share shape names and order; the left eye is the right one mirrored.

#include <vector>

#include "tools/dinomodels/BodyBuilder.h"
#include "tools/dinomodels/ModelData.h"
#include "tools/dinomodels/Species.h"

namespace dino::models {

struct EyeSet {
    MeshData left;
    MeshData right;
    NodePose leftPose; // local to the head joint; equal to the old markers
    NodePose rightPose;
    std::vector<Marker> markers; // young left, young right, old left, old right
};

EyeSet BuildEyes(const SpeciesDesc& species, const JointPositions& joints);

} // namespace dino::models
