#pragma once
// The young proportions: a bigger head, shorter legs and tail, small horns and plates. The body's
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
    static constexpr float kLegScale = 0.6f;
    static constexpr float kArmScale = 0.75f;
    static constexpr float kTailScale = 0.75f;
    static constexpr float kBodyOrnamentScale = 0.35f;
    static constexpr float kHeadOrnamentScale = 0.5f;
    static constexpr float kEyeScale = 1.15f; // young eyes are big even for the big head

    YoungShape(const SpeciesDesc& species, glm::vec3 headJoint);

    /// Where the young shape puts a vertex of the given part.
    glm::vec3 Apply(glm::vec3 position, const VertexRole& role) const;
    /// How far the body sinks at `z` because the legs under it are shorter.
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
