/*
 * Checks that the menu's preview dinosaur spins at a fixed rate in scaled game time, around its
 * own axis instead of the world's.
 */
#include "Scripts/MainMenu/RotateDinoDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/Scene.h"

namespace dino {
namespace {

TEST(RotateDinoDisplay, TurnsTwentyDegreesPerSecondAboutItsOwnUpAxis) {
    Scene scene;
    SceneObject& dino = scene.CreateObject("Preview");
    dino.transform().SetEulerAngles({0, 0, 90}); // lying on its side: its own up is world -x
    dino.AddComponent<RotateDinoDisplay>();
    const Vector3 forwardBefore = dino.transform().forward();
    // Eight frames of 0.125 add up to exactly one second, so the expected turn is 20 degrees.
    for (int i = 0; i < 8; ++i) {
        scene.RunFrame(0.125f);
    }
    const Vector3 up = dino.transform().up();
    EXPECT_NEAR(up.x, -1.0f, 1e-4f) << "the up axis stays where it was";
    // Rounding can push the dot product just past 1, where acos returns NaN, hence the clamp.
    const float turned = std::acos(std::clamp(Dot(forwardBefore, dino.transform().forward()), -1.0f, 1.0f));
    EXPECT_NEAR(turned * 57.2957795f, 20.0f, 1e-2f);
}

TEST(RotateDinoDisplay, StandsStillWhileTheTimeScaleIsZero) {
    Scene scene;
    SceneObject& dino = scene.CreateObject("Preview");
    dino.AddComponent<RotateDinoDisplay>();
    scene.time().SetTimeScale(0.0f);
    scene.RunFrame(0.5f);
    scene.RunFrame(0.5f);
    EXPECT_NEAR(dino.transform().forward().z, 1.0f, 1e-6f);
}

} // namespace
} // namespace dino
