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
    // The neck takes the whole drop back at the head: the young skull then grows about the jaw
    // hinge, which stays where the skeleton's jaw joint is, so the open jaw turns about its own
    // hinge at both ages instead of swinging loose below the skull.
    static constexpr float kNeckLift = 1.0f;
    static constexpr float kEyeScale = 1.15f; // young eyes are big even for the big head

    YoungShape(const SpeciesDesc& species, glm::vec3 headJoint);

    /// Where the young shape puts a vertex of the given part.
    glm::vec3 Apply(glm::vec3 position, const VertexRole& role) const;
    /// How far the body sinks at `z` because the legs under it are shorter. Ahead of the
    /// shoulders of a quadruped (the chest of a biped) the neck lifts the head back up, so the big
    /// young head neither drags its chin on the ground nor parts from its jaw joint.
    float Drop(float z) const;
    /// A point fixed to the head (relative to the head joint) in the young shape, still relative
    /// to the head joint.
    glm::vec3 HeadLocal(glm::vec3 local) const;

private:
    glm::vec3 Body(glm::vec3 p) const;
    glm::vec3 Head(glm::vec3 p) const;
    /// Where the young head's joint is drawn: offset so that the jaw hinge scales onto itself.
    glm::vec3 YoungHeadJoint() const;
    /// The share of the drop the neck takes back at `z`: 0 behind the neck, kNeckLift at the head.
    float NeckLift(float z) const;

    const SpeciesDesc& species_;
    glm::vec3 headJoint_;
};

} // namespace dino::models
