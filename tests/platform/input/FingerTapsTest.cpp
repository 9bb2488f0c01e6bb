/*
 * Checks how finger taps are handed to listeners: in order of subscription, with changes to the
 * list in the middle of a tap, past a listener that throws, and not at all for positions that are
 * not finite. Listeners append texts to a list or count calls, and the tests compare what was
 * heard.
 */
#include "platform/touch/FingerTaps.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Scene.h"

namespace dino::test {
namespace {

using Heard = std::vector<std::string>;

// Turns a tap into one line, such as "a 1 (1.00, 2.00) ui", so order, listener and contents are
// compared together.
std::string Describe(const char* who, const FingerTap& tap) {
    return fmt::format("{} {} ({:.2f}, {:.2f}){}", who, tap.index, tap.screenPosition.x, tap.screenPosition.y,
                       tap.overUi ? " ui" : "");
}

TEST(FingerTapsTest, DeliversEachTapToTheListenersInTheOrderTheySubscribed) {
    Scene scene;
    FingerTaps& taps = InstallFingerTaps(scene);
    EXPECT_EQ(FingerTaps::Of(scene), &taps);
    Heard heard;
    taps.Subscribe([&heard](const FingerTap& tap) { heard.push_back(Describe("a", tap)); });
    const FingerTaps::ListenerId b =
        taps.Subscribe([&heard](const FingerTap& tap) { heard.push_back(Describe("b", tap)); });

    taps.Tap({0, {12.5f, 300.0f}, false});
    taps.Unsubscribe(b);
    taps.Unsubscribe(b);    // twice is harmless
    taps.Unsubscribe(9999); // so is an id never given
    taps.Tap({1, {1.0f, 2.0f}, true});

    EXPECT_EQ(heard, (Heard{"a 0 (12.50, 300.00)", "b 0 (12.50, 300.00)", "a 1 (1.00, 2.00) ui"}));
    EXPECT_EQ(taps.listenerCount(), 1);
}

TEST(FingerTapsTest, ListenersMayComeAndGoDuringATap) {
    FingerTaps taps;
    Heard heard;
    // Captured by reference and assigned further down: by the time of the first tap it holds the
    // second listener's id.
    FingerTaps::ListenerId second = 0;
    taps.Subscribe([&](const FingerTap&) {
        heard.push_back("first");
        taps.Unsubscribe(second); // removed before its turn: hears nothing of this tap
        taps.Subscribe([&heard](const FingerTap&) { heard.push_back("late"); });
    });
    second = taps.Subscribe([&heard](const FingerTap&) { heard.push_back("second"); });

    taps.Tap({});
    EXPECT_EQ(heard, (Heard{"first"})) << "a listener added during a tap waits for the next one";
    heard.clear();
    taps.Tap({});
    EXPECT_EQ(heard, (Heard{"first", "late"}));
    // The first listener adds a "late" one on each of the two taps, and the second is gone: 1 + 2
    // = 3. The newest has not heard a tap yet.
    EXPECT_EQ(taps.listenerCount(), 3);
}

TEST(FingerTapsTest, AThrowingListenerDoesNotStopTheOthers) {
    // The handler's failure is expected, so logging is silenced for the tap and restored before
    // the check.
    Log::SetQuiet(true);
    FingerTaps taps;
    Heard heard;
    taps.Subscribe([](const FingerTap&) { throw std::runtime_error("broken handler"); });
    taps.Subscribe([&heard](const FingerTap&) { heard.push_back("after"); });
    taps.Tap({});
    Log::SetQuiet(false);
    EXPECT_EQ(heard, (Heard{"after"}));
}

TEST(FingerTapsTest, DropsTapsWithoutAFinitePosition) {
    FingerTaps taps;
    int heard = 0;
    taps.Subscribe([&heard](const FingerTap&) { ++heard; });
    // One bad coordinate is enough, in x here and in y below.
    taps.Tap({0, {std::numeric_limits<float>::quiet_NaN(), 1.0f}, false});
    taps.Tap({0, {1.0f, std::numeric_limits<float>::infinity()}, false});
    EXPECT_EQ(heard, 0);
}

} // namespace
} // namespace dino::test
