/*
 * Turns a species description into one skinned mesh with a morph target for the young animal.
 * PlaceJoints runs first and fixes the joint positions; BuildBody takes them together with the
 * same species and adds torso, head, legs and ornaments to one MeshBuilder. Two things travel with
 * the geometry: an Influence, which ties it to one joint or blends two, and a VertexRole, which
 * YoungShape reads for each vertex at the end. The animal looks along +z with y up and its right
 * side at +x, and the sweep parameter runs from 0 at the tail tip to last() at the head.
 */
#include "tools/dinomodels/BodyBuilder.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "tools/dinomodels/MeshBuilder.h"
#include "tools/dinomodels/Ornaments.h"
#include "tools/dinomodels/Sweep.h"
#include "tools/dinomodels/YoungShape.h"

namespace dino::models {
namespace {

constexpr float kPi = 3.14159265358979323846f;
// SpotMask picks vertices by this count and stores them as bits of a 32-bit mask, so a change here
// has to keep its six indices distinct and below 32.
constexpr int kBodySegments = 10;
constexpr int kHeadSegments = 8;
constexpr int kLegSegments = 6;
// Rings are placed at every quarter of a sweep key, so the torso bends and changes colour in finer
// steps than the keys alone would give.
constexpr int kRingsPerKey = 4;

struct JointAt {
    float param;
    Joint joint;
};

// The tail joints spread evenly from the hips towards the tip (Tail1 nearest the hips).
std::array<float, 4> TailParams(float hipsParam) {
    // Dividing by 4.6 rather than 4 keeps the last joint short of the tip: with the hips at 4.6
    // the joints land at 3.6, 2.6, 1.6 and 0.6.
    std::array<float, 4> params{};
    for (int k = 0; k < 4; ++k) {
        params[static_cast<std::size_t>(k)] = hipsParam * (1.0f - static_cast<float>(k + 1) / 4.6f);
    }
    return params;
}

// Every joint on the sweep by parameter, tail tip first; the head joint closes the list.
std::vector<JointAt> SweepJoints(const Sweep& sweep) {
    const float hips = sweep.ParamOf(Joint::Hips);
    const std::array<float, 4> tail = TailParams(hips);
    std::vector<JointAt> list = {{tail[3], Joint::Tail4},
                                 {tail[2], Joint::Tail3},
                                 {tail[1], Joint::Tail2},
                                 {tail[0], Joint::Tail1},
                                 {hips, Joint::Hips},
                                 {sweep.ParamOf(Joint::Spine), Joint::Spine},
                                 {sweep.ParamOf(Joint::Neck), Joint::Neck},
                                 {sweep.last(), Joint::Head}};
    // SweepInfluence walks neighbouring pairs and needs ascending parameters, which the species'
    // own hips, spine and neck values need not give. The stable sort keeps the listed order for
    // joints at the same parameter.
    std::stable_sort(list.begin(), list.end(), [](const JointAt& a, const JointAt& b) { return a.param < b.param; });
    return list;
}

// Finds the two joints around p and blends them by distance; beyond either end the nearest joint
// holds the ring alone. With joints at 2 and 4, p = 2.5 gives a blend factor of 0.25. The list
// must not be empty.
Influence SweepInfluence(const std::vector<JointAt>& joints, float p) {
    if (p <= joints.front().param) {
        return Rigid(joints.front().joint);
    }
    for (std::size_t i = 0; i + 1 < joints.size(); ++i) {
        const JointAt& a = joints[i];
        const JointAt& b = joints[i + 1];
        if (p <= b.param) {
            // The lower bound keeps the divisor away from zero when two joints almost coincide.
            const float span = std::max(b.param - a.param, 1e-4f);
            return Blend(a.joint, b.joint, (p - a.param) / span);
        }
    }
    return Rigid(joints.back().joint);
}

bool InStripe(const Stripes& stripes, float p) {
    if (stripes.count <= 0 || p < stripes.from || p > stripes.to) {
        return false;
    }
    // Each stripe period is one unit of u, and its first 45 percent is coloured. With a range of 2
    // to 6 and 4 stripes, p = 3.25 gives u = 1.25, whose fraction 0.25 lies in a stripe, while p =
    // 3.5 gives 0.5 and lies between two.
    const float u = (p - stripes.from) / (stripes.to - stripes.from) * static_cast<float>(stripes.count);
    return u - std::floor(u) < 0.45f;
}

// Spots sit on the upper half of every other ring, shifted from ring to ring so they scatter
// instead of lining up; a spot is one vertex, softened by the colour blend around it.
std::uint32_t SpotMask(const Spots& spots, float p, int ring) {
    if (spots.perRing <= 0 || p < spots.from || p > spots.to || ring % 2 != 0) {
        return 0;
    }
    // The upper half of a ring of kBodySegments vertices, top first, without the ridge itself.
    constexpr int kUpper[] = {1, 2, 3, kBodySegments - 3, kBodySegments - 2, kBodySegments - 1};
    std::uint32_t mask = 0;
    for (int i = 0; i < 6; ++i) {
        // Multiplying by 5 modulo 6 moves the pattern one slot per spotted ring. With two spots,
        // ring 0 marks vertices 1 and 2, ring 2 marks 2 and 3, and ring 4 marks 3 and 7. A perRing
        // of 6 or more fills all six slots.
        if ((ring / 2 * 5 + i) % 6 < spots.perRing) {
            mask |= 1u << kUpper[i];
        }
    }
    return mask;
}

Cap Tip(glm::vec3 point) {
    Cap cap;
    cap.tip = point;
    return cap;
}

VertexRole Role(PartKind kind, glm::vec3 anchor = glm::vec3(0.0f)) {
    return {kind, anchor};
}

// Samples the sweep at even steps and lofts the samples from tail to head, so shape, joint blend,
// stripes and spots all follow from the same parameter p. If last() is 8, count is 32 and the loop
// makes 33 rings, both ends included.
void AddTorso(MeshBuilder& builder, const SpeciesDesc& species, const Sweep& sweep,
              const std::vector<JointAt>& joints) {
    const Palette& c = species.colours;
    std::vector<Ring> rings;
    const int count = static_cast<int>(sweep.last()) * kRingsPerKey;
    for (int i = 0; i <= count; ++i) {
        const float p = static_cast<float>(i) / kRingsPerKey;
        const SweepSample s = sweep.At(p);
        Ring ring;
        ring.centre = s.centre;
        ring.halfWidth = s.halfWidth;
        ring.halfHeightTop = s.halfHeightTop;
        ring.halfHeightBottom = s.halfHeightBottom;
        ring.influence = SweepInfluence(joints, p);
        const bool stripe = InStripe(species.stripes, p);
        // The stripe colour is full on the back, mixed at 60 percent into the skin and absent from
        // the belly, so a stripe fades downwards.
        ring.colours = {stripe ? c.stripe : c.back, stripe ? glm::mix(c.skin, c.stripe, 0.6f) : c.skin, c.belly};
        ring.colours.spot = c.stripe;
        ring.colours.spotMask = SpotMask(species.spots, p, i);
        rings.push_back(ring);
    }
    const SweepSample tip = sweep.At(0.0f);
    const SweepSample end = sweep.At(sweep.last());
    // The caps extend along the sweep's tangent in proportion to the end ring's width: two half
    // widths behind the tail for a pointed end, but only half of one at the neck side, where the
    // head takes over.
    builder.AddLoft(rings, kBodySegments, glm::vec3(1.0f, 0.0f, 0.0f),
                    Tip(tip.centre - tip.tangent * (tip.halfWidth * 2.0f)),
                    Tip(end.centre + end.tangent * (end.halfWidth * 0.5f)), Role(PartKind::Body));
}

// Keys are offsets from the joint that carries the part. Each ring is rigid to that joint, so the
// jaw can turn without stretching the upper head.
std::vector<Ring> HeadRings(const std::vector<HeadKey>& keys, glm::vec3 origin, const RingColours& colours,
                            Joint joint) {
    std::vector<Ring> rings;
    for (const HeadKey& key : keys) {
        Ring ring;
        ring.centre = origin + glm::vec3(0.0f, key.up, key.forward);
        ring.halfWidth = key.halfWidth;
        ring.halfHeightTop = key.halfHeightTop;
        ring.halfHeightBottom = key.halfHeightBottom;
        ring.influence = Rigid(joint);
        ring.colours = colours;
        rings.push_back(ring);
    }
    return rings;
}

void AddLoftedHead(MeshBuilder& builder, const std::vector<Ring>& rings) {
    // The key list must hold at least one entry, since both caps are derived from its end rings.
    const Ring& first = rings.front();
    const Ring& last = rings.back();
    builder.AddLoft(rings, kHeadSegments, glm::vec3(1.0f, 0.0f, 0.0f),
                    Tip(first.centre - glm::vec3(0.0f, 0.0f, first.halfHeightTop * 0.5f)),
                    Tip(last.centre + glm::vec3(0.0f, 0.0f, last.halfWidth * 0.6f)), Role(PartKind::Head));
}

// Sets four pairs of teeth at 40, 56, 72 and 88 percent of the upper head's length, reading the
// head's size there from the keys. The keys must be sorted by forward for the lookup to find the
// right neighbours.
void AddTeeth(MeshBuilder& builder, const SpeciesDesc& species, glm::vec3 head) {
    const std::vector<HeadKey>& keys = species.head.upper;
    const float start = keys.front().forward;
    const float span = keys.back().forward - start;
    for (int i = 0; i < 4; ++i) {
        const float forward = start + span * (0.4f + 0.16f * static_cast<float>(i));
        const auto next =
            std::find_if(keys.begin(), keys.end(), [&](const HeadKey& k) { return k.forward >= forward; });
        const HeadKey& b = next == keys.end() ? keys.back() : *next;
        // At either end of the list both neighbours become the same key, which makes t zero below.
        // For keys at 0, 1 and 3 the first tooth sits at 1.2, between 1 and 3, with t = 0.1.
        const HeadKey& a = next == keys.begin() || next == keys.end() ? b : *(next - 1);
        const float t = b.forward > a.forward ? (forward - a.forward) / (b.forward - a.forward) : 0.0f;
        const float up = glm::mix(a.up, b.up, t);
        const float halfWidth = glm::mix(a.halfWidth, b.halfWidth, t);
        const float bottom = glm::mix(a.halfHeightBottom, b.halfHeightBottom, t);
        const float length = 0.55f * bottom;
        for (float side : {1.0f, -1.0f}) {
            // The root starts 0.6 of the lower half height below the centre line and the tooth is
            // 0.55 long in the same measure, so it ends at 1.15, just past the underside of the
            // head.
            const glm::vec3 base = head + glm::vec3(side * 0.75f * halfWidth, up - 0.6f * bottom, forward);
            const PartStyle style{glm::vec3(0.96f, 0.94f, 0.86f), Rigid(Joint::Head),
                                  Role(PartKind::HeadOrnament, base)};
            AddSpike(builder, base, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, length, {0.22f * length, 0.28f * length},
                     0.0f, style);
        }
    }
}

void AddHead(MeshBuilder& builder, const SpeciesDesc& species, const JointPositions& joints) {
    const Palette& c = species.colours;
    const glm::vec3 head = joints[Index(Joint::Head)];
    const glm::vec3 jaw = joints[Index(Joint::Jaw)];
    // The mouth colour takes the last slot here and the first slot of the jaw below, so the two
    // surfaces that face each other both show it.
    AddLoftedHead(builder, HeadRings(species.head.upper, head, {c.back, c.skin, c.mouth}, Joint::Head));
    AddLoftedHead(builder, HeadRings(species.head.jaw, jaw, {c.mouth, c.skin, c.belly}, Joint::Jaw));
    if (species.head.teeth) {
        AddTeeth(builder, species, head);
    }
}

Ring LegRing(glm::vec3 centre, float radius, const Influence& influence, glm::vec3 colour) {
    Ring ring;
    ring.centre = centre;
    ring.halfWidth = radius;
    ring.halfHeightTop = radius;
    ring.halfHeightBottom = radius;
    ring.influence = influence;
    ring.colours = Uniform(colour);
    return ring;
}

void AddClaws(MeshBuilder& builder, const LegDesc& leg, glm::vec3 tip, glm::vec3 direction, glm::vec3 across,
              float bend, const PartStyle& style) {
    const float length = leg.footLength * (leg.grounded ? 0.35f : 0.6f);
    // Claws share the foot's width, and a short claw is kept slim as well. With three claws on a
    // half width of 0.15 the share is 0.04, but a length of 0.1 limits the radius to 0.035. The
    // inner max avoids dividing by zero when there are no claws.
    const float radius =
        std::min(leg.footHalfWidth * 0.8f / static_cast<float>(std::max(leg.claws, 1)), length * 0.35f);
    for (int i = 0; i < leg.claws; ++i) {
        // Spreads the claws evenly from -1 to 1, so three sit at -1, 0 and 1; a single claw is
        // centred, which also avoids a division by zero.
        const float u = leg.claws == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(leg.claws - 1) * 2.0f - 1.0f;
        const glm::vec3 base = tip + across * (u * 0.65f * leg.footHalfWidth);
        PartStyle claw = style;
        // Arm claws keep the anchor shared by the whole arm, so they stay attached when the young
        // shape changes it; other claws are anchored at their own root.
        claw.role.anchor = style.role.kind == PartKind::Arm ? style.role.anchor : base;
        AddSpike(builder, base, direction, {0.0f, 1.0f, 0.0f}, length, {radius, radius}, bend, claw);
    }
}

// Lofts the foot from behind the ankle to the toes and moves it rigidly with the shin, as there is
// no separate foot joint here.
void AddFoot(MeshBuilder& builder, const LegDesc& leg, float side, Joint shin, const Palette& c) {
    const glm::vec3 skin = c.skin * 0.85f;
    const float x = side * leg.ankleX;
    const float h = leg.footHeight;
    const Influence influence = Rigid(shin);
    // The heel rises to the ankle so that the foot always meets the shin.
    const float heel = std::max(0.5f * h, 0.75f * leg.ankleY);
    std::vector<Ring> rings = {
        LegRing({x, heel, leg.ankleZ - leg.radiusAnkle * 0.6f}, 1.0f, influence, skin),
        LegRing({x, h * 0.5f, leg.ankleZ + leg.footLength * 0.45f}, 1.0f, influence, skin),
        LegRing({x, h * 0.35f, leg.ankleZ + leg.footLength}, 1.0f, influence, skin),
    };
    const float widths[] = {0.75f, 1.0f, 0.85f};
    // These repeat the centre heights of the three rings above. A half height equal to the
    // centre's y puts each underside at y = 0, so the sole lies flat on the ground; changing one
    // list without the other would lift or sink it. The radius of 1 given to LegRing is only
    // overwritten below.
    const float heights[] = {heel, 0.5f * h, 0.35f * h};
    for (int i = 0; i < 3; ++i) {
        rings[static_cast<std::size_t>(i)].halfWidth = leg.footHalfWidth * widths[i];
        rings[static_cast<std::size_t>(i)].halfHeightTop = heights[i];
        rings[static_cast<std::size_t>(i)].halfHeightBottom = heights[i];
    }
    builder.AddLoft(rings, kLegSegments, glm::vec3(1.0f, 0.0f, 0.0f),
                    Tip({x, heel, leg.ankleZ - leg.radiusAnkle * 1.2f}),
                    Tip({x, h * 0.3f, leg.ankleZ + leg.footLength + h * 0.3f}), Role(PartKind::Leg));
    // Claws point forward and curl a little; their tips stay above the ground.
    const PartStyle claws{c.claw, influence, Role(PartKind::Leg)};
    AddClaws(builder, leg, {x, h * 0.45f, leg.ankleZ + leg.footLength}, glm::normalize(glm::vec3(0.0f, -0.15f, 1.0f)),
             {1.0f, 0.0f, 0.0f}, -0.1f, claws);
}

void AddHand(MeshBuilder& builder, const LegDesc& leg, float side, glm::vec3 knee, glm::vec3 ankle, Joint shin,
             const Palette& c, const VertexRole& role) {
    // Bends the hand forward from the forearm's direction by 0.6 of the forearm's length, so the
    // angle does not depend on size: a forearm pointing straight down gives about (0, -0.86,
    // 0.51). Knee and ankle must be apart, or there is no direction to normalise.
    const glm::vec3 d = glm::normalize(ankle - knee + glm::vec3(0.0f, 0.0f, 0.6f * glm::length(ankle - knee)));
    const Influence influence = Rigid(shin);
    std::vector<Ring> rings = {
        LegRing(ankle, leg.footHalfWidth * 0.8f, influence, c.skin),
        LegRing(ankle + d * (leg.footLength * 0.5f), leg.footHalfWidth, influence, c.skin),
        LegRing(ankle + d * leg.footLength, leg.footHalfWidth * 0.7f, influence, c.skin),
    };
    for (Ring& ring : rings) {
        ring.halfHeightTop = ring.halfHeightBottom = ring.halfWidth * 0.6f;
    }
    // The wrist end stays without a cap because it starts at the ankle, where the arm's own loft
    // closes.
    builder.AddLoft(rings, kLegSegments, glm::vec3(1.0f, 0.0f, 0.0f), std::nullopt,
                    Tip(ankle + d * (leg.footLength * 1.1f)), role);
    const PartStyle claws{c.claw, influence, role};
    AddClaws(builder, leg, ankle + d * leg.footLength, d, {side, 0.0f, 0.0f}, -0.5f, claws);
}

// Builds one limb from socket over knee to ankle and finishes it with a foot or a hand. The upper
// joint moves everything above the knee and the lower one everything below, while the knee ring
// follows both by half so that it bends smoothly.
void AddLeg(MeshBuilder& builder, const SpeciesDesc& species, const LegDesc& leg, Joint upper, Joint lower,
            const JointPositions& joints) {
    const glm::vec3 socket = joints[Index(upper)];
    const glm::vec3 knee = joints[Index(lower)];
    // The side comes from the socket's sign, since LegDesc describes only the right limb; the
    // ankle is no joint and has to be mirrored here.
    const float side = socket.x >= 0.0f ? 1.0f : -1.0f;
    const glm::vec3 ankle(side * leg.ankleX, leg.ankleY, leg.ankleZ);
    const glm::vec3 skin = species.colours.skin;
    const std::vector<Ring> rings = {
        LegRing(socket + glm::vec3(0.0f, leg.radiusTop * 0.6f, 0.0f), leg.radiusTop * 0.85f, Rigid(upper), skin),
        LegRing(socket, leg.radiusTop, Rigid(upper), skin),
        LegRing(glm::mix(socket, knee, 0.5f), glm::mix(leg.radiusTop, leg.radiusKnee, 0.4f), Rigid(upper), skin),
        LegRing(knee, leg.radiusKnee, Blend(upper, lower, 0.5f), skin),
        LegRing(ankle, leg.radiusAnkle, Rigid(lower), skin * 0.92f),
    };
    // An arm carries its socket as anchor, and AddHand receives the same role, so arm, hand and
    // claws are treated as one piece by the young shape.
    const VertexRole role = leg.grounded ? Role(PartKind::Leg) : Role(PartKind::Arm, socket);
    const glm::vec3 down = glm::normalize(ankle - knee);
    builder.AddLoft(rings, kLegSegments, glm::vec3(1.0f, 0.0f, 0.0f),
                    Tip(socket + glm::vec3(0.0f, leg.radiusTop * 1.2f, 0.0f)),
                    Tip(ankle + down * leg.radiusAnkle * 0.5f), role);
    if (leg.grounded) {
        AddFoot(builder, leg, side, lower, species.colours);
    } else {
        AddHand(builder, leg, side, knee, ankle, lower, species.colours, role);
    }
}

glm::vec3 MirrorX(glm::vec3 v) {
    return {-v.x, v.y, v.z};
}

// Relies on the order of the Joint enum: whatever is numbered from HindLegLeft upwards counts as a
// leg joint, so a new joint placed after it would too.
bool IsLegJoint(Joint joint) {
    return Index(joint) >= Index(Joint::HindLegLeft);
}

PartKind OrnamentPart(const Ornament& o) {
    if (o.onHead) {
        return PartKind::HeadOrnament;
    }
    // On a leg it must shrink with the leg, or the young shape would sink it into the ground.
    return IsLegJoint(o.joint) ? PartKind::Leg : PartKind::BodyOrnament;
}

void AddOrnament(MeshBuilder& builder, const Ornament& o, glm::vec3 origin) {
    // A tube is described by its path, so its first point serves as the anchor; the other kinds,
    // and a tube with an empty path, use the base.
    const glm::vec3 base = origin + (o.kind == OrnamentKind::Tube && !o.path.empty() ? o.path.front() : o.base);
    PartStyle style{o.colour, Rigid(o.joint), Role(OrnamentPart(o), base)};
    // Horns and spikes grow late; a frill or crest is already there, only small.
    style.role.youngScale = o.kind == OrnamentKind::Spike ? 0.0f : 0.75f;
    switch (o.kind) {
    case OrnamentKind::Spike:
        AddSpike(builder, origin + o.base, o.direction, {0.0f, 0.0f, 1.0f}, o.length, o.baseRadii, o.bend, style);
        break;
    case OrnamentKind::Paddle:
        AddPaddle(builder, origin + o.base, o.direction, o.length, o.baseRadii, o.rimColour, style);
        break;
    case OrnamentKind::Tube: {
        std::vector<glm::vec3> path;
        for (const glm::vec3& p : o.path) {
            path.push_back(origin + p);
        }
        AddTube(builder, path, o.radii, style);
        break;
    }
    case OrnamentKind::Blob:
        AddBlob(builder, origin + o.base, o.direction, o.length, o.baseRadii, style);
        break;
    }
}

// Head ornaments are given relative to the head joint, the others in model coordinates, hence the
// zero origin.
void AddOrnaments(MeshBuilder& builder, const SpeciesDesc& species, const JointPositions& joints) {
    for (const Ornament& ornament : species.ornaments) {
        const glm::vec3 origin = ornament.onHead ? joints[Index(Joint::Head)] : glm::vec3(0.0f);
        AddOrnament(builder, ornament, origin);
        if (ornament.mirrored) {
            Ornament mirror = ornament;
            // The joint is swapped along with the geometry, or the copy on the left leg would move
            // with the right one. Only offsets are mirrored, not the origin, so a pair on the head
            // stays symmetric about the head joint.
            mirror.joint = MirrorJoint(ornament.joint);
            mirror.base = MirrorX(ornament.base);
            mirror.direction = MirrorX(ornament.direction);
            for (glm::vec3& p : mirror.path) {
                p = MirrorX(p);
            }
            AddOrnament(builder, mirror, origin);
        }
    }
}

void AddRowSpike(MeshBuilder& builder, const Sweep& sweep, const std::vector<JointAt>& joints, const OrnamentRow& row,
                 float p, float angle, float length) {
    glm::vec3 normal(0.0f);
    // The root is sunk into the body by 0.3 of the spike's radius, so no gap shows around it on
    // the curved surface.
    const glm::vec3 base = sweep.Surface(p, angle, &normal) - normal * (0.3f * row.radiusAcross);
    const glm::vec3 tangent = sweep.At(p).tangent;
    // The tangent points towards the head, so a positive lean tilts the spike back towards the
    // tail.
    const glm::vec3 direction = normal - tangent * row.lean;
    PartStyle style{row.colour, SweepInfluence(joints, p), Role(PartKind::BodyOrnament, base)};
    style.role.youngScale = row.youngScale;
    AddSpike(builder, base, direction, tangent, length, {row.radiusAcross, row.radiusAlong}, 0.0f, style);
}

// Spreads each row evenly over its range and shapes the lengths with half a sine wave: lengthEnds
// at both ends, lengthPeak in the middle. A count of 5 gives u = 0, 0.25, 0.5, 0.75 and 1; with
// ends of 0.1 and a peak of 0.3 the second spike is about 0.24 long.
void AddRows(MeshBuilder& builder, const SpeciesDesc& species, const Sweep& sweep, const std::vector<JointAt>& joints) {
    for (const OrnamentRow& row : species.rows) {
        const int count = std::max(row.count, 1);
        const float step = count > 1 ? 1.0f / static_cast<float>(count - 1) : 0.0f;
        for (int i = 0; i < count; ++i) {
            // A single spike sits in the middle of the range and gets the full peak length.
            const float u = count > 1 ? static_cast<float>(i) * step : 0.5f;
            const float length = row.lengthEnds + (row.lengthPeak - row.lengthEnds) * std::sin(kPi * u);
            AddRowSpike(builder, sweep, joints, row, row.from + (row.to - row.from) * u, row.angle, length);
            if (!row.mirrored) {
                continue;
            }
            // Staggering moves the other side half a step on, so its spikes fall into the gaps.
            // With five spikes the last would land at 1.125, past the end, and is skipped, leaving
            // four on that side. The length is taken anew at v to keep the same outline.
            const float v = row.staggered ? u + 0.5f * step : u;
            if (v > 1.0f) {
                continue;
            }
            const float mirrorLength = row.lengthEnds + (row.lengthPeak - row.lengthEnds) * std::sin(kPi * v);
            AddRowSpike(builder, sweep, joints, row, row.from + (row.to - row.from) * v, -row.angle, mirrorLength);
        }
    }
}

} // namespace

// Swaps left and right limb joints and returns the others unchanged, so applying it twice gives
// the joint back.
Joint MirrorJoint(Joint joint) {
    switch (joint) {
    case Joint::HindLegLeft:
        return Joint::HindLegRight;
    case Joint::HindLegRight:
        return Joint::HindLegLeft;
    case Joint::HindShinLeft:
        return Joint::HindShinRight;
    case Joint::HindShinRight:
        return Joint::HindShinLeft;
    case Joint::FrontLegLeft:
        return Joint::FrontLegRight;
    case Joint::FrontLegRight:
        return Joint::FrontLegLeft;
    case Joint::FrontShinLeft:
        return Joint::FrontShinRight;
    case Joint::FrontShinRight:
        return Joint::FrontShinLeft;
    default:
        return joint;
    }
}

JointPositions PlaceJoints(const SpeciesDesc& species) {
    const Sweep sweep(species.sweep);
    JointPositions joints{};
    for (const JointAt& at : SweepJoints(sweep)) {
        joints[Index(at.joint)] = sweep.At(at.param).centre;
    }
    const glm::vec3 head = joints[Index(Joint::Head)];
    // The pivot is a pair in the side view: its x is the height and its y the distance forward,
    // both from the head joint.
    joints[Index(Joint::Jaw)] = head + glm::vec3(0.0f, species.head.jawPivot.x, species.head.jawPivot.y);
    auto placeLeg = [&](const LegDesc& leg, Joint upperRight, Joint lowerRight, Joint upperLeft, Joint lowerLeft) {
        const glm::vec3 socket(leg.socketX, leg.socketY, leg.socketZ);
        // The knee's x lies halfway between socket and ankle, so only its height and depth are
        // described.
        const glm::vec3 knee(0.5f * (leg.socketX + leg.ankleX), leg.kneeY, leg.kneeZ);
        joints[Index(upperRight)] = socket;
        joints[Index(lowerRight)] = knee;
        joints[Index(upperLeft)] = MirrorX(socket);
        joints[Index(lowerLeft)] = MirrorX(knee);
    };
    placeLeg(species.hindLegs, Joint::HindLegRight, Joint::HindShinRight, Joint::HindLegLeft, Joint::HindShinLeft);
    placeLeg(species.frontLegs, Joint::FrontLegRight, Joint::FrontShinRight, Joint::FrontLegLeft, Joint::FrontShinLeft);
    return joints;
}

// The joints must come from PlaceJoints for the same species, because the sweep is evaluated again
// here and the parts have to meet. Parts may be null; otherwise it is cleared and receives one
// kind per vertex role.
MeshData BuildBody(const SpeciesDesc& species, const JointPositions& joints, std::vector<PartKind>* parts) {
    const Sweep sweep(species.sweep);
    const std::vector<JointAt> sweepJoints = SweepJoints(sweep);
    MeshBuilder builder;
    AddTorso(builder, species, sweep, sweepJoints);
    AddHead(builder, species, joints);
    AddLeg(builder, species, species.hindLegs, Joint::HindLegRight, Joint::HindShinRight, joints);
    AddLeg(builder, species, species.hindLegs, Joint::HindLegLeft, Joint::HindShinLeft, joints);
    AddLeg(builder, species, species.frontLegs, Joint::FrontLegRight, Joint::FrontShinRight, joints);
    AddLeg(builder, species, species.frontLegs, Joint::FrontLegLeft, Joint::FrontShinLeft, joints);
    AddOrnaments(builder, species, joints);
    AddRows(builder, species, sweep, sweepJoints);

    // Finish comes before the young shape because the target is made from the finished positions.
    // Roles() is read by the same index, so it must hold one role per position in the same order.
    MeshData body = builder.Finish(true);
    const YoungShape young(species, joints[Index(Joint::Head)]);
    std::vector<glm::vec3> moved(body.positions.size());
    for (std::size_t i = 0; i < moved.size(); ++i) {
        moved[i] = young.Apply(body.positions[i], builder.Roles()[i]);
    }
    // The target is built from the adult mesh and the moved positions, so both need the same
    // vertex count and order.
    body.targets.push_back(MakeTarget(std::string(kYoungShape), body, moved));
    if (parts != nullptr) {
        parts->clear();
        for (const VertexRole& role : builder.Roles()) {
            parts->push_back(role.kind);
        }
    }
    return body;
}

} // namespace dino::models
