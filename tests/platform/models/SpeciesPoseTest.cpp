// The dinosaurs as the game shows them: every clip, posed at many times and at both ages, keeps
// the body above the ground and the crests and frills out of the back; each species reads as
// itself (the tyrannosaur big and heavy-headed, the young with short snouts and big craniums, big
// eyes, bright distinct colours, armoured species striking with the tail).
//
// The poses are skinned here with matrices from the clip's keys, independently of the generator's
// own posing, the way the game's renderer does it.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "tools/dinomodels/DinoModels.h"
#include "tools/dinomodels/RigNames.h"
#include "tools/dinomodels/Sweep.h"
#include "tools/dinomodels/YoungShape.h"

namespace dino::models {
namespace {

constexpr int kSamplesPerClip = 30;
constexpr float kGroundTolerance = 0.02f; // metres a vertex may dip below the ground
constexpr float kClearance = 0.02f;       // metres a crest or frill keeps from the back

struct SkinnedPose {
    std::array<glm::mat4, kJointCount> joints; // model space, posed
    std::vector<glm::vec3> positions;
};

glm::quat RotationAt(const RotationTrack& track, std::size_t key, float u) {
    return glm::normalize(glm::slerp(track.rotations[key], track.rotations[key + 1], u));
}

// The clip's value at `time`, blended linearly between keys as glTF's linear sampler does.
SkinnedPose Skin(const DinosaurModel& model, const Clip& clip, float time, float young) {
    std::size_t key = 0;
    while (key + 2 < clip.times.size() && clip.times[key + 1] < time) {
        ++key;
    }
    const float span = clip.times[key + 1] - clip.times[key];
    const float u = std::clamp(span > 0.0f ? (time - clip.times[key]) / span : 0.0f, 0.0f, 1.0f);

    std::array<glm::quat, kJointCount> rotations;
    rotations.fill(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    for (const RotationTrack& track : clip.rotations) {
        rotations[Index(track.joint)] = RotationAt(track, key, u);
    }
    const glm::vec3 hipsOffset = glm::mix(clip.hipsOffsets[key], clip.hipsOffsets[key + 1], u);

    SkinnedPose pose;
    for (std::size_t j = 0; j < kJointCount; ++j) {
        const Joint joint = static_cast<Joint>(j);
        const Joint parent = JointParent(joint);
        const glm::vec3 bind = model.jointPositions[j];
        const glm::mat4 local = glm::mat4_cast(rotations[j]);
        if (parent == joint) {
            pose.joints[j] = glm::translate(glm::mat4(1.0f), bind + hipsOffset) * local;
        } else {
            const glm::vec3 offset = bind - model.jointPositions[Index(parent)];
            pose.joints[j] = pose.joints[Index(parent)] * glm::translate(glm::mat4(1.0f), offset) * local;
        }
    }
    const MeshData& body = model.body;
    pose.positions.resize(body.positions.size());
    for (std::size_t i = 0; i < body.positions.size(); ++i) {
        const glm::vec4 rest(body.positions[i] + young * body.targets[0].positionDeltas[i], 1.0f);
        glm::vec4 skinned(0.0f);
        for (int k = 0; k < 4; ++k) {
            const std::size_t j = body.joints[i][static_cast<std::size_t>(k)];
            const glm::mat4 skin = pose.joints[j] * glm::translate(glm::mat4(1.0f), -model.jointPositions[j]);
            skinned += body.weights[i][k] * (skin * rest);
        }
        pose.positions[i] = glm::vec3(skinned);
    }
    return pose;
}

float Duration(const Clip& clip) {
    return clip.times.back();
}

float SampleTime(const Clip& clip, int sample) {
    return Duration(clip) * static_cast<float>(sample) / static_cast<float>(kSamplesPerClip - 1);
}

const Clip& ClipNamed(const DinosaurModel& model, Motion motion) {
    for (const Clip& clip : model.clips) {
        if (clip.motion == motion) {
            return clip;
        }
    }
    ADD_FAILURE() << "no clip " << ClipOf(motion).clip;
    return model.clips.front();
}

bool RigidTo(const MeshData& body, std::size_t i, Joint joint) {
    return body.weights[i].x == 1.0f && body.joints[i][0] == Index(joint);
}

struct Box {
    glm::vec3 lo{1e9f};
    glm::vec3 hi{-1e9f};
    void Add(glm::vec3 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    glm::vec3 Size() const { return hi - lo; }
};

// The skull and jaw at the given age, in model space, unposed.
Box HeadBox(const DinosaurModel& model, float young) {
    Box box;
    for (std::size_t i = 0; i < model.body.positions.size(); ++i) {
        if (model.bodyParts[i] == PartKind::Head) {
            box.Add(model.body.positions[i] + young * model.body.targets[0].positionDeltas[i]);
        }
    }
    return box;
}

Box BodyBox(const DinosaurModel& model) {
    Box box;
    for (const glm::vec3& p : model.body.positions) {
        box.Add(p);
    }
    return box;
}

class EverySpeciesPosed : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { model = BuildModel(*FindSpecies(GetParam())); }
    DinosaurModel model;
};

std::vector<std::string> SpeciesIds() {
    std::vector<std::string> ids;
    for (const SpeciesDesc& species : AllSpecies()) {
        ids.push_back(species.id);
    }
    return ids;
}

TEST_P(EverySpeciesPosed, NoClipPushesTheBodyIntoTheGround) {
    ASSERT_EQ(model.clips.size(), kStateClips.size());
    for (const Clip& clip : model.clips) {
        for (float young : {0.0f, 1.0f}) {
            float lowest = 1e9f;
            float when = 0.0f;
            for (int s = 0; s < kSamplesPerClip; ++s) {
                const SkinnedPose pose = Skin(model, clip, SampleTime(clip, s), young);
                for (const glm::vec3& p : pose.positions) {
                    if (p.y < lowest) {
                        lowest = p.y;
                        when = SampleTime(clip, s);
                    }
                }
            }
            EXPECT_GE(lowest, -kGroundTolerance)
                << ClipOf(clip.motion).clip << (young > 0.0f ? " young" : " adult") << " at " << when << " s";
        }
    }
}

TEST_P(EverySpeciesPosed, StandsOnItsFeetAndDiesLyingOnTheGround) {
    // Standing: the feet touch the ground rather than hover above it.
    const SkinnedPose standing = Skin(model, ClipNamed(model, Motion::Idle), 0.0f, 0.0f);
    float lowest = 1e9f;
    for (const glm::vec3& p : standing.positions) {
        lowest = std::min(lowest, p.y);
    }
    EXPECT_NEAR(lowest, 0.0f, kGroundTolerance);

    // Dead: rolled onto a flank, the torso (not just a hoof) down by the ground.
    const Clip& death = ClipNamed(model, Motion::Death);
    const SkinnedPose dead = Skin(model, death, Duration(death), 0.0f);
    float torsoLowest = 1e9f;
    float anyLowest = 1e9f;
    for (std::size_t i = 0; i < dead.positions.size(); ++i) {
        anyLowest = std::min(anyLowest, dead.positions[i].y);
        if (model.bodyParts[i] == PartKind::Body) {
            torsoLowest = std::min(torsoLowest, dead.positions[i].y);
        }
    }
    const float hips = model.jointPositions[Index(Joint::Hips)].y;
    // One clip serves both ages and the young body lies on other parts of itself (its shorter legs
    // bend about the adult joints), so the adult may lie a little above the ground, never in it.
    EXPECT_GE(anyLowest, -kGroundTolerance);
    EXPECT_LT(anyLowest, 0.04f * hips);
    EXPECT_LT(torsoLowest, 0.25f * hips);
    const glm::vec3 side = glm::vec3(dead.joints[Index(Joint::Hips)] * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_GT(std::abs(side.y), 0.9f) << "the body's side should face up";
}

// A point of the body in the bind space of `joint`: where it would be if that joint had not moved.
glm::vec3 InBindSpace(const DinosaurModel& model, const SkinnedPose& pose, Joint joint, glm::vec3 p) {
    const glm::mat4 skin =
        pose.joints[Index(joint)] * glm::translate(glm::mat4(1.0f), -model.jointPositions[Index(joint)]);
    return glm::vec3(glm::inverse(skin) * glm::vec4(p, 1.0f));
}

// Whether a bind-space point lies in the sweep's cross-section at its z, grown by `margin`, for
// sweep parameters from `from` to `to`.
bool InsideSweep(const Sweep& sweep, float from, float to, glm::vec3 p, float margin) {
    if (p.z < sweep.At(from).centre.z || p.z > sweep.At(to).centre.z) {
        return false;
    }
    float lo = from;
    float hi = to;
    for (int i = 0; i < 30; ++i) {
        const float mid = 0.5f * (lo + hi);
        (sweep.At(mid).centre.z < p.z ? lo : hi) = mid;
    }
    const SweepSample s = sweep.At(lo);
    const float dy = p.y - s.centre.y;
    const float halfHeight = (dy > 0.0f ? s.halfHeightTop : s.halfHeightBottom) + margin;
    const float halfWidth = s.halfWidth + margin;
    return (p.x / halfWidth) * (p.x / halfWidth) + (dy / halfHeight) * (dy / halfHeight) < 1.0f;
}

TEST_P(EverySpeciesPosed, HornsCrestsAndFrillsStayOutOfTheBack) {
    const SpeciesDesc& species = *FindSpecies(GetParam());
    const Sweep sweep(species.sweep);
    const float hips = sweep.ParamOf(Joint::Hips);
    const float spine = sweep.ParamOf(Joint::Spine);
    const float shoulders = spine + 0.5f * (sweep.ParamOf(Joint::Neck) - spine);
    const YoungShape grow(species, model.jointPositions[Index(Joint::Head)]);
    const float hipsZ = model.jointPositions[Index(Joint::Hips)].z;
    // The young back is lower and its tail shorter: undo that, so the adult sweep describes it.
    const auto asAdult = [&](glm::vec3 p, float young) {
        if (young == 0.0f) {
            return p;
        }
        p.y += grow.Drop(p.z);
        if (p.z < hipsZ) {
            p.z = hipsZ + (p.z - hipsZ) / YoungShape::kTailScale;
        }
        return p;
    };
    for (const Clip& clip : model.clips) {
        for (float young : {0.0f, 1.0f}) {
            int touching = 0;
            float when = 0.0f;
            for (int s = 0; s < kSamplesPerClip; ++s) {
                const SkinnedPose pose = Skin(model, clip, SampleTime(clip, s), young);
                for (std::size_t i = 0; i < pose.positions.size(); ++i) {
                    if (model.bodyParts[i] != PartKind::HeadOrnament) {
                        continue;
                    }
                    const glm::vec3 p = pose.positions[i];
                    const glm::vec3 chest = asAdult(InBindSpace(model, pose, Joint::Spine, p), young);
                    const glm::vec3 rump = asAdult(InBindSpace(model, pose, Joint::Hips, p), young);
                    const bool inBack = InsideSweep(sweep, hips, shoulders, chest, kClearance) ||
                                        InsideSweep(sweep, 0.0f, hips, rump, kClearance);
                    if (inBack) {
                        ++touching;
                        when = SampleTime(clip, s);
                    }
                }
            }
            EXPECT_EQ(touching, 0) << ClipOf(clip.motion).clip << (young > 0.0f ? " young" : " adult") << " at " << when
                                   << " s";
        }
    }
}

TEST_P(EverySpeciesPosed, TheYoungHaveAShorterSnoutAndABiggerCranium) {
    // Snout: the skull ahead of the eyes; the eye markers give the eye's place at either age.
    const glm::vec3 head = model.jointPositions[Index(Joint::Head)];
    const float adultEye = head.z + model.markers[3].pose.translation.z;
    const float youngEye = head.z + model.markers[1].pose.translation.z;
    const Box adult = HeadBox(model, 0.0f);
    const Box young = HeadBox(model, 1.0f);
    const float adultSnout = (adult.hi.z - adultEye) / adult.Size().z;
    const float youngSnout = (young.hi.z - youngEye) / young.Size().z;
    EXPECT_LT(youngSnout, 0.9f * adultSnout);
    // The cranium (the skull behind the eyes) grows more than the head as a whole.
    EXPECT_GT((youngEye - young.lo.z) / young.Size().z, (adultEye - adult.lo.z) / adult.Size().z);
    EXPECT_GT(young.Size().y, adult.Size().y * 1.3f);
}

TEST_P(EverySpeciesPosed, TheYoungJawOpensAboutItsOwnHinge) {
    // The skeleton is the adult's at both ages, so the young jaw turns about the adult jaw joint:
    // the young head must grow about that point, or an open young jaw swings loose below the skull.
    const SpeciesDesc& species = *FindSpecies(GetParam());
    const glm::vec3 head = model.jointPositions[Index(Joint::Head)];
    const glm::vec3 hinge = model.jointPositions[Index(Joint::Jaw)] - head;
    const YoungShape grow(species, head);
    EXPECT_LT(glm::distance(grow.HeadLocal(hinge), hinge), 0.01f * species.head.eyeRadius);
    // And the cranium around it does grow.
    const HeadKey& back = species.head.upper.front();
    const glm::vec3 crown(0.0f, back.up + back.halfHeightTop, back.forward);
    EXPECT_GT(glm::distance(grow.HeadLocal(crown), hinge), 1.3f * glm::distance(crown, hinge));
}

TEST_P(EverySpeciesPosed, EyesAreBigWithALightScleraAndADarkPupil) {
    const Box skull = HeadBox(model, 0.0f);
    const float radius = FindSpecies(GetParam())->head.eyeRadius;
    Box eye;
    for (const glm::vec3& p : model.eyeRight.positions) {
        eye.Add(p);
    }
    // Big enough to read at phone size: the eyeball spans a good part of the skull's height.
    EXPECT_GT(eye.Size().y, 0.3f * skull.Size().y);
    EXPECT_GT(2.0f * radius, 0.28f * skull.Size().y);
    float lightest = 0.0f;
    float darkest = 1.0f;
    for (const glm::vec4& c : model.eyeRight.colours) {
        const float luminance = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        lightest = std::max(lightest, luminance);
        darkest = std::min(darkest, luminance);
    }
    EXPECT_GT(lightest, 0.85f);
    EXPECT_LT(darkest, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Species, EverySpeciesPosed, ::testing::ValuesIn(SpeciesIds()),
                         [](const auto& info) { return info.param; });

// How far the tip of the tail and the snout travel sideways and forwards during the attack.
struct AttackReach {
    float tailSideways = 0.0f;
    float snoutForward = 0.0f;
};

AttackReach Reach(const DinosaurModel& model) {
    const Clip& attack = ClipNamed(model, Motion::Attack);
    const SkinnedPose rest = Skin(model, attack, 0.0f, 0.0f);
    AttackReach reach;
    for (int s = 0; s < kSamplesPerClip; ++s) {
        const SkinnedPose pose = Skin(model, attack, SampleTime(attack, s), 0.0f);
        for (std::size_t i = 0; i < pose.positions.size(); ++i) {
            const glm::vec3 moved = pose.positions[i] - rest.positions[i];
            if (RigidTo(model.body, i, Joint::Tail4)) {
                reach.tailSideways = std::max(reach.tailSideways, std::abs(moved.x));
            }
            if (RigidTo(model.body, i, Joint::Head)) {
                reach.snoutForward = std::max(reach.snoutForward, moved.z);
            }
        }
    }
    return reach;
}

TEST(SpeciesAttack, ArmouredSpeciesSwingTheTailTheOthersLungeWithTheHead) {
    for (const SpeciesDesc& species : AllSpecies()) {
        const DinosaurModel model = BuildModel(species);
        const AttackReach reach = Reach(model);
        const float length = BodyBox(model).Size().z;
        const bool tail = species.id == "ankylosaur" || species.id == "stegosaur";
        if (tail) {
            EXPECT_GT(reach.tailSideways, 0.2f * length) << species.id;
            EXPECT_LT(reach.snoutForward, 0.5f * reach.tailSideways) << species.id;
        } else {
            EXPECT_GT(reach.snoutForward, 0.05f * length) << species.id;
            EXPECT_LT(reach.tailSideways, reach.snoutForward) << species.id;
        }
    }
}

TEST(SpeciesBuild, TheTyrannosaurIsTheBiggestHeaviestHeadedTheropod) {
    const DinosaurModel rex = BuildModel(*FindSpecies("tyrannosaur"));
    const DinosaurModel raptor = BuildModel(*FindSpecies("raptor"));
    const float rexHeight = BodyBox(rex).hi.y;
    for (const char* other : {"parasaur", "stegosaur", "raptor"}) {
        EXPECT_GT(rexHeight, BodyBox(BuildModel(*FindSpecies(other))).hi.y) << other;
    }
    const Box rexSkull = HeadBox(rex, 0.0f);
    const Box raptorSkull = HeadBox(raptor, 0.0f);
    // Broad and deep for its size, where the raptor's is narrow and low.
    EXPECT_GT(rexSkull.Size().x / rexHeight, 1.5f * raptorSkull.Size().x / BodyBox(raptor).hi.y);
    EXPECT_GT(rexSkull.Size().y / rexSkull.Size().z, 1.3f * raptorSkull.Size().y / raptorSkull.Size().z);
    // Boxy to the front: the snout ahead of the eyes keeps most of the skull's width.
    const float eye = rex.jointPositions[Index(Joint::Head)].z + rex.markers[3].pose.translation.z;
    float snoutWidth = 0.0f;
    for (std::size_t i = 0; i < rex.body.positions.size(); ++i) {
        const glm::vec3 p = rex.body.positions[i];
        if (rex.bodyParts[i] == PartKind::Head && p.z > eye + 0.5f * (rexSkull.hi.z - eye)) {
            snoutWidth = std::max(snoutWidth, 2.0f * std::abs(p.x));
        }
    }
    EXPECT_GT(snoutWidth, 0.6f * rexSkull.Size().x);
}

// The colour of the flanks: the middle of the torso at mid height, away from back and belly.
glm::vec3 MainColour(const DinosaurModel& model) {
    const glm::vec3 hips = model.jointPositions[Index(Joint::Hips)];
    glm::vec3 sum(0.0f);
    int count = 0;
    for (std::size_t i = 0; i < model.body.positions.size(); ++i) {
        const glm::vec3 p = model.body.positions[i];
        if (model.bodyParts[i] == PartKind::Body && std::abs(p.y - hips.y) < 0.1f * hips.y &&
            std::abs(p.z - hips.z) < 0.5f * hips.y) {
            sum += glm::vec3(model.body.colours[i]);
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<float>(count) : glm::vec3(0.0f);
}

TEST(SpeciesColours, EachSpeciesHasABrightColourOfItsOwn) {
    std::vector<glm::vec3> colours;
    for (const SpeciesDesc& species : AllSpecies()) {
        const glm::vec3 c = MainColour(BuildModel(species));
        const float hi = std::max({c.r, c.g, c.b});
        const float lo = std::min({c.r, c.g, c.b});
        EXPECT_GT(hi, 0.5f) << species.id << " is dark";
        EXPECT_GT((hi - lo) / hi, 0.35f) << species.id << " is grey";
        colours.push_back(c);
    }
    for (std::size_t a = 0; a < colours.size(); ++a) {
        for (std::size_t b = a + 1; b < colours.size(); ++b) {
            EXPECT_GT(glm::distance(colours[a], colours[b]), 0.12f)
                << AllSpecies()[a].id << " and " << AllSpecies()[b].id << " look alike";
        }
    }
}

} // namespace
} // namespace dino::models
