#pragma once
// What makes one dinosaur species: the profile of its body, head and legs, its ornaments, its
// colours and its gait. The builders turn a description into a model; adding a species means
// adding one description to the table in Species.cpp and its id to the tool's CMake list.
// Lengths are in metres, in species space: hips over z = 0, ground at y = 0, facing +z, x right.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "tools/dinomodels/ModelData.h"

namespace dino::models {

/// One cross-section of the body sweep (tail tip first, neck end last). The last key's centre is
/// where the head joint sits; a key naming a joint (hips, spine, neck) places that joint at its
/// centre. The tail joints are spread evenly between the hips and the tail tip.
struct SweepKey {
    float z = 0.0f;
    float y = 0.0f;
    float halfWidth = 0.1f;
    float halfHeightTop = 0.1f;
    float halfHeightBottom = 0.1f;
    std::optional<Joint> joint;
};

/// One cross-section of the head or jaw, `forward` metres ahead of its joint and `up` above it.
struct HeadKey {
    float forward = 0.0f;
    float up = 0.0f;
    float halfWidth = 0.1f;
    float halfHeightTop = 0.1f;
    float halfHeightBottom = 0.1f;
};

struct HeadDesc {
    std::vector<HeadKey> upper; // skull and snout, from the back of the skull to the snout tip
    glm::vec2 jawPivot{0.0f};   // (up, forward) of the jaw joint relative to the head joint
    std::vector<HeadKey> jaw;   // lower jaw, relative to the jaw joint
    float eyeForward = 0.0f;    // where along the skull the eyes sit
    float eyeAngle = 60.0f;     // degrees down from the top of the skull's cross-section
    float eyeRadius = 0.05f;
    float eyeYaw = 55.0f; // adult gaze, degrees away from straight ahead
    bool teeth = false;
};

/// One pair of legs; the numbers describe the right one (the left is mirrored). The socket is the
/// upper joint, the knee (or elbow) the lower one; the foot (or hand) starts at the ankle.
struct LegDesc {
    float socketX = 0.2f;
    float socketY = 1.0f;
    float socketZ = 0.0f;
    float kneeY = 0.5f;
    float kneeZ = 0.1f;
    float ankleX = 0.2f;
    float ankleY = 0.1f;
    float ankleZ = 0.0f;
    float radiusTop = 0.12f;
    float radiusKnee = 0.07f;
    float radiusAnkle = 0.05f;
    float footLength = 0.2f;
    float footHalfWidth = 0.06f;
    float footHeight = 0.06f;
    int claws = 3;
    bool grounded = true; // stands on the ground; arms that hang free are false
};

enum class OrnamentKind : std::int32_t {
    Spike = 0,  // a cone: horns, tail spikes, claws
    Paddle = 1, // a fan spanning x, its sides sweeping back: the neck frill
    Tube = 2,   // a tapering tube along a curve: the head crest
    Blob = 3,   // an ellipsoid: a nasal bump, a tail club
};

/// An ornament on the head (positions relative to the head joint) or on the body (species space).
/// Mirrored ornaments are added a second time with x negated (and the other side's joint).
struct Ornament {
    OrnamentKind kind = OrnamentKind::Spike;
    bool onHead = false;
    bool mirrored = false;
    Joint joint = Joint::Head; // the joint that carries it
    glm::vec3 base{0.0f};      // where it sits (Blob: its centre)
    glm::vec3 direction{0.0f, 1.0f, 0.0f};
    float length = 0.1f;               // along the direction (Tube: unused)
    glm::vec2 baseRadii{0.05f, 0.05f}; // Spike: (across, along) the base; Paddle: (half width, half thickness);
                                       // Blob: (x, y) radii
    float bend = 0.0f;                 // Spike: tip bend towards +y, as a fraction of the length
    std::vector<glm::vec3> path;       // Tube: the centre line
    std::vector<float> radii;          // Tube: radius at each path point
    glm::vec3 colour{1.0f};
    glm::vec3 rimColour{1.0f}; // Paddle: the outer edge
};

/// A row of spikes or plates standing on the body sweep, from sweep parameter `from` to `to`
/// (key indices; fractions fall between keys).
struct OrnamentRow {
    float from = 0.0f;
    float to = 1.0f;
    int count = 5;
    float angle = 0.0f; // degrees from the top of the cross-section towards +x
    bool mirrored = true;
    bool staggered = false;  // the mirrored copy sits half a step further along
    float lengthPeak = 0.2f; // length at the middle of the row
    float lengthEnds = 0.1f; // length at both ends
    float radiusAcross = 0.02f;
    float radiusAlong = 0.06f;
    float lean = 0.0f;       // tilt of the tips towards the tail, as a fraction of the length
    float youngScale = 0.0f; // young size relative to the adult one; 0: the default for body ornaments
    glm::vec3 colour{1.0f};
};

struct Palette {
    glm::vec3 skin{0.5f};
    glm::vec3 back{0.4f};
    glm::vec3 belly{0.8f};
    glm::vec3 stripe{0.3f};
    glm::vec3 claw{0.92f, 0.88f, 0.78f};
    glm::vec3 mouth{0.62f, 0.25f, 0.25f};
    glm::vec3 iris{0.85f, 0.65f, 0.15f};
};

/// Darker bands across the back, between sweep parameters `from` and `to`.
struct Stripes {
    int count = 0; // none when 0
    float from = 0.0f;
    float to = 1.0f;
};

/// What the attack clip swings at the foe.
enum class AttackStyle : std::int32_t {
    Bite = 0, // a lunge of the head
    Tail = 1, // a sideways swing of the tail (club or spikes)
};

/// Lighter spots scattered over the back and flanks, between sweep parameters `from` and `to`, in
/// the stripe colour.
struct Spots {
    int perRing = 0; // spots on a spotted ring's upper half (at most 6); none when 0
    float from = 0.0f;
    float to = 1.0f;
};

struct GaitDesc {
    bool biped = true;
    AttackStyle attack = AttackStyle::Bite;
    // How far the head is thrown back (roar, bite wind-up, flinch, rearing in death): 1 fully, 0
    // not at all. A crest or frill reaching back over the neck keeps it low.
    float headRaise = 1.0f;
    float walkPeriod = 1.0f; // seconds per stride
    float runPeriod = 0.6f;
    float walkSwing = 24.0f; // leg swing, degrees each way
    float runSwing = 36.0f;
};

struct SpeciesDesc {
    std::string id;          // the file name: "<id>.glb"
    std::string displayName; // the model's scene name
    Palette colours;
    std::vector<SweepKey> sweep;
    HeadDesc head;
    LegDesc hindLegs;
    LegDesc frontLegs;
    std::vector<Ornament> ornaments;
    std::vector<OrnamentRow> rows;
    Stripes stripes;
    Spots spots;
    GaitDesc gait;
};

/// Every species the game ships, in the order of the game's dinosaur lists.
const std::vector<SpeciesDesc>& AllSpecies();
/// The species with this id, or null.
const SpeciesDesc* FindSpecies(std::string_view id);

} // namespace dino::models
