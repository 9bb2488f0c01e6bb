/*
 * Checks that ChangeRadius sets the shape radius of the systems listed in fxs, whether they sit on
 * the same object or another, and leaves an unlisted one alone.
 */
#include "Scripts/ChangeRadiusFX.h"

#include <gtest/gtest.h>

#include "platform/Particles.h"
#include "platform/Scene.h"

namespace dino {
namespace {

TEST(ChangeRadiusFX, SetsTheRadiusOfEveryListedSystemAndNoOther) {
    Scene scene;
    InstallParticles(scene);
    SceneObject& object = scene.CreateObject("Heal FX");
    ParticleSystem& ring = object.AddComponent<ParticleSystem>();
    ParticleSystem& sparks = scene.CreateObject("Sparks").AddComponent<ParticleSystem>();
    ParticleSystem& other = scene.CreateObject("Other").AddComponent<ParticleSystem>();
    other.SetShapeRadius(0.5f);
    ChangeRadiusFX& fx = object.AddComponent<ChangeRadiusFX>();
    fx.fxs = {&ring, &sparks};
    fx.ChangeRadius(3.25f);
    EXPECT_EQ(ring.shapeRadius(), 3.25f);
    EXPECT_EQ(sparks.shapeRadius(), 3.25f);
    EXPECT_EQ(other.shapeRadius(), 0.5f);
    // A second, smaller value shows that the radius is replaced, not added to or only raised.
    fx.ChangeRadius(1.0f);
    EXPECT_EQ(ring.shapeRadius(), 1.0f);
}

} // namespace
} // namespace dino
