#pragma once
// How a skeleton's joints are placed in one flat pass, parents before children, instead of each
// bone's transform working out its own world placement up its chain of parents.
//
// A plan lists the joints level by level down the skeleton, so a joint's parent, when it is in the
// list too, comes first. Such a joint is placed from the placement just worked out for its parent; any other is
// placed from its parent's world placement as that transform reports it (or as a root). The
// arithmetic is the transforms' own (Transform::PlaceChild), so every placement is, to the float,
// what the bone's position(), rotation() and lossyScale() would give. The bones' transforms are
// only read: their own cached placements are left for the game to work out when it asks.
//
// A plan holds as long as each listed joint's parent is the joint the plan places it from: that
// is checked every time it is used, and a plan that no longer holds is made again.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/RenderWorld.h"
#include "platform/Transform.h"

namespace dino::render {

struct JointPlan {
    static constexpr std::uint8_t kOutside = 0xFF; // the parent is not in the list (or there is none)
    struct Step {
        std::uint8_t joint = 0;         // index into the renderer's bones
        std::uint8_t parent = kOutside; // index of the joint's parent among them
    };
    std::array<Step, RenderWorld::kMaxJoints> steps{};
    std::uint8_t count = 0; // 0: no plan made yet
};

/// Plans the first `joints` of `bones` (at most RenderWorld::kMaxJoints, none of them null).
void MakeJointPlan(const std::vector<Transform*>& bones, std::size_t joints, JointPlan& plan);

/// Places the first `joints` of `bones` by the plan into `placed` (indexed by joint, at least
/// `joints` long). False when the plan does not hold for them (another count, or a joint whose
/// parent is no longer the planned one); what was written then is not to be used.
bool PlaceJoints(const JointPlan& plan, const std::vector<Transform*>& bones, std::size_t joints,
                 WorldPlacement* placed);

/// Places the joints as PlaceJoints does, making the plan again first when it no longer holds.
void PlaceJointsPlanned(JointPlan& plan, const std::vector<Transform*>& bones, std::size_t joints,
                        WorldPlacement* placed);

} // namespace dino::render
