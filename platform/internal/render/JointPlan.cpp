#include "platform/internal/render/JointPlan.h"

#include <algorithm>

namespace dino::render {
namespace {

std::uint8_t ParentIndex(const std::vector<Transform*>& bones, std::size_t joints, const Transform& bone) {
    const auto end = bones.begin() + static_cast<std::ptrdiff_t>(joints);
    const auto found = std::find(bones.begin(), end, bone.parent());
    return found == end || bone.parent() == nullptr ? JointPlan::kOutside
                                                    : static_cast<std::uint8_t>(found - bones.begin());
}

WorldPlacement PlaceFromTransforms(const Transform& bone) {
    const Transform* parent = bone.parent();
    if (parent == nullptr) {
        return {bone.localPosition(), bone.localRotation(), bone.localScale()};
    }
    return Transform::PlaceChild({parent->position(), parent->rotation(), parent->lossyScale()}, bone.localPosition(),
                                 bone.localRotation(), bone.localScale());
}

} // namespace

void MakeJointPlan(const std::vector<Transform*>& bones, std::size_t joints, JointPlan& plan) {
    std::array<std::uint8_t, RenderWorld::kMaxJoints> parents{};
    std::array<bool, RenderWorld::kMaxJoints> planned{};
    for (std::size_t joint = 0; joint < joints; ++joint) {
        parents[joint] = ParentIndex(bones, joints, *bones[joint]);
    }
    // Level by level: a joint whose parent was planned in an earlier pass. Steps next to each other
    // then seldom wait on one another's placement, so the processor works on several at once. The
    // hierarchy has no cycles, so every pass plans at least one joint until all are.
    plan.count = 0;
    std::array<bool, RenderWorld::kMaxJoints> plannedBefore{};
    while (plan.count < joints) {
        for (std::size_t joint = 0; joint < joints; ++joint) {
            const std::uint8_t parent = parents[joint];
            if (!planned[joint] && (parent == JointPlan::kOutside || plannedBefore[parent])) {
                plan.steps[plan.count++] = {static_cast<std::uint8_t>(joint), parent};
                planned[joint] = true;
            }
        }
        plannedBefore = planned;
    }
}

bool PlaceJoints(const JointPlan& plan, const std::vector<Transform*>& bones, std::size_t joints,
                 WorldPlacement* placed) {
    if (plan.count != joints) {
        return false;
    }
    for (std::size_t index = 0; index < joints; ++index) {
        const JointPlan::Step step = plan.steps[index];
        const Transform& bone = *bones[step.joint];
        if (step.parent == JointPlan::kOutside) {
            // Whatever the parent is now, its transform gives its placement.
            placed[step.joint] = PlaceFromTransforms(bone);
            continue;
        }
        if (bone.parent() != bones[step.parent]) {
            return false;
        }
        placed[step.joint] =
            Transform::PlaceChild(placed[step.parent], bone.localPosition(), bone.localRotation(), bone.localScale());
    }
    return true;
}

void PlaceJointsPlanned(JointPlan& plan, const std::vector<Transform*>& bones, std::size_t joints,
                        WorldPlacement* placed) {
    if (!PlaceJoints(plan, bones, joints, placed)) {
        MakeJointPlan(bones, joints, plan);
        PlaceJoints(plan, bones, joints, placed);
    }
}

} // namespace dino::render
