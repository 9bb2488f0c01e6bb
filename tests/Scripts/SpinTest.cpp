/*
 * Checks when and how fast a Spin component turns its object. Each test builds its own scene, adds
 * spins with a chosen delay setting and speed, runs frames of fixed length and reads the yaw.
 * Settings must be made before the first frame, because that is when a random delay is drawn.
 */
#include "Scripts/Spin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Scene.h"

namespace dino {
namespace {

constexpr float kFrame = 0.125f; // exact in binary, so countdowns end where expected

// Maps the upper half of the circle to negative angles, so 359.9 reads as -0.1 and comparisons
// near zero hold on both sides.
float Yaw(const Transform& t) {
    const float y = t.eulerAngles().y;
    return y > 180.0f ? y - 360.0f : y;
}

Spin& AddSpin(Scene& scene, bool randomDelayedStart, float speed = 10.0f) {
    Spin& spin = scene.CreateObject("Pickup").AddComponent<Spin>();
    spin.randomDelayedStart = randomDelayedStart;
    spin.rotationSpeed = speed;
    return spin;
}

// 40 degrees per second over 0.125 seconds is 5 degrees a frame.
TEST(Spin, WithoutADelayTurnsFromItsFirstFrameAtItsSpeed) {
    Scene scene;
    Spin& spin = AddSpin(scene, false, 40.0f);
    scene.RunFrame(kFrame);
    EXPECT_NEAR(Yaw(spin.transform()), 5.0f, 1e-3f);
    scene.RunFrame(kFrame);
    EXPECT_NEAR(Yaw(spin.transform()), 10.0f, 1e-3f);
}

TEST(Spin, AGivenDelayHoldsUntilTheFrameAfterItRunsOut) {
    Scene scene;
    Spin& spin = AddSpin(scene, false, 40.0f);
    spin.timeBeforeStart = 0.25f;
    scene.RunFrame(kFrame); // 0.125 left
    scene.RunFrame(kFrame); // 0 left: the delay ran out in this frame
    EXPECT_NEAR(Yaw(spin.transform()), 0.0f, 1e-4f);
    scene.RunFrame(kFrame);
    EXPECT_NEAR(Yaw(spin.transform()), 5.0f, 1e-3f);
}

TEST(Spin, ObjectsPlacedTogetherStartAtDifferentMomentsWithinTheFirstSecond) {
    Scene scene;
    std::vector<Spin*> spins;
    for (int i = 0; i < 12; ++i) {
        spins.push_back(&AddSpin(scene, true));
    }
    // A frame of zero length runs the set-ups without using up any delay, so the fields still hold
    // the drawn values.
    scene.RunFrame(0.0f); // set-ups draw the delays
    std::vector<float> delays;
    for (const Spin* spin : spins) {
        EXPECT_GE(spin->timeBeforeStart, 0.0f);
        EXPECT_LE(spin->timeBeforeStart, 1.0f);
        delays.push_back(spin->timeBeforeStart);
    }
    // Sorting makes equal delays neighbours and puts the extremes at the ends.
    std::sort(delays.begin(), delays.end());
    EXPECT_EQ(std::adjacent_find(delays.begin(), delays.end()), delays.end()) << "two spins share a delay";
    EXPECT_GT(delays.back() - delays.front(), 0.3f) << "the delays bunch together";
    // Nine frames are 1.125 seconds: the longest delay of 1.0 takes eight, and the ninth turns the
    // object by 1.25 degrees.
    for (int frame = 0; frame < 9; ++frame) {
        scene.RunFrame(kFrame);
    }
    for (const Spin* spin : spins) {
        EXPECT_GT(std::abs(Yaw(spin->transform())), 0.1f) << "every spin turns after the first second";
    }
}

// Both scenes start with the same random sequence. If a spin drew its delay from it, the next
// values would differ.
TEST(Spin, TheDelayLeavesTheScenesRandomSequenceAlone) {
    Scene withSpins, without;
    for (int i = 0; i < 5; ++i) {
        AddSpin(withSpins, true);
    }
    withSpins.RunFrame(kFrame);
    without.RunFrame(kFrame);
    EXPECT_EQ(withSpins.random().NextBits(), without.random().NextBits());
}

TEST(Spin, StandsStillWhileTheTimeScaleIsZero) {
    Scene scene;
    Spin& spin = AddSpin(scene, false);
    scene.time().SetTimeScale(0.0f);
    scene.RunFrame(kFrame);
    scene.RunFrame(kFrame);
    EXPECT_NEAR(Yaw(spin.transform()), 0.0f, 1e-4f);
}

} // namespace
} // namespace dino
