/*
 * Moves adult vertices to their young places, with the rule chosen by the vertex's part. Body
 * points sink by Drop, which NeckLift fades out towards the head, while head points scale about a
 * shifted joint. Ornaments and arms move with their anchor and scale around it, so they stay
 * attached. Legs shrink towards y = 0 by the same factor that sets the drop, so body and legs
 * still meet.
 */
#include "tools/dinomodels/YoungShape.h"

#include <algorithm>

namespace dino::models {

YoungShape::YoungShape(const SpeciesDesc& species, glm::vec3 headJoint) : species_(species), headJoint_(headJoint) {}

float YoungShape::Drop(float z) const {
    const LegDesc& hind = species_.hindLegs;
    const LegDesc& front = species_.frontLegs;
    // The top of a leg falls by the height that scaling takes away: a socket at 1.0 sinks by 0.4,
    // to 0.6.
    const float hindDrop = hind.socketY * (1.0f - kLegScale);
    // The second test also keeps the division below from a zero or negative span.
    if (!front.grounded || front.socketZ <= hind.socketZ) {
        return hindDrop * (1.0f - NeckLift(z));
    }
    const float frontDrop = front.socketY * (1.0f - kLegScale);
    const float t = std::clamp((z - hind.socketZ) / (front.socketZ - hind.socketZ), 0.0f, 1.0f);
    return (hindDrop + (frontDrop - hindDrop) * t) * (1.0f - NeckLift(z));
}

float YoungShape::NeckLift(float z) const {
    // A quadruped's neck rises from the shoulders; a biped's from the chest, where the spine
    // joint sits.
    float start = species_.frontLegs.socketZ;
    if (!species_.frontLegs.grounded) {
        start = 0.5f * (species_.hindLegs.socketZ + headJoint_.z);
        for (const SweepKey& key : species_.sweep) {
            if (key.joint == Joint::Spine) {
                start = key.z;
            }
        }
    }
    const float span = std::max(headJoint_.z - start, 1e-3f);
    const float s = std::clamp((z - start) / span, 0.0f, 1.0f);
    // Eased, so the neck bends up smoothly out of the body.
    return kNeckLift * s * s * (3.0f - 2.0f * s);
}

glm::vec3 YoungShape::YoungHeadJoint() const {
    const glm::vec3 pivot(0.0f, species_.head.jawPivot.x, species_.head.jawPivot.y);
    // The pivot grows by 1.45 and the joint moves back by 0.45 of it, so the hinge keeps its place
    // as long as it isn't ahead of the eyes.
    return headJoint_ - glm::vec3(0.0f, Drop(headJoint_.z), 0.0f) - (kHeadScale - 1.0f) * pivot;
}

glm::vec3 YoungShape::Body(glm::vec3 p) const {
    const float drop = Drop(p.z);
    const float hips = species_.hindLegs.socketZ;
    if (p.z < hips) {
        p.z = hips + (p.z - hips) * kTailScale;
    }
    p.y -= drop;
    return p;
}

glm::vec3 YoungShape::Head(glm::vec3 p) const {
    const glm::vec3 joint = YoungHeadJoint();
    glm::vec3 local = (p - headJoint_) * kHeadScale;
    const float eyes = species_.head.eyeForward;
    // Both formulas agree at the eyes, so the skull has no step there. With eyes at 0.2, a point
    // at 0.4 lands at 0.29 + 0.18 = 0.47 instead of 0.58.
    if (p.z - headJoint_.z > eyes) {
        local.z = eyes * kHeadScale + (p.z - headJoint_.z - eyes) * kSnoutLengthScale;
    }
    return joint + local;
}

glm::vec3 YoungShape::HeadLocal(glm::vec3 local) const {
    // Subtracting the adult joint, not the young one, keeps the joint's own shift in the result.
    return Head(headJoint_ + local) - headJoint_;
}

glm::vec3 YoungShape::Apply(glm::vec3 p, const VertexRole& role) const {
    switch (role.kind) {
    case PartKind::Body:
        return Body(p);
    case PartKind::BodyOrnament:
        return Body(role.anchor) + (p - role.anchor) * (role.youngScale > 0.0f ? role.youngScale : kBodyOrnamentScale);
    case PartKind::Head:
        return Head(p);
    case PartKind::HeadOrnament:
        // The two scales multiply: by default 1.45 * 0.5, so a horn ends up at 0.725 of its adult
        // size.
        return Head(role.anchor) +
               (p - role.anchor) * (kHeadScale * (role.youngScale > 0.0f ? role.youngScale : kHeadOrnamentScale));
    case PartKind::Leg:
        // Squashed towards the ground, so the feet stay on it while the body sinks.
        return {p.x, p.y * kLegScale, p.z};
    case PartKind::Arm: {
        const glm::vec3 shoulder = role.anchor - glm::vec3(0.0f, Drop(role.anchor.z), 0.0f);
        return shoulder + (p - role.anchor) * kArmScale;
    }
    }
    return p;
}

} // namespace dino::models
