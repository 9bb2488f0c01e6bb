/*
 * Drives an FPSCounter one scene frame at a time and reads the text it leaves in a label. The
 * expected texts follow from a ring of thirty frame rates that starts at zero: the label shows the
 * ring's sum divided by 30 and rounded, or a limit text. The tests cover the climb to a full ring,
 * the limits with the rounding, and how long one infinite sample lingers.
 */
#include <gtest/gtest.h>

#include "Scripts/FPSCounter.h"
#include "platform/Scene.h"

namespace dino {
namespace {

struct Counter {
    Scene scene;
    TextLabel* label = nullptr;
    FPSCounter* counter = nullptr;

    explicit Counter(FPSCounter::DeltaTimeType type) {
        SceneObject& object = scene.CreateObject("FPS");
        label = &object.AddComponent<TextLabel>();
        counter = &object.AddComponent<FPSCounter>();
        counter->Text = label;
        counter->DeltaType = type;
    }
    std::string Frame(float dt) {
        scene.RunFrame(dt);
        return label->text();
    }
};

TEST(FPSCounter, ClimbsFromZeroAtSixtyFramesPerSecond) {
    Counter c(FPSCounter::DeltaTimeType::Smooth);
    c.scene.RunFrame(1.0f / 60.0f); // set-up frame: the counter's first frame
    EXPECT_EQ(c.label->text(), "2");
    EXPECT_EQ(c.Frame(1.0f / 60.0f), "4");
    EXPECT_EQ(c.Frame(1.0f / 60.0f), "6");
    // Twenty-six more frames make 29 in all, so the label reads 29 * 60 / 30 = 58.
    for (int i = 3; i < 29; ++i) {
        c.Frame(1.0f / 60.0f);
    }
    EXPECT_EQ(c.label->text(), "58");
    EXPECT_EQ(c.Frame(1.0f / 60.0f), "60");
    EXPECT_EQ(c.Frame(1.0f / 60.0f), "60");
}

TEST(FPSCounter, ShowsTheLimitsAndRoundsHalfToEven) {
    struct Case {
        std::vector<std::pair<int, float>> runs; // frames, frame time
        std::string shown;
    };
    const std::vector<Case> cases = {
        {{{30, 1.0f / 500.0f}}, "> 300"},
        {{{15, 1.0f / 62.0f}, {15, 1.0f / 63.0f}}, "62"}, // sum 1875: 62.5
        {{{15, 1.0f / 63.0f}, {15, 1.0f / 64.0f}}, "64"}, // sum 1905: 63.5
        {{{30, 1.0f / 60.0f}, {1, 0.0f}}, "< 0"},         // an infinite rate
    };
    for (const Case& c : cases) {
        Counter counter(FPSCounter::DeltaTimeType::Unscaled);
        for (const auto& [frames, dt] : c.runs) {
            for (int i = 0; i < frames; ++i) {
                counter.Frame(dt);
            }
        }
        EXPECT_EQ(counter.label->text(), c.shown);
    }
}

TEST(FPSCounter, AZeroFrameTimeLeavesTheRingAfterThirtyFrames) {
    Counter c(FPSCounter::DeltaTimeType::Unscaled);
    for (int i = 0; i < 30; ++i) {
        c.Frame(1.0f / 60.0f);
    }
    // One infinite rate makes the whole sum infinite until thirty later frames have overwritten
    // it. The return to 60 needs the sum to be rebuilt from the ring: a running total would be
    // left with infinity minus infinity, which is NaN.
    c.Frame(0.0f);
    for (int i = 0; i < 29; ++i) {
        ASSERT_EQ(c.Frame(1.0f / 60.0f), "< 0");
    }
    EXPECT_EQ(c.Frame(1.0f / 60.0f), "60");
}

} // namespace
} // namespace dino
