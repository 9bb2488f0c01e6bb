#include "tools/dinomodels/ClipBuilder.h"

#include <array>
#include <cmath>
#include <functional>

#include <glm/gtc/quaternion.hpp>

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
    float hipHeight;
    float hipHalfWidth;
    float hipHalfHeightBottom;
    bool biped;
};

glm::quat ToRotation(glm::vec3 euler) {
    // About z, then x, then y: the order the engine's Euler angles use.
    const glm::quat y = glm::angleAxis(euler.y * kDegrees, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::quat x = glm::angleAxis(euler.x * kDegrees, glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::quat z = glm::angleAxis(euler.z * kDegrees, glm::vec3(0.0f, 0.0f, 1.0f));
    return glm::normalize(y * x * z);
}

// Keys at `fractions` of `duration`, the pose at each from `pose(fraction)`.
Clip MakeClip(Motion motion, float duration, const std::vector<float>& fractions,
              const std::function<Pose(float)>& pose) {
    Clip clip;
    clip.motion = motion;
    std::vector<Pose> poses;
    for (float f : fractions) {
        clip.times.push_back(f * duration);
        poses.push_back(pose(f));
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

std::vector<float> KeyFractions(const std::vector<std::pair<float, Pose>>& keys) {
    std::vector<float> fractions;
    for (const auto& key : keys) {
        fractions.push_back(key.first);
    }
    return fractions;
}

Clip Keyed(Motion motion, float duration, const std::vector<std::pair<float, Pose>>& keys) {
    return MakeClip(motion, duration, KeyFractions(keys), [&](float f) { return Between(keys, f); });
}

void SwayTail(Pose& p, float phase, float amplitude, float lag) {
    const Joint tail[] = {Joint::Tail1, Joint::Tail2, Joint::Tail3, Joint::Tail4};
    for (int i = 0; i < 4; ++i) {
        p[tail[i]].y += (amplitude + static_cast<float>(i)) * std::sin(phase - lag * static_cast<float>(i));
    }
}

Clip Idle(const Body& body) {
    return MakeClip(Motion::Idle, 2.4f, Even(8), [&](float f) {
        const float phase = 2.0f * kPi * f;
        Pose p;
        p[Joint::Spine].x = 1.5f * std::sin(phase);
        p[Joint::Neck].x = -1.2f * std::sin(phase);
        p[Joint::Head] = {1.5f * std::sin(phase + 0.8f), 6.0f * std::sin(phase), 0.0f};
        p[Joint::Jaw].x = 2.0f + 2.0f * std::sin(phase);
        SwayTail(p, phase, 4.0f, 0.6f);
        if (body.biped) {
            p[Joint::FrontLegLeft].x = p[Joint::FrontLegRight].x = 4.0f * std::sin(phase);
        }
        p.hips.y = -0.006f * body.hipHeight * (1.0f - std::cos(phase));
        return p;
    });
}

void SwingLeg(Pose& p, Joint upper, Joint lower, float phase, float swing, float flex) {
    p[upper].x = swing * std::sin(phase);
    // The foot is in the air while the leg swings forward: bend the knee then.
    p[lower].x = flex * std::max(0.0f, -std::cos(phase));
}

Clip Gait(const Body& body, Motion motion, float period, float swing, bool run) {
    const float flex = run ? 60.0f : 35.0f;
    const float bob = (run ? 0.05f : 0.025f) * body.hipHeight;
    return MakeClip(motion, period, Even(8), [&, flex, bob](float f) {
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
        p.hips.y = -bob * (0.5f + 0.5f * std::cos(2.0f * phase));
        return p;
    });
}

Clip Attack(const Body& body) {
    const float l = body.hipHeight;
    Pose windUp;
    windUp[Joint::Spine].x = -4.0f;
    windUp[Joint::Neck].x = -15.0f;
    windUp[Joint::Head].x = -10.0f;
    windUp[Joint::Jaw].x = 12.0f;
    windUp.hips.z = -0.04f * l;
    Pose lunge;
    lunge[Joint::Spine].x = 6.0f;
    lunge[Joint::Neck].x = 22.0f;
    lunge[Joint::Head].x = 12.0f;
    lunge[Joint::Jaw].x = 38.0f;
    if (!body.biped) {
        lunge[Joint::FrontLegLeft].x = lunge[Joint::FrontLegRight].x = -10.0f;
    }
    lunge.hips = {0.0f, -0.03f * l, 0.1f * l};
    Pose snap = lunge;
    snap[Joint::Neck].x = 24.0f;
    snap[Joint::Head].x = 14.0f;
    snap[Joint::Jaw].x = 0.0f;
    Pose recover;
    recover[Joint::Neck].x = 8.0f;
    recover[Joint::Head].x = 4.0f;
    recover[Joint::Jaw].x = 2.0f;
    recover.hips.z = 0.04f * l;
    return Keyed(Motion::Attack, 0.7f,
                 {{0.0f, Pose{}}, {0.22f, windUp}, {0.45f, lunge}, {0.58f, snap}, {0.8f, recover}, {1.0f, Pose{}}});
}

// Starts at the strongest flinch: the game may switch between the two hurt clips every frame, and
// each switch restarts the clip, so the first key must already read as hurt.
Clip Hurt(const Body& body, Motion motion, float side) {
    Pose flinch;
    flinch[Joint::Spine].y = -14.0f * side;
    flinch[Joint::Neck].y = -18.0f * side;
    flinch[Joint::Head] = {-14.0f, -12.0f * side, 0.0f};
    flinch[Joint::Jaw].x = 16.0f;
    flinch[Joint::Hips].z = 6.0f * side;
    flinch[Joint::Tail1].y = 10.0f * side;
    flinch.hips.z = -0.03f * body.hipHeight;
    Pose easing = Between({{0.0f, Pose{}}, {1.0f, flinch}}, 0.6f);
    return Keyed(motion, 0.45f, {{0.0f, flinch}, {0.35f, easing}, {1.0f, Pose{}}});
}

Clip Death(const Body& body) {
    const float drop = body.hipHeight - body.hipHalfWidth;
    Pose rear;
    rear[Joint::Hips].x = -8.0f;
    rear[Joint::Neck].x = -18.0f;
    rear[Joint::Head].x = -20.0f;
    rear[Joint::Jaw].x = 28.0f;
    rear[Joint::Tail1].x = -6.0f;
    Pose falling;
    falling[Joint::Hips].z = 45.0f;
    falling[Joint::Head].x = -5.0f;
    falling[Joint::Jaw].x = 20.0f;
    falling[Joint::HindLegLeft].x = falling[Joint::HindLegRight].x = -15.0f;
    falling.hips.y = -0.4f * drop;
    Pose down = falling;
    down[Joint::Hips].z = 88.0f;
    down.hips.y = -drop;
    Pose still = down;
    still[Joint::Hips].z = 85.0f;
    still[Joint::Neck].x = 12.0f;
    still[Joint::Head].x = 15.0f;
    still[Joint::Jaw].x = 22.0f;
    still[Joint::Tail1].z = -8.0f;
    for (Joint leg : {Joint::HindLegLeft, Joint::HindLegRight, Joint::FrontLegLeft, Joint::FrontLegRight}) {
        still[leg].x = -20.0f;
    }
    for (Joint shin : {Joint::HindShinLeft, Joint::HindShinRight, Joint::FrontShinLeft, Joint::FrontShinRight}) {
        still[shin].x = 20.0f;
    }
    return Keyed(Motion::Death, 1.2f, {{0.0f, Pose{}}, {0.2f, rear}, {0.55f, falling}, {0.8f, down}, {1.0f, still}});
}

Clip Roar(const Body& body) {
    Pose up;
    up[Joint::Spine].x = -5.0f;
    up[Joint::Neck].x = -22.0f;
    up[Joint::Head].x = -22.0f;
    up[Joint::Jaw].x = 12.0f;
    up[Joint::Tail1].x = -8.0f;
    up.hips.y = 0.01f * body.hipHeight;
    Pose open = up;
    open[Joint::Head].x = -25.0f;
    open[Joint::Jaw].x = 45.0f;
    Pose shakeA = open;
    shakeA[Joint::Head].y = 7.0f;
    shakeA[Joint::Jaw].x = 48.0f;
    Pose shakeB = open;
    shakeB[Joint::Head].y = -7.0f;
    shakeB[Joint::Jaw].x = 46.0f;
    Pose shakeC = open;
    shakeC[Joint::Head].y = 5.0f;
    shakeC[Joint::Jaw].x = 40.0f;
    Pose close = up;
    close[Joint::Neck].x = -10.0f;
    close[Joint::Head].x = -10.0f;
    return Keyed(Motion::Roar, 1.6f,
                 {{0.0f, Pose{}},
                  {0.15f, up},
                  {0.3f, open},
                  {0.45f, shakeA},
                  {0.6f, shakeB},
                  {0.75f, shakeC},
                  {0.88f, close},
                  {1.0f, Pose{}}});
}

Clip Rest(const Body& body) {
    const float lie = body.hipHeight - body.hipHalfHeightBottom;
    return MakeClip(Motion::Rest, 2.4f, Even(4), [&, lie](float f) {
        const float phase = 2.0f * kPi * f;
        Pose p;
        p[Joint::HindLegLeft].x = p[Joint::HindLegRight].x = -55.0f;
        p[Joint::HindShinLeft].x = p[Joint::HindShinRight].x = 110.0f;
        // Forelegs fold under the chest: upper leg back, lower leg forward.
        p[Joint::FrontLegLeft].x = p[Joint::FrontLegRight].x = body.biped ? -20.0f : 60.0f;
        p[Joint::FrontShinLeft].x = p[Joint::FrontShinRight].x = body.biped ? -10.0f : -110.0f;
        p[Joint::Spine].x = 1.5f * std::sin(phase);
        p[Joint::Neck].x = 18.0f;
        p[Joint::Head].x = -12.0f;
        p[Joint::Tail1].x = 8.0f;
        p[Joint::Tail2].x = 5.0f;
        p.hips.y = -lie - 0.004f * body.hipHeight * (1.0f - std::cos(phase));
        return p;
    });
}

} // namespace

std::vector<Clip> BuildClips(const SpeciesDesc& species, const JointPositions& joints) {
    const auto hipsKey = std::find_if(species.sweep.begin(), species.sweep.end(),
                                      [](const SweepKey& k) { return k.joint == Joint::Hips; });
    const SweepKey hips = hipsKey == species.sweep.end() ? SweepKey{} : *hipsKey;
    const Body body{species, joints[Index(Joint::Hips)].y, hips.halfWidth, hips.halfHeightBottom, species.gait.biped};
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
