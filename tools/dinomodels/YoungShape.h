#pragma once
// The young proportions: a bigger head with a big cranium and a short snout, shorter legs and
// tail, small horns and plates. The body's
// blend shape moves each vertex by the rule of the part it belongs to; the skeleton keeps its
// adult bind pose, so the shape stays a pure vertex offset. The eye markers for growth 0 follow
// the same rule.

#include <glm/glm.hpp>

#include "tools/dinomodels/MeshBuilder.h"
#include "tools/dinomodels/Species.h"

namespace dino::models {

class YoungShape {
public:
    static constexpr float kHeadScale = 1.45f;
    /// Lengthwise growth of the skull ahead of the eyes: the cranium grows by kHeadScale all
    /// round, the snout only by this much along its length, so a young face is short.
    static constexpr float kSnoutLengthScale = 0.9f;
    static constexpr float kLegScale = 0.6f;
    static constexpr float kArmScale = 0.75f;
    static constexpr float kTailScale = 0.75f;
    static constexpr float kBodyOrnamentScale = 0.35f;
    static constexpr float kHeadOrnamentScale = 0.5f;
    static constexpr float kNeckLift = 0.7f;  // share of the drop the neck takes back at the head
    static constexpr float kEyeScale = 1.15f; // young eyes are big even for the big head

    YoungShape(const SpeciesDesc& species, glm::vec3 headJoint);

    /// Where the young shape puts a vertex of the given part.
    glm::vec3 Apply(glm::vec3 position, const VertexRole& role) const;
    /// How far the body sinks at `z` because the legs under it are shorter. Ahead of the
    /// shoulders of a quadruped the neck lifts the head part of the way back up, so the big young
    /// head does not drag its chin on the ground.
    float Drop(float z) const;
    /// A point fixed to the head (relative to the head joint) in the young shape, still relative
    /// to the head joint.
    glm::vec3 HeadLocal(glm::vec3 local) const;

private:
    glm::vec3 Body(glm::vec3 p) const;
    glm::vec3 Head(glm::vec3 p) const;

    const SpeciesDesc& species_;
    glm::vec3 headJoint_;
};

} // namespace dino::models
