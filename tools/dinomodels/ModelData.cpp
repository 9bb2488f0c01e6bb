#include "tools/dinomodels/ModelData.h"

namespace dino::models {
namespace {

struct JointEntry {
    std::string_view name;
    Joint parent;
};

// Indexed by Joint. Front legs hang from the spine so that a quadruped's shoulders follow the
// chest when the spine bends.
constexpr std::array<JointEntry, kJointCount> kJoints = {{
    {"Hips", Joint::Hips},
    {"Spine", Joint::Hips},
    {"Neck", Joint::Spine},
    {"Head", Joint::Neck},
    {"Jaw", Joint::Head},
    {"Tail1", Joint::Hips},
    {"Tail2", Joint::Tail1},
    {"Tail3", Joint::Tail2},
    {"Tail4", Joint::Tail3},
    {"HindLegLeft", Joint::Hips},
    {"HindShinLeft", Joint::HindLegLeft},
    {"HindLegRight", Joint::Hips},
    {"HindShinRight", Joint::HindLegRight},
    {"FrontLegLeft", Joint::Spine},
    {"FrontShinLeft", Joint::FrontLegLeft},
    {"FrontLegRight", Joint::Spine},
    {"FrontShinRight", Joint::FrontLegRight},
}};

} // namespace

std::string_view JointName(Joint joint) {
    return kJoints[Index(joint)].name;
}

Joint JointParent(Joint joint) {
    return kJoints[Index(joint)].parent;
}

} // namespace dino::models
