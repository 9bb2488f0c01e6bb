#pragma once
// Poses the skinned body on the CPU, the way the game's skinning will: each joint turns about its
// bind position, children follow their parents, and a vertex moves with its joints by weight. The
// clip builder uses it to keep every pose on the ground; the file never depends on it.

#include <array>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "tools/dinomodels/BodyBuilder.h"
#include "tools/dinomodels/ModelData.h"

namespace dino::models {

/// Every joint's rotation relative to its bind pose, and the hips' offset from their bind position.
struct SkeletonPose {
    std::array<glm::quat, kJointCount> rotations;
    glm::vec3 hipsOffset{0.0f};

    SkeletonPose() { rotations.fill(glm::quat(1.0f, 0.0f, 0.0f, 0.0f)); }
};

/// A joint's place in model space once posed.
struct PosedJoint {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// Where every joint ends up in `pose`.
std::array<PosedJoint, kJointCount> PoseJoints(const JointPositions& bind, const SkeletonPose& pose);

/// The body's vertices in `pose`, with the young shape (blend shape 0) at `young` (0..1).
std::vector<glm::vec3> SkinBody(const MeshData& body, const JointPositions& bind, const SkeletonPose& pose,
                                float young);

} // namespace dino::models
