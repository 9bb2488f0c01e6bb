#pragma once
// The in-memory dinosaur model: what the builders fill and the writer turns into a .glb file.
// Positions are in game space (left-handed, x right, y up, z forward, metres); the bind pose of
// every joint has no rotation, so a joint's bind transform is a plain translation.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/dinomodels/RigNames.h"

namespace dino::models {

/// The skeleton's joints, in the order of the skin's joint list.
enum class Joint : std::uint8_t {
    Hips = 0,
    Spine = 1,
    Neck = 2,
    Head = 3,
    Jaw = 4,
    Tail1 = 5,
    Tail2 = 6,
    Tail3 = 7,
    Tail4 = 8,
    HindLegLeft = 9,
    HindShinLeft = 10,
    HindLegRight = 11,
    HindShinRight = 12,
    FrontLegLeft = 13,
    FrontShinLeft = 14,
    FrontLegRight = 15,
    FrontShinRight = 16,
};
inline constexpr std::size_t kJointCount = 17;

/// The node name of a joint ("Hips", "HindShinLeft", ...).
std::string_view JointName(Joint joint);
/// The joint a joint hangs from; the hips (the skeleton's root) return themselves.
Joint JointParent(Joint joint);
inline constexpr std::size_t Index(Joint joint) {
    return static_cast<std::size_t>(joint);
}

/// Which part a vertex belongs to; decides how the young shape moves it.
enum class PartKind : std::int32_t {
    Body = 0,         // torso, neck, tail
    BodyOrnament = 1, // plates, spikes and armour on the body
    Head = 2,         // skull and jaw
    HeadOrnament = 3, // horns, frill, crest
    Leg = 4,          // a leg that stands on the ground
    Arm = 5,          // a limb that hangs free
};

struct MorphTarget {
    std::string name;
    std::vector<glm::vec3> positionDeltas;
    std::vector<glm::vec3> normalDeltas;
};

/// One triangle mesh with one material. Joints and weights are empty for meshes that are not skinned.
struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> colours;
    std::vector<std::array<std::uint8_t, 4>> joints;
    std::vector<glm::vec4> weights;
    std::vector<std::uint32_t> indices;
    std::vector<MorphTarget> targets;
};

struct NodePose {
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

/// A node without a mesh under the head joint, e.g. "EyeMarkerYoungLeft".
struct Marker {
    std::string name;
    NodePose pose;
};

struct RotationTrack {
    Joint joint = Joint::Hips;
    std::vector<glm::quat> rotations; // one per key time of the clip
};

/// One animation clip: keys at shared times, a rotation track per moving joint and the hips'
/// translation (model space offsets from the bind position).
struct Clip {
    Motion motion = Motion::Idle;
    std::vector<float> times;
    std::vector<RotationTrack> rotations;
    std::vector<glm::vec3> hipsOffsets; // one per key time
};

struct DinosaurModel {
    std::string id;
    std::string displayName;
    std::array<glm::vec3, kJointCount> jointPositions{}; // model space, bind pose
    MeshData body;
    MeshData eyeLeft;
    MeshData eyeRight;
    NodePose eyeLeftPose; // local to the head joint; the adult pose
    NodePose eyeRightPose;
    std::vector<Marker> markers; // local to the head joint, young then old, left then right
    std::vector<Clip> clips;
    std::vector<PartKind> bodyParts; // per body vertex; for checks, not written to the file
};

} // namespace dino::models
