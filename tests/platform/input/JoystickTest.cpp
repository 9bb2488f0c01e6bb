/*
 * Feeds a Joystick through its setters and checks what its readers give back: the deflection cut
 * to the unit circle, the effect of dead zone and handle range, the release on deactivation,
 * copying, and the check run after loading. A bare Joystick is enough except for hiding, which
 * needs a Scene because the stick has to react to its parent object. Input and settings act on
 * each other, so the order of setter calls inside a test is part of what it checks.
 */
#include "platform/touch/Joystick.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/Scene.h"

namespace dino::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(JoystickTest, ReadsBackTheDeflectionCutToTheUnitCircle) {
    struct Case {
        const char* what;
        Vector2 input;
        Vector2 expected;
    };
    const Case cases[] = {
        {"rest", {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"inside", {0.3f, -0.4f}, {0.3f, -0.4f}},
        {"a tiny deflection still counts", {1e-4f, 0.0f}, {1e-4f, 0.0f}},
        {"on the rim", {0.0f, 1.0f}, {0.0f, 1.0f}},
        {"far right", {5.0f, 0.0f}, {1.0f, 0.0f}},
        {"far diagonal", {3.0f, -4.0f}, {0.6f, -0.8f}},
        {"corner of the unit square", {1.0f, 1.0f}, {std::sqrt(0.5f), std::sqrt(0.5f)}},
        {"not finite lets go", {kNaN, 0.5f}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Joystick stick;
        // A non-zero input comes first so that the rest and NaN rows prove something: a SetInput
        // that ignored them would leave 0.2, 0.2 behind.
        stick.SetInput({0.2f, 0.2f});
        stick.SetInput(c.input);
        EXPECT_NEAR(stick.Horizontal(), c.expected.x, 1e-6f) << c.what;
        EXPECT_NEAR(stick.Vertical(), c.expected.y, 1e-6f) << c.what;
        EXPECT_EQ(stick.Direction(), (Vector2{stick.Horizontal(), stick.Vertical()})) << c.what;
    }
}

TEST(JoystickTest, InputsInsideTheDeadZoneReadAsRestWhileTheHandleStillMoves) {
    struct Case {
        Vector2 input;
        bool expectedMoving;
    };
    const Case cases[] = {
        {{0.1f, 0.1f}, false}, {{0.0f, -0.2f}, false}, {{0.21f, 0.0f}, true},
        {{-0.3f, 0.3f}, true}, {{9.0f, 0.0f}, true},
    };
    for (const Case& c : cases) {
        Joystick stick;
        stick.SetDeadZone(0.2f);
        stick.SetHandleRange(0.5f);
        stick.SetInput(c.input);
        const Vector2 value = stick.Direction();
        EXPECT_EQ(value.x != 0.0f || value.y != 0.0f, c.expectedMoving) << c.input.x << ", " << c.input.y;
        if (c.expectedMoving) {
            // Past the zone the raw length is kept: 0.21 reads as 0.21, while stretching 0.2..1
            // onto 0..1 would give 0.0125.
            EXPECT_GT(std::hypot(value.x, value.y), 0.2f) << "not rescaled past the dead zone";
        }
        // The handle follows the cut input and ignores the dead zone: 0.1, 0.1 reads as rest yet
        // moves it by about 0.141 * 0.5 = 0.071, and 9 is cut to 1 and moves it by 0.5.
        const float length = std::min(1.0f, std::hypot(c.input.x, c.input.y));
        EXPECT_NEAR(std::hypot(stick.handleOffset().x, stick.handleOffset().y), length * 0.5f, 1e-6f);
    }
}

TEST(JoystickTest, ChangingTheDeadZoneReworksTheCurrentInput) {
    Joystick stick;
    stick.SetInput({0.0f, 0.5f});
    stick.SetDeadZone(0.6f);
    EXPECT_EQ(stick.Vertical(), 0.0f);
    // No new SetInput here, so the raw 0.5 must have survived the larger zone that made it read as
    // 0.
    stick.SetDeadZone(0.4f);
    EXPECT_EQ(stick.Vertical(), 0.5f);
    stick.SetDeadZone(7.0f);
    EXPECT_EQ(stick.deadZone(), 1.0f);
    stick.SetHandleRange(-2.0f);
    EXPECT_EQ(stick.handleRange(), 0.0f);
}

TEST(JoystickTest, HidingTheJoystickLetsGo) {
    Scene scene;
    SceneObject& holder = scene.CreateObject("joystick holder");
    // The stick sits on a child and only the parent is switched off, so the release has to come
    // down the hierarchy.
    Joystick& stick = scene.CreateObject("joystick", &holder.transform()).AddComponent<Joystick>();
    stick.SetInput({0.5f, 0.5f});
    holder.SetActive(false);
    EXPECT_EQ(stick.Direction(), (Vector2{}));
    holder.SetActive(true);
    EXPECT_EQ(stick.Direction(), (Vector2{})) << "showing it again does not bring the old input back";
}

TEST(JoystickTest, ACopyTakesTheSettingsAndStartsAtRest) {
    Joystick original;
    original.SetDeadZone(0.1f);
    original.SetHandleRange(0.7f);
    original.SetInput({1.0f, 0.0f});
    const Joystick copy(original);
    EXPECT_EQ(copy.deadZone(), 0.1f);
    EXPECT_EQ(copy.handleRange(), 0.7f);
    EXPECT_EQ(copy.Direction(), (Vector2{}));
}

TEST(JoystickTest, LoadedSettingsAreCheckedAtTheBoundary) {
    const ComponentType& type = TypeOf<Joystick>();
    // Writing through the field address bypasses the clamping in SetDeadZone. afterLoad returns an
    // error text, empty when the settings are usable: NaN is refused, finite values out of range
    // are pulled back in.
    Joystick bad;
    *static_cast<float*>(type.FindField("deadZone")->Address(bad)) = kNaN;
    EXPECT_FALSE(type.afterLoad(bad, AssetContext{}).empty());

    Joystick wide;
    *static_cast<float*>(type.FindField("deadZone")->Address(wide)) = 3.0f;
    *static_cast<float*>(type.FindField("handleRange")->Address(wide)) = -1.0f;
    EXPECT_EQ(type.afterLoad(wide, AssetContext{}), "");
    EXPECT_EQ(wide.deadZone(), 1.0f);
    EXPECT_EQ(wide.handleRange(), 0.0f);
}

} // namespace
} // namespace dino::test
