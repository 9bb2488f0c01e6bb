// Sampling clips into poses (linear, step and cubic-spline keys, times outside the keys) and the
// blend of two poses that a cross-fade shows.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/AnimationPose.h"

namespace dino {
namespace {

// Hand-made channels are sampled at chosen times and compared with worked values, first one
// channel at a time, then as whole clips and blended poses. The helpers carry the data: one packs
// keys into a channel, others sample it into a small zeroed buffer and turn that into a vector or
// quaternion. Values lie flat, key after key, and cubic-spline keys hold three groups each:
// in-tangent, value, out-tangent. Rotations are compared by the angle between them, because a
// quaternion and its negation are the same rotation. The tests share no state.
AnimationChannel Channel(std::string path, AnimatedProperty property, CurveInterpolation interpolation,
                         std::vector<float> times, std::vector<float> values) {
    return {std::move(path), property, interpolation, std::move(times), std::move(values)};
}

// For channels three values wide only: the buffer has room for exactly three floats.
Vector3 SampleVector(const AnimationChannel& channel, float time) {
    float v[3] = {};
    SampleChannel(channel, time, v);
    return {v[0], v[1], v[2]};
}

// Quaternion keys are stored x, y, z, w, so identity is written 0, 0, 0, 1 in the tests below.
Quaternion SampleRotation(const AnimationChannel& channel, float time) {
    float q[4] = {};
    SampleChannel(channel, time, q);
    return {q[0], q[1], q[2], q[3]};
}

void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Flipping all four signs keeps the rotation but puts it on the far side of the quaternion sphere,
// which is what the shorter-arc tests need.
Quaternion Negated(const Quaternion& q) {
    return {-q.x, -q.y, -q.z, -q.w};
}

TEST(SampleChannel, LinearAndStepKeysWithTimesOutsideTheKeysClamped) {
    const std::vector<float> times = {0.0f, 1.0f, 3.0f};
    // Three keys of x, y, z: (0, 0, 0) at 0 s, (2, 4, 6) at 1 s and (2, 0, 0) at 3 s. The uneven
    // spacing shows whether the fraction is taken within the interval: 2 s is halfway from the
    // second key to the third, giving (2, 2, 3).
    const std::vector<float> values = {0, 0, 0, 2, 4, 6, 2, 0, 0};
    const AnimationChannel linear =
        Channel("Hips", AnimatedProperty::Translation, CurveInterpolation::Linear, times, values);
    const AnimationChannel step =
        Channel("Hips", AnimatedProperty::Translation, CurveInterpolation::Step, times, values);
    struct Case {
        float time;
        Vector3 linear;
        Vector3 step;
    };
    // At 2.999 s the linear fraction is 1.999 / 2 = 0.9995, which leaves 4 × 0.0005 = 0.002 of y
    // and 6 × 0.0005 = 0.003 of z. The stepped channel still holds the whole second key there and
    // jumps only at 3 s.
    const Case cases[] = {
        {-1.0f, {0, 0, 0}, {0, 0, 0}},                               // before the first key
        {0.5f, {1, 2, 3}, {0, 0, 0}},  {1.0f, {2, 4, 6}, {2, 4, 6}}, // on a key
        {2.0f, {2, 2, 3}, {2, 4, 6}},  {2.999f, {2, 0.002f, 0.003f}, {2, 4, 6}},
        {3.0f, {2, 0, 0}, {2, 0, 0}},  {9.0f, {2, 0, 0}, {2, 0, 0}}, // after the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        ExpectNear(SampleVector(linear, c.time), c.linear);
        ExpectNear(SampleVector(step, c.time), c.step);
    }
}

TEST(SampleChannel, LinearRotationsSlerpAlongTheShorterArc) {
    const Quaternion quarter = Quaternion::AngleAxis(90.0f, Vector3::Up());
    // Both ends are the same quarter turn. The negated one has a negative dot product with
    // identity, so interpolating without flipping its sign would go the long way round, through
    // 270 degrees.
    for (const Quaternion& end : {quarter, Negated(quarter)}) {
        const AnimationChannel channel = Channel("Hips", AnimatedProperty::Rotation, CurveInterpolation::Linear,
                                                 {0.0f, 1.0f}, {0, 0, 0, 1, end.x, end.y, end.z, end.w});
        // A quarter of the way tells a slerp from a normalised lerp: the slerp gives 22.5 degrees,
        // the lerp about 21.6. Halfway, both would give 45.
        for (float t : {0.25f, 0.5f}) {
            const Quaternion sampled = SampleRotation(channel, t);
            EXPECT_LT(Angle(sampled, Quaternion::AngleAxis(90.0f * t, Vector3::Up())), 0.01f) << t;
            EXPECT_NEAR(Dot(sampled, sampled), 1.0f, 1e-5f);
        }
    }
}

TEST(SampleChannel, CubicSplineFollowsTheTangentsScaledByTheKeyInterval) {
    // Per key: in-tangent, value, out-tangent. Over an interval of 2 s the curve leaves 0 with
    // slope 1 and arrives at 1 flat: halfway it is 0.5 + 0.125 × 2 × 1 = 0.75 (0.625 if the
    // tangent were not scaled by the interval).
    const AnimationChannel channel = Channel("Hips", AnimatedProperty::Translation, CurveInterpolation::CubicSpline,
                                             {1.0f, 3.0f}, {9, 9, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 9, 9, 9});
    struct Case {
        float time;
        float x;
    };
    // At 2.5 s the fraction is 0.75: the end value contributes 0.84375 and the first out-tangent
    // 0.046875 × 2 × 1 = 0.09375, together 0.9375. The nines are the tangents before the first key
    // and after the last; the times 0 and 4 show that they don't leak in, since the ends are held.
    const Case cases[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 0.75f}, {2.5f, 0.9375f}, {3.0f, 1.0f}, {4.0f, 1.0f}};
    for (const Case& c : cases) {
        ExpectNear(SampleVector(channel, c.time), {c.x, 0, 0});
    }
}

TEST(SampleChannel, CubicSplineRotationsComeOutUnitLength) {
    const Quaternion quarter = Quaternion::AngleAxis(90.0f, Vector3::Up());
    // With zero tangents the halfway point is the plain average of the two quaternions, whose
    // squared length is only about 0.854. The sampler therefore has to normalise; by symmetry the
    // result is then exactly the 45 degree turn.
    const AnimationChannel channel =
        Channel("Hips", AnimatedProperty::Rotation, CurveInterpolation::CubicSpline, {0.0f, 1.0f},
                {0, 0, 0, 0, 0,         0,         0,         1,         0, 0, 0, 0, //
                 0, 0, 0, 0, quarter.x, quarter.y, quarter.z, quarter.w, 0, 0, 0, 0});
    const Quaternion half = SampleRotation(channel, 0.5f);
    EXPECT_NEAR(Dot(half, half), 1.0f, 1e-5f);
    EXPECT_LT(Angle(half, Quaternion::AngleAxis(45.0f, Vector3::Up())), 0.01f);
}

// The reach must hold every sampled value, also where cubic tangents carry the curve past its keys,
// and stay near the largest one, so bounds made from it still cull.
TEST(ChannelReach, HoldsEverySampleBetweenAndBeyondTheKeys) {
    struct Case {
        std::string name;
        AnimationChannel channel;
        float largestKey; // the largest size among the keys alone
    };
    // In the cubic translation z runs from 0 to 2 with tangents 6 and -6 over 2 s, so halfway it
    // is 1 + 1.5 + 1.5 = 4, twice its largest key. A reach taken from the key values alone would
    // be too small.
    const std::vector<Case> cases = {
        {"linear translation",
         Channel("", AnimatedProperty::Translation, CurveInterpolation::Linear, {0, 1, 2},
                 {0, 1, 0, 0, 0.4f, 12, -3, 0, 0}),
         12.0067f},
        {"stepped scale",
         Channel("", AnimatedProperty::Scale, CurveInterpolation::Step, {0, 1}, {1, 1, 1, -3, 2, 0.5f}), 3.0f},
        // in-tangent, value, out-tangent per key; the tangents overshoot the second key
        {"cubic translation",
         Channel("", AnimatedProperty::Translation, CurveInterpolation::CubicSpline, {0, 2},
                 {0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, -6, 0, 0, 2, 0, 0, 0}),
         2.0f},
        {"cubic weights",
         Channel("", AnimatedProperty::BlendShapeWeights, CurveInterpolation::CubicSpline, {0, 1},
                 {0, 0, 100, 50, 300, 0, 0, 0, 100, 0, 0, 0}),
         100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float reach = ChannelReach(c.channel);
        // Used only in the failure message. The weights, for example, are two wide: 12 values over
        // 2 keys of 3 groups.
        const std::size_t width = ChannelWidth(c.channel);
        float largest = 0.0f;
        // Runs from -0.05 s to 2.05 s, so it passes both ends of even the longest channel, which
        // stops at 2 s.
        for (int step = -5; step <= 205; ++step) {
            float value[4] = {};
            SampleChannel(c.channel, static_cast<float>(step) / 100.0f, value);
            // A translation's size is its length, but for scales and weights it is the largest
            // absolute component. Components that a narrower channel doesn't write stay 0 and
            // can't win.
            const float size = c.channel.property == AnimatedProperty::Translation
                                   ? std::sqrt(value[0] * value[0] + value[1] * value[1] + value[2] * value[2])
                                   : std::max({std::abs(value[0]), std::abs(value[1]), std::abs(value[2])});
            largest = std::max(largest, size);
            ASSERT_LE(size, reach * (1.0f + 1e-6f)) << "at " << step << " / 100 s, width " << width;
        }
        EXPECT_GE(reach, c.largestKey * (1.0f - 1e-5f));
        // The upper limit matters too: without it, an enormous constant would pass as a reach.
        EXPECT_LE(reach, 1.5f * largest);
    }
    // For the rotation the expected reach is 1, the length of a unit quaternion.
    const AnimationChannel turn =
        Channel("", AnimatedProperty::Rotation, CurveInterpolation::Linear, {0}, {0, 0, 0, 1});
    EXPECT_EQ(ChannelReach(turn), 1.0f);
    // Two values over two keys make one per key where a translation needs three, so the reach is
    // 0.
    const AnimationChannel unfit =
        Channel("", AnimatedProperty::Translation, CurveInterpolation::Linear, {0, 1}, {1, 2});
    EXPECT_EQ(ChannelReach(unfit), 0.0f);
}

TEST(SampleClip, WeightsTakeTheirWidthFromTheKeysAndUnfitChannelsAreLeftOut) {
    AnimationClip clip;
    // The body has 4 values over 2 keys, hence two weights per key: halfway they are (0 + 50) / 2
    // = 25 and (100 + 0) / 2 = 50. The hips have 6 values where two rotation keys need 8, and the
    // tail has 3 where one cubic scale key needs 9.
    clip.channels = {
        Channel("Body", AnimatedProperty::BlendShapeWeights, CurveInterpolation::Linear, {0.0f, 1.0f}, {0, 100, 50, 0}),
        Channel("Hips", AnimatedProperty::Rotation, CurveInterpolation::Linear, {0.0f, 1.0f}, {0, 0, 0, 1, 0, 0}),
        Channel("Tail", AnimatedProperty::Scale, CurveInterpolation::CubicSpline, {0.0f}, {1, 1, 1}),
    };
    const AnimationPose pose = SampleClip(clip, 0.5f);
    // One channel left means that the tail was dropped as well; only the hips are looked up by
    // name below.
    ASSERT_EQ(pose.channels.size(), 1u);
    const PoseChannel* weights = pose.Find("Body", AnimatedProperty::BlendShapeWeights);
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->values, (std::vector<float>{25.0f, 50.0f}));
    EXPECT_EQ(pose.Find("Hips", AnimatedProperty::Rotation), nullptr);
}

TEST(BlendPoses, HalfwayLerpsVectorsAndTakesTheShorterArcForRotations) {
    const Quaternion quarter = Quaternion::AngleAxis(90.0f, Vector3::Up());
    const Quaternion far = Negated(quarter); // the same rotation, the long way round from identity
    AnimationPose from;
    from.channels = {{"Hips", AnimatedProperty::Translation, {0, 1, 0}},
                     {"Hips/Spine", AnimatedProperty::Rotation, {0, 0, 0, 1}},
                     {"Hips/Tail", AnimatedProperty::Rotation, {0, 0, 0, 1}}};
    AnimationPose to;
    to.channels = {{"Hips", AnimatedProperty::Translation, {0, 3, 2}},
                   {"Hips/Spine", AnimatedProperty::Rotation, {far.x, far.y, far.z, far.w}}};
    const AnimationPose half = BlendPoses(from, to, 0.5f);
    // The result holds the channels of both poses joined by path and property, so the tail, which
    // only the first pose has, must still be there.
    ASSERT_EQ(half.channels.size(), 3u);
    ExpectNear(half.Find("Hips", AnimatedProperty::Translation)->vector(), {0, 2, 1});
    EXPECT_LT(Angle(half.Find("Hips/Spine", AnimatedProperty::Rotation)->rotation(),
                    Quaternion::AngleAxis(45.0f, Vector3::Up())),
              0.01f);
    // Only one pose has it: it keeps its value.
    EXPECT_EQ(half.Find("Hips/Tail", AnimatedProperty::Rotation)->rotation(), Quaternion::Identity());
    // The weight is the share of the second pose: 0 gives the first pose and 1 the second. Reading
    // channels[0] relies on the hips staying first in the result.
    ExpectNear(BlendPoses(from, to, 0.0f).channels[0].vector(), {0, 1, 0});
    ExpectNear(BlendPoses(from, to, 1.0f).channels[0].vector(), {0, 3, 2});
}

} // namespace
} // namespace dino
