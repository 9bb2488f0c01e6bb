#include "tools/dinomodels/ClipBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include <glm/gtc/quaternion.hpp>

#include "tools/dinomodels/Skinning.h"

namespace dino::models {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegrees = kPi / 180.0f;

struct Pose {
    std::array<glm::vec3, kJointCount> euler{}; // degrees per joint
    glm::vec3 hips{0.0f};                       // offset from the bind position

    glm::vec3& operator[](Joint joint) { return euler[Index(joint)]; }
};

// What the clips need to know about the body they move.
struct Body {
    const SpeciesDesc& species;
    const JointPositions& joints;
    const MeshData& mesh;
    float hipHeight;
    bool biped;
};

glm::quat ToRotation(glm::vec3 euler) {
    // About z, then x, then y: the order the engine's Euler angles use.
    const glm::quat y = glm::angleAxis(euler.y * kDegrees, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::quat x = glm::angleAxis(euler.x * kDegrees, glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::quat z = glm::angleAxis(euler.z * kDegrees, glm::vec3(0.0f, 0.0f, 1.0f));
    return glm::normalize(y * x * z);
}

float LowestPoint(const std::vector<glm::vec3>& positions) {
    float lowest = positions.empty() ? 0.0f : positions.front().y;
    for (const glm::vec3& p : positions) {
        lowest = std::min(lowest, p.y);
    }
    return lowest;
}

// Moves the pose up or down until the lowest point of the body, adult or young, touches the
// ground. The poses below only say how the joints bend; where the hips must be for the feet (or
// the flank of a lying animal) to meet the ground follows from the mesh, so no pose sinks in or
// floats, whatever the species' proportions.
void SetOnGround(const Body& body, Pose& p) {
    SkeletonPose skeleton;
    for (std::size_t j = 0; j < kJointCount; ++j) {
        skeleton.rotations[j] = ToRotation(p.euler[j]);
    }
    skeleton.hipsOffset = p.hips;
    const float adult = LowestPoint(SkinBody(body.mesh, body.joints, skeleton, 0.0f));
    const float young = LowestPoint(SkinBody(body.mesh, body.joints, skeleton, 1.0f));
    p.hips.y -= std::min(adult, young);
}

// Keys at `fractions` of `duration`, the pose at each from `pose(fraction)`, set on the ground.
Clip MakeClip(const Body& body, Motion motion, float duration, const std::vector<float>& fractions,
              const std::function<Pose(float)>& pose) {
    Clip clip;
    clip.motion = motion;
    std::vector<Pose> poses;
    for (float f : fractions) {
        clip.times.push_back(f * duration);
        poses.push_back(pose(f));
        SetOnGround(body, poses.back());
        clip.hipsOffsets.push_back(poses.back().hips);
    }
    for (std::size_t j = 0; j < kJointCount; ++j) {
        bool moves = false;
        for (const Pose& p : poses) {
            moves = moves || p.euler[j] != glm::vec3(0.0f);
        }
        if (!moves) {
            continue;
        }
        RotationTrack track;
        track.joint = static_cast<Joint>(j);
        for (const Pose& p : poses) {
            track.rotations.push_back(ToRotation(p.euler[j]));
        }
        clip.rotations.push_back(std::move(track));
    }
    return clip;
}

std::vector<float> Even(int intervals) {
    std::vector<float> fractions;
    for (int i = 0; i <= intervals; ++i) {
        fractions.push_back(static_cast<float>(i) / static_cast<float>(intervals));
    }
    return fractions;
}

// Piecewise-linear blend between key poses given at fractions of the clip.
Pose Between(const std::vector<std::pair<float, Pose>>& keys, float f) {
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (f <= keys[i + 1].first) {
            const float t = (f - keys[i].first) / (keys[i + 1].first - keys[i].first);
            Pose p;
            for (std::size_t j = 0; j < kJointCount; ++j) {
                p.euler[j] = glm::mix(keys[i].second.euler[j], keys[i + 1].second.euler[j], t);
            }
            p.hips = glm::mix(keys[i].second.hips, keys[i + 1].second.hips, t);
            return p;
        }
    }
    return keys.back().second;
}

// The key poses' own fractions and evenly spread ones between them: the clip is set on the ground
// key by key, and the player blends linearly between keys, so keys must lie close enough together
// that a blend cannot dip into the ground.
std::vector<float> KeyFractions(const std::vector<std::pair<float, Pose>>& keys, int intervals) {
    std::vector<float> fractions = Even(intervals);
    for (const auto& key : keys) {
        fractions.push_back(key.first);
    }
    std::sort(fractions.begin(), fractions.end());
    std::vector<float> distinct;
    for (float f : fractions) {
        if (distinct.empty() || f - distinct.back() > 0.01f) {
            distinct.push_back(f);
        }
    }
    return distinct;
}

Clip Keyed(const Body& body, Motion motion, float duration, const std::vector<std::pair<float, Pose>>& keys,
           int intervals) {
    return MakeClip(body, motion, duration, KeyFractions(keys, intervals), [&](float f) { return Between(keys, f); });
}

void SwayTail(Pose& p, float phase, float amplitude, float lag) {
    const Joint tail[] = {Joint::Tail1, Joint::Tail2, Joint::Tail3, Joint::Tail4};
    for (int i = 0; i < 4; ++i) {
        p[tail[i]].y += (amplitude + static_cast<float>(i)) * std::sin(phase - lag * static_cast<float>(i));
    }
}

Clip Idle(const Body& body) {
    return MakeClip(body, Motion::Idle, 2.4f, Even(8), [&](float f) {
        const float phase = 2.0f * kPi * f;
        Pose p;
        p[Joint::Spine].x = 1.5f * std::sin(phase);
        p[Joint::Neck].x = -1.2f * std::sin(phase);
        p[Joint::Head] = {1.5f * std::sin(phase + 0.8f), 6.0f * std::sin(phase), 0.0f};
        p[Joint::Jaw].x = 1.0f + 1.0f * std::sin(phase);
        SwayTail(p, phase, 4.0f, 0.6f);
        if (body.biped) {
            p[Joint::FrontLegLeft].x = p[Joint::FrontLegRight].x = 4.0f * std::sin(phase);
        }
        return p;
    });
}

void SwingLeg(Pose& p, Joint upper, Joint lower, float phase, float swing, float flex) {
    p[upper].x = swing * std::sin(phase);
    // The foot is in the air while the leg swings forward: bend the knee then.
    p[lower].x = flex * std::max(0.0f, -std::cos(phase));
}

// The hips rise and fall by themselves: each key is set on the ground, so the body sinks as the
// planted leg slants and the stride bobs without a bob of its own.
Clip Gait(const Body& body, Motion motion, float period, float swing, bool run) {
    const float flex = run ? 60.0f : 35.0f;
    return MakeClip(body, motion, period, Even(24), [&, flex](float f) {
        const float phase = 2.0f * kPi * f;
        Pose p;
        SwingLeg(p, Joint::HindLegLeft, Joint::HindShinLeft, phase, swing, flex);
        SwingLeg(p, Joint::HindLegRight, Joint::HindShinRight, phase + kPi, swing, flex);
        if (body.biped) {
            p[Joint::FrontLegLeft].x = 10.0f * std::sin(phase + kPi);
            p[Joint::FrontLegRight].x = 10.0f * std::sin(phase);
            p[Joint::FrontShinLeft].x = p[Joint::FrontShinRight].x = run ? -15.0f : -5.0f;
        } else {
            // Diagonal pairs move together.
            SwingLeg(p, Joint::FrontLegRight, Joint::FrontShinRight, phase, swing, flex);
            SwingLeg(p, Joint::FrontLegLeft, Joint::FrontShinLeft, phase + kPi, swing, flex);
        }
        p[Joint::Hips] = {run ? 6.0f : 0.0f, 4.0f * std::sin(phase), 3.0f * std::sin(phase)};
        p[Joint::Spine].x = run ? 2.0f : 0.0f;
        p[Joint::Neck].x = (run ? -6.0f : 0.0f) + 3.0f * std::cos(2.0f * phase);
        p[Joint::Head].x = -2.5f * std::cos(2.0f * phase);
        p[Joint::Jaw].x = run ? 8.0f : 0.0f;
        SwayTail(p, phase + kPi, 6.0f, 0.5f);
        p[Joint::Tail1].x = run ? -5.0f : 0.0f;
        return p;
    });
}

Clip Bite(const Body& body) {
    const float l = body.hipHeight;
    const float raise = body.species.gait.headRaise;
    Pose windUp;
    windUp[Joint::Spine].x = -4.0f;
    windUp[Joint::Neck].x = -15.0f * raise;
    windUp[Joint::Head].x = -10.0f * raise;
    windUp[Joint::Jaw].x = 12.0f;
    windUp.hips.z = -0.04f * l;
    Pose lunge;
    lunge[Joint::Spine].x = 6.0f;
    lunge[Joint::Neck].x = 22.0f;
    lunge[Joint::Head].x = 12.0f;
    lunge[Joint::Jaw].x = 38.0f;
    if (!body.biped) {
        lunge[Joint::FrontLegLeft].x = lunge[Joint::FrontLegRight].x = -10.0f;
        // A quadruped's head hangs low already: it thrusts forward rather than down, or the big
        // young head would strike the ground and lift the body off it.
        lunge[Joint::Neck].x = 8.0f;
        lunge[Joint::Head].x = 6.0f;
        lunge[Joint::Jaw].x = 14.0f;
    }
    lunge.hips.z = 0.1f * l;
    Pose snap = lunge;
    snap[Joint::Neck].x = lunge[Joint::Neck].x + 2.0f;
    snap[Joint::Head].x = lunge[Joint::Head].x + 2.0f;
    snap[Joint::Jaw].x = 0.0f;
    Pose recover;
    recover[Joint::Neck].x = 8.0f;
    recover[Joint::Head].x = 4.0f;
    recover[Joint::Jaw].x = 2.0f;
    recover.hips.z = 0.04f * l;
    return Keyed(body, Motion::Attack, 0.7f,
                 {{0.0f, Pose{}}, {0.22f, windUp}, {0.45f, lunge}, {0.58f, snap}, {0.8f, recover}, {1.0f, Pose{}}}, 24);
}

// The tail (y, one value per tail joint from the hips out) and the turn of the hips that carries it.
Pose TailSwing(float hipsYaw, std::array<float, 4> tailYaw) {
    Pose p;
    const Joint tail[] = {Joint::Tail1, Joint::Tail2, Joint::Tail3, Joint::Tail4};
    for (std::size_t i = 0; i < 4; ++i) {
        p[tail[i]].y = tailYaw[i];
    }
    p[Joint::Hips].y = hipsYaw;
    // The head keeps facing the foe while the body turns under it.
    p[Joint::Spine].y = -0.3f * hipsYaw;
    p[Joint::Neck].y = -0.4f * hipsYaw;
    p[Joint::Head].y = -0.3f * hipsYaw;
    return p;
}

// Armoured species strike with the tail: the body turns to wind the tail up on one side, then
// whips it across behind and beside them with the club or spikes leading, and swings back.
Clip TailStrike(const Body& body) {
    Pose windUp = TailSwing(14.0f, {12.0f, 16.0f, 18.0f, 16.0f});
    windUp[Joint::Neck].x = 6.0f;
    windUp[Joint::Head].x = 6.0f;
    Pose strike = TailSwing(-16.0f, {-22.0f, -26.0f, -24.0f, -16.0f});
    strike[Joint::Tail1].x = -4.0f;
    Pose follow = TailSwing(-20.0f, {-26.0f, -34.0f, -36.0f, -30.0f});
    follow[Joint::Tail1].x = -4.0f;
    if (!body.biped) {
        // Braced: the forelegs splay against the swing.
        strike[Joint::FrontLegLeft].z = follow[Joint::FrontLegLeft].z = -6.0f;
        strike[Joint::FrontLegRight].z = follow[Joint::FrontLegRight].z = 6.0f;
    }
    const Pose settle = TailSwing(-6.0f, {-8.0f, -8.0f, -6.0f, -4.0f});
    return Keyed(body, Motion::Attack, 0.7f,
                 {{0.0f, Pose{}}, {0.25f, windUp}, {0.45f, strike}, {0.58f, follow}, {0.8f, settle}, {1.0f, Pose{}}},
                 24);
}

Clip Attack(const Body& body) {
    return body.species.gait.attack == AttackStyle::Tail ? TailStrike(body) : Bite(body);
}

// Starts at the strongest flinch: the game may switch between the two hurt clips every frame, and
// each switch restarts the clip, so the first key must already read as hurt.
Clip Hurt(const Body& body, Motion motion, float side) {
    // A frill or horns reaching back beside the neck would turn into the shoulder: those species
    // flinch with less of a turn of the head.
    const float raise = body.species.gait.headRaise;
    const float turn = 0.4f + 0.6f * raise;
    Pose flinch;
    flinch[Joint::Spine].y = -14.0f * side;
    flinch[Joint::Neck].y = -18.0f * turn * side;
    flinch[Joint::Head] = {-14.0f * raise, -12.0f * turn * side, 0.0f};
    flinch[Joint::Jaw].x = 16.0f;
    flinch[Joint::Hips].z = 6.0f * side;
    flinch[Joint::Tail1].y = 10.0f * side;
    flinch.hips.z = -0.03f * body.hipHeight;
    Pose easing = Between({{0.0f, Pose{}}, {1.0f, flinch}}, 0.6f);
    return Keyed(body, motion, 0.45f, {{0.0f, flinch}, {0.35f, easing}, {1.0f, Pose{}}}, 6);
}

// Tucks the legs: thighs forward and shins back (upper forelegs back and forearms forward on a
// quadruped), adding to what the pose already bends.
void FoldLegs(const Body& body, Pose& p, float fold) {
    p[Joint::HindLegLeft].x -= fold;
    p[Joint::HindLegRight].x -= fold;
    p[Joint::HindShinLeft].x += 1.5f * fold;
    p[Joint::HindShinRight].x += 1.5f * fold;
    if (!body.biped) {
        p[Joint::FrontLegLeft].x += fold;
        p[Joint::FrontLegRight].x += fold;
        p[Joint::FrontShinLeft].x -= 1.5f * fold;
        p[Joint::FrontShinRight].x -= 1.5f * fold;
    }
}

// Rears, rolls onto its right flank and stays down: the back, not the legs, turns towards a
// camera on that side. Each key is set on the ground, so the body
// comes to lie on its side on the ground rather than in it.
Clip Death(const Body& body) {
    const float raise = body.species.gait.headRaise;
    Pose rear;
    rear[Joint::Hips].x = -8.0f;
    rear[Joint::Neck].x = -18.0f * raise;
    rear[Joint::Head].x = -20.0f * raise;
    rear[Joint::Jaw].x = 20.0f;
    rear[Joint::Tail1].x = -6.0f;
    Pose falling;
    falling[Joint::Hips].z = -45.0f;
    falling[Joint::Head].x = -5.0f;
    falling[Joint::Jaw].x = 10.0f;
    falling[Joint::HindLegLeft].x = falling[Joint::HindLegRight].x = -15.0f;
    // The legs fold as it rolls, so the near legs swinging up do not hide the body.
    FoldLegs(body, falling, 30.0f);
    Pose down = falling;
    FoldLegs(body, down, 15.0f);
    down[Joint::Hips].z = -88.0f;
    Pose still = down;
    still[Joint::Hips].z = -85.0f;
    still[Joint::Neck].x = 12.0f;
    still[Joint::Head].x = 15.0f;
    // Slack, only just open: a dead mouth gaping wide reads as a scream.
    still[Joint::Jaw].x = 5.0f;
    still[Joint::Tail1].z = 8.0f;
    for (Joint leg : {Joint::HindLegLeft, Joint::HindLegRight, Joint::FrontLegLeft, Joint::FrontLegRight}) {
        still[leg].x = -20.0f;
    }
    for (Joint shin : {Joint::HindShinLeft, Joint::HindShinRight, Joint::FrontShinLeft, Joint::FrontShinRight}) {
        still[shin].x = 20.0f;
    }
    return Keyed(body, Motion::Death, 1.2f,
                 {{0.0f, Pose{}}, {0.2f, rear}, {0.55f, falling}, {0.8f, down}, {1.0f, still}}, 24);
}

Clip Roar(const Body& body) {
    // A crest or frill that reaches back over the neck would swing into the back if the head were
    // thrown back: those species roar with the head raised less and the neck stretched forward.
    const float rear = body.species.gait.headRaise;
    Pose up;
    up[Joint::Spine].x = -5.0f * rear;
    up[Joint::Neck].x = -22.0f * rear + 10.0f * (1.0f - rear);
    up[Joint::Head].x = -22.0f * rear;
    up[Joint::Jaw].x = 12.0f;
    up[Joint::Tail1].x = -8.0f;
    Pose open = up;
    open[Joint::Head].x = -25.0f * rear;
    open[Joint::Jaw].x = 36.0f;
    Pose shakeA = open;
    shakeA[Joint::Head].y = 7.0f;
    shakeA[Joint::Jaw].x = 38.0f;
    Pose shakeB = open;
    shakeB[Joint::Head].y = -7.0f;
    shakeB[Joint::Jaw].x = 37.0f;
    Pose shakeC = open;
    shakeC[Joint::Head].y = 5.0f;
    shakeC[Joint::Jaw].x = 32.0f;
    Pose close = up;
    close[Joint::Neck].x = -10.0f * rear;
    close[Joint::Head].x = -10.0f * rear;
    return Keyed(body, Motion::Roar, 1.6f,
                 {{0.0f, Pose{}},
                  {0.15f, up},
                  {0.3f, open},
                  {0.45f, shakeA},
                  {0.6f, shakeB},
                  {0.75f, shakeC},
                  {0.88f, close},
                  {1.0f, Pose{}}},
                 16);
}

// The resting crouch with the legs folded by `fold` degrees: thighs forward and shins back (upper
// forelegs back and forearms forward), the joint angles of a bird or a cow lying down.
Pose Crouch(const Body& body, float fold) {
    Pose p;
    p[Joint::HindLegLeft].x = p[Joint::HindLegRight].x = -fold;
    p[Joint::HindShinLeft].x = p[Joint::HindShinRight].x = 2.0f * fold;
    if (body.biped) {
        p[Joint::FrontLegLeft].x = p[Joint::FrontLegRight].x = -20.0f;
        p[Joint::FrontShinLeft].x = p[Joint::FrontShinRight].x = -10.0f;
    } else {
        p[Joint::FrontLegLeft].x = p[Joint::FrontLegRight].x = fold;
        p[Joint::FrontShinLeft].x = p[Joint::FrontShinRight].x = -2.0f * fold;
    }
    return p;
}

// How far the resting legs fold. The young body sits lower on the same skeleton (its legs are
// shorter), so once it lies on its belly a deeper fold would only lift the adult off the ground:
// the fold is the deepest at which adult and young both still rest on the ground.
float RestFold(const Body& body) {
    constexpr float kDeepest = 80.0f;
    constexpr float kStep = 2.5f;
    constexpr float kAgreement = 0.015f; // metres between the two ages' lowest points
    for (float fold = kDeepest; fold > kStep; fold -= kStep) {
        SkeletonPose skeleton;
        const Pose p = Crouch(body, fold);
        for (std::size_t j = 0; j < kJointCount; ++j) {
            skeleton.rotations[j] = ToRotation(p.euler[j]);
        }
        const float adult = LowestPoint(SkinBody(body.mesh, body.joints, skeleton, 0.0f));
        const float young = LowestPoint(SkinBody(body.mesh, body.joints, skeleton, 1.0f));
        if (std::abs(adult - young) <= kAgreement) {
            return fold;
        }
    }
    return 0.0f;
}

// Lies down on folded legs, breathing, the head low.
Clip Rest(const Body& body) {
    const float fold = RestFold(body);
    return MakeClip(body, Motion::Rest, 2.4f, Even(4), [&, fold](float f) {
        const float phase = 2.0f * kPi * f;
        Pose p = Crouch(body, fold);
        p[Joint::Spine].x = 1.5f * std::sin(phase);
        // A quadruped's head already hangs low; bowed further, the big young head would be what
        // the body rests on.
        p[Joint::Neck].x = body.biped ? 18.0f : 4.0f;
        p[Joint::Head].x = -12.0f;
        p[Joint::Tail1].x = 8.0f;
        p[Joint::Tail2].x = 5.0f;
        return p;
    });
}

} // namespace

std::vector<Clip> BuildClips(const SpeciesDesc& species, const JointPositions& joints, const MeshData& mesh) {
    const Body body{species, joints, mesh, joints[Index(Joint::Hips)].y, species.gait.biped};
    const GaitDesc& gait = species.gait;
    return {
        Idle(body),
        Attack(body),
        Hurt(body, Motion::HurtLeft, 1.0f),
        Hurt(body, Motion::HurtRight, -1.0f),
        Death(body),
        Gait(body, Motion::Walk, gait.walkPeriod, gait.walkSwing, false),
        Gait(body, Motion::Run, gait.runPeriod, gait.runSwing, true),
        Roar(body),
        Rest(body),
    };
}

} // namespace dino::models
