/*
 * Checks how many particles an effect puts in the draw list, in what order, how they go after a
 * stop, and that equal runs give equal positions. The fixture's tests place an effect with
 * AddEffect and step it with RunSeconds, which rebuilds the shared list after each frame, so the
 * checks read the last frame. The final test builds a new scene for each run instead.
 */
#include <gtest/gtest.h>

#include "platform/ObjectTemplate.h"
#include "platform/Particles.h"
#include "tests/platform/render/RenderTestScene.h"

namespace dino::test {
namespace {

class ParticleDrawTest : public RenderTest {
protected:
    ParticleDrawTest() { InstallParticles(scene); }

    ParticleSystem& AddEffect(const Vector3& position) {
        // The settings go on the template's system; the caller gets the one on the instance, which
        // is what Stop must act on.
        auto source = std::make_shared<ObjectTemplate>("test", "effect");
        ParticleSystem& prototype = source->root().AddComponent<ParticleSystem>();
        prototype.SetEmissionRate(100.0f);
        prototype.SetStartLifetime(2.0f);
        prototype.SetShapeRadius(1.0f);
        prototype.SetStartColor({1, 0.5f, 0, 1});
        templates.push_back(source);
        SceneObject& object = scene.Instantiate(*source);
        object.transform().SetPosition(position);
        return *object.GetComponent<ParticleSystem>();
    }

    void RunSeconds(float seconds) {
        // Fifty frames of 0.02 s make a second, so 2.5 s is 125 frames; a leftover part of a frame
        // is dropped.
        for (int i = 0; i < static_cast<int>(seconds * 50.0f); ++i) {
            scene.RunFrame(0.02f);
            Build();
        }
    }

    std::vector<std::shared_ptr<ObjectTemplate>> templates;
};

TEST_F(ParticleDrawTest, APlayingSystemEmitsAtItsRateTimesTheDensityAndSortsBackToFront) {
    AddEffect({0, 0, 10});
    RunSeconds(1.0f);
    EXPECT_NEAR(static_cast<float>(list.particles.size()), 100.0f, 3.0f);
    for (std::size_t i = 1; i < list.particles.size(); ++i) {
        const float before = (list.particles[i - 1].position - list.view.position).LengthSquared();
        const float after = (list.particles[i].position - list.view.position).LengthSquared();
        EXPECT_GE(before, after);
    }
    EXPECT_EQ(list.stats.drawCalls, 1);

    Application::Of(scene)->quality().SetQualityLevel(0); // half the particles
    RunSeconds(2.5f);                                     // every particle of the full rate has died by now
    // At the full rate 200 would be alive here, so 100 shows the halving.
    EXPECT_NEAR(static_cast<float>(list.particles.size()), 100.0f, 4.0f); // 50 a second, living 2 s
}

TEST_F(ParticleDrawTest, AStoppedSystemsParticlesFadeAndDie) {
    ParticleSystem& effect = AddEffect({0, 0, 10});
    RunSeconds(1.0f);
    effect.Stop();
    RunSeconds(1.1f); // every particle is past half its life
    // The youngest particle is 1.1 s old, so only those from the last 0.9 s of emission are left;
    // another second takes them past their 2 s.
    ASSERT_FALSE(list.particles.empty());
    for (const DrawParticle& particle : list.particles) {
        EXPECT_LT(particle.color.a, 1.0f);
    }
    RunSeconds(1.0f);
    EXPECT_TRUE(list.particles.empty());
}

TEST(ParticleStreamTest, TheSameRunShowsTheSameParticles) {
    const auto run = []() {
        Scene scene;
        InstallParticles(scene);
        RenderWorld& world = InstallRenderWorld(scene, {});
        scene.CreateObject("Eye").AddComponent<Camera>();
        auto source = std::make_shared<ObjectTemplate>("test", "effect");
        source->root().AddComponent<ParticleSystem>().SetEmissionRate(30.0f);
        scene.Instantiate(*source).transform().SetPosition({0, 0, 10});
        DrawList list;
        for (int i = 0; i < 20; ++i) {
            scene.RunFrame(0.02f);
            world.Build(scene, 1.0f, list);
        }
        std::vector<Vector3> positions;
        for (const DrawParticle& particle : list.particles) {
            positions.push_back(particle.position);
        }
        return positions;
    };
    const std::vector<Vector3> first = run();
    // Two empty runs would be equal too, so the first must show something: 20 frames are 0.4 s,
    // about 12 particles at 30 a second.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, run());
}

} // namespace
} // namespace dino::test
