/*
 * Turns a skeleton pose into moved vertices on the CPU. PoseJoints first places every joint,
 * working from the root outwards, and SkinBody then blends each vertex from up to four of those
 * joints, after mixing in the young shape.
 */
#include "tools/dinomodels/Skinning.h"

namespace dino::models {

std::array<PosedJoint, kJointCount> PoseJoints(const JointPositions& bind, const SkeletonPose& pose) {
    std::array<PosedJoint, kJointCount> posed{};
    // Parents come before their children in the joint order.
    for (std::size_t j = 0; j < kJointCount; ++j) {
        const Joint joint = static_cast<Joint>(j);
        const Joint parent = JointParent(joint);
        // The root is marked by being its own parent; it alone adds the hips' offset, which the
        // others inherit through their parents.
        if (parent == joint) {
            posed[j].position = bind[j] + pose.hipsOffset;
            posed[j].rotation = pose.rotations[j];
            continue;
        }
        const PosedJoint& up = posed[Index(parent)];
        posed[j].position = up.position + up.rotation * (bind[j] - bind[Index(parent)]);
        posed[j].rotation = up.rotation * pose.rotations[j];
    }
    return posed;
}

std::vector<glm::vec3> SkinBody(const MeshData& body, const JointPositions& bind, const SkeletonPose& pose,
                                float young) {
    const std::array<PosedJoint, kJointCount> posed = PoseJoints(bind, pose);
    const bool shaped = young != 0.0f && !body.targets.empty();
    std::vector<glm::vec3> out(body.positions.size(), glm::vec3(0.0f));
    for (std::size_t i = 0; i < body.positions.size(); ++i) {
        // The young shape is added before posing, so its offsets turn with the joints.
        const glm::vec3 rest =
            shaped ? body.positions[i] + young * body.targets[0].positionDeltas[i] : body.positions[i];
        glm::vec3 moved(0.0f);
        for (int k = 0; k < 4; ++k) {
            const float weight = body.weights[i][k];
            // An unused slot is skipped before its joint index is read.
            if (weight == 0.0f) {
                continue;
            }
            const std::size_t j = body.joints[i][static_cast<std::size_t>(k)];
            moved += weight * (posed[j].position + posed[j].rotation * (rest - bind[j]));
        }
        out[i] = moved;
    }
    return out;
}

} // namespace dino::models
