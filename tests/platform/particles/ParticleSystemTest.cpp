/*
 * Drives particle systems with scene frames of a fixed length and checks whether they play and
 * where their clock stands. The fixture installs the service on its scene first; NewEffect then
 * sets up a system inside a template and instantiates it, so the settings are already there when
 * the copy becomes active. The ParticleSettings tests need no service: they check what the
 * setters, the copy constructor and the check after loading do with good and bad values.
 */
#include "platform/Particles.h"

#include <limits>

#include <gtest/gtest.h>

#include "platform/ObjectTemplate.h"
#include "platform/Scene.h"

namespace dino::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ParticleSystemTest : public ::testing::Test {
protected:
    ParticleSystemTest() : service(InstallParticles(scene)) {}

    /// A system on a new active object; it plays at once unless playOnAwake is off in the template.
    ParticleSystem& NewEffect(bool loop, float duration, bool playOnAwake = true) {
        // The settings go on a prototype because a system added straight to a live object could
        // start before playOnAwake was switched off.
        auto source = std::make_shared<ObjectTemplate>("test", "effect");
        ParticleSystem& prototype = source->root().AddComponent<ParticleSystem>();
        prototype.SetLoop(loop);
        prototype.SetDuration(duration);
        prototype.SetPlayOnAwake(playOnAwake);
        // Keeps the template alive as long as the fixture instead of only until this function
        // returns.
        templates.push_back(source);
        return *scene.Instantiate(*source).GetComponent<ParticleSystem>();
    }

    void RunFrames(int count, float seconds) {
        for (int i = 0; i < count; ++i) {
            scene.RunFrame(seconds);
        }
    }

    // Must stay declared before service: members are initialised in declaration order, and the
    // service is installed on this scene.
    Scene scene;
    ParticleService& service;
    std::vector<std::shared_ptr<ObjectTemplate>> templates;
};

TEST_F(ParticleSystemTest, AnEffectThatDoesNotLoopStopsWhenItsDurationIsOver) {
    struct Case {
        bool loop;
        float duration;
        int frames;
        bool expectedPlaying;
        float expectedTime;
    };
    // Frames of 0.1 s.
    const Case cases[] = {
        {false, 1.0f, 9, true, 0.9f}, {false, 1.0f, 10, false, 0.0f}, {false, 0.0f, 1, false, 0.0f},
        {true, 1.0f, 15, true, 0.5f}, {true, 0.0f, 3, true, 0.0f},
    };
    // Nine frames reach 0.9 s and still play; the tenth reaches the duration, which stops the
    // effect and sets its clock back to 0. Looping wraps instead, so 1.5 s reads as 0.5. A
    // duration of zero ends on the first frame without looping, and with looping plays on with the
    // clock held at 0.
    for (const Case& c : cases) {
        ParticleSystem& effect = NewEffect(c.loop, c.duration);
        RunFrames(c.frames, 0.1f);
        EXPECT_EQ(effect.isPlaying(), c.expectedPlaying) << c.loop << " " << c.duration << " " << c.frames;
        EXPECT_NEAR(effect.time(), c.expectedTime, 1e-4f) << c.loop << " " << c.duration << " " << c.frames;
        // Each case removes its effect so that the next one runs alone in the scene.
        scene.RemoveNow(effect.object());
    }
}

TEST_F(ParticleSystemTest, PlayStartsOverOnlyOnceStopped) {
    ParticleSystem& effect = NewEffect(false, 1.0f, false);
    EXPECT_FALSE(effect.isPlaying());
    effect.Play();
    RunFrames(5, 0.1f);
    effect.Play(); // already playing: carries on
    EXPECT_NEAR(effect.time(), 0.5f, 1e-5f);
    effect.Stop();
    EXPECT_FALSE(effect.isPlaying());
    EXPECT_EQ(effect.time(), 0.0f);
    effect.Play();
    // Nine more frames tell a restart from a resume: from 0 the clock reaches 0.9 and still plays,
    // while from 0.5 it would have passed the duration of 1 s.
    RunFrames(9, 0.1f);
    EXPECT_TRUE(effect.isPlaying()) << "the clock started again at Play";
}

TEST_F(ParticleSystemTest, ShowingAnEffectPlaysItAndHidingItStops) {
    ParticleSystem& effect = NewEffect(false, 2.0f);
    SceneObject& object = effect.object();
    RunFrames(5, 0.1f);
    object.SetActive(false);
    EXPECT_FALSE(effect.isPlaying());
    effect.Play();
    EXPECT_FALSE(effect.isPlaying()) << "a hidden effect does not play";
    // Showing the object starts the effect from 0 because playOnAwake is on; the 0.5 s played
    // before hiding is not kept.
    object.SetActive(true);
    EXPECT_TRUE(effect.isPlaying());
    EXPECT_EQ(effect.time(), 0.0f);
}

TEST_F(ParticleSystemTest, TheClockFollowsGameTime) {
    ParticleSystem& effect = NewEffect(false, 1.0f);
    scene.time().SetTimeScale(0.0f);
    // These frames add up to 2 s, twice the duration, yet at time scale 0 the clock must not move.
    RunFrames(20, 0.1f);
    EXPECT_TRUE(effect.isPlaying());
    EXPECT_EQ(effect.time(), 0.0f);
    scene.time().SetTimeScale(2.0f);
    // At double speed five frames of 0.1 s count as 1 s, just enough to end the effect.
    RunFrames(5, 0.1f);
    EXPECT_FALSE(effect.isPlaying());
}

TEST_F(ParticleSystemTest, SystemsLeaveTheServiceWithTheirObjects) {
    ParticleSystem& first = NewEffect(true, 1.0f);
    NewEffect(true, 1.0f);
    ASSERT_EQ(service.systems().size(), 2u);
    scene.RemoveNow(first.object());
    EXPECT_EQ(service.systems().size(), 1u);
    RunFrames(2, 0.1f); // the step must not touch the removed one
}

TEST_F(ParticleSystemTest, InstallingLaterPicksUpTheSystemsAlreadyThere) {
    // A scene of its own, since the fixture's scene already has the service installed.
    Scene other;
    ParticleSystem& early = other.CreateObject("early").AddComponent<ParticleSystem>();
    early.SetLoop(false);
    early.SetDuration(0.5f);
    early.Play();
    ParticleService& late = InstallParticles(other);
    // A second install returns the same service, and the count below shows it does not list the
    // system twice.
    EXPECT_EQ(&InstallParticles(other), &late);
    ASSERT_EQ(late.systems().size(), 1u);
    other.RunFrame(0.3f);
    other.RunFrame(0.3f);
    EXPECT_FALSE(early.isPlaying());
}

TEST(ParticleSettings, NumbersAreClampedAndNonFiniteValuesRefused) {
    struct Case {
        float input;
        float expected;
    };
    // Every setting is first put to 7, so a refused NaN shows as 7 still being there, while -4 is
    // clamped to 0 and so cannot be mistaken for a refusal.
    const Case cases[] = {{2.5f, 2.5f}, {0.0f, 0.0f}, {-4.0f, 0.0f}, {kNaN, 7.0f}};
    using Setter = void (ParticleSystem::*)(float);
    using Getter = float (ParticleSystem::*)() const;
    const std::pair<Setter, Getter> settings[] = {
        {&ParticleSystem::SetDuration, &ParticleSystem::duration},
        {&ParticleSystem::SetEmissionRate, &ParticleSystem::emissionRate},
        {&ParticleSystem::SetShapeRadius, &ParticleSystem::shapeRadius},
        {&ParticleSystem::SetStartSize, &ParticleSystem::startSize},
        {&ParticleSystem::SetStartLifetime, &ParticleSystem::startLifetime},
    };
    // Member function pointers print nothing useful, so a failure names the setting by its place
    // in the table: 0 is the duration, 4 the start lifetime.
    int index = 0;
    for (const auto& [set, get] : settings) {
        for (const Case& c : cases) {
            ParticleSystem system;
            (system.*set)(7.0f);
            (system.*set)(c.input);
            EXPECT_EQ((system.*get)(), c.expected) << "setting " << index << ", input " << c.input;
        }
        ++index;
    }
    ParticleSystem system;
    // One bad channel refuses the whole colour, so the white of a new system stays.
    system.SetStartColor({1.0f, kNaN, 0.0f, 1.0f});
    EXPECT_EQ(system.startColor(), Color::White());
}

TEST(ParticleSettings, ACopyTakesTheSettingsButDoesNotPlay) {
    Scene scene;
    ParticleSystem& original = scene.CreateObject("fx").AddComponent<ParticleSystem>();
    original.SetShapeRadius(3.0f);
    original.SetStartColor({1.0f, 0.0f, 0.0f, 1.0f});
    original.SetLoop(false);
    original.Play();
    const ParticleSystem copy(original);
    EXPECT_EQ(copy.shapeRadius(), 3.0f);
    EXPECT_EQ(copy.startColor(), (Color{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(copy.loop());
    EXPECT_FALSE(copy.isPlaying());
}

TEST(ParticleSettings, LoadedValuesAreCheckedAtTheBoundary) {
    // Writing through a field's address goes round the setters, which leaves afterLoad as the only
    // check on these values.
    const ComponentType& type = TypeOf<ParticleSystem>();
    ParticleSystem broken;
    *static_cast<float*>(type.FindField("emissionRate")->Address(broken)) = kNaN;
    EXPECT_FALSE(type.afterLoad(broken, AssetContext{}).empty());

    ParticleSystem negative;
    *static_cast<float*>(type.FindField("shapeRadius")->Address(negative)) = -2.0f;
    // A negative radius is put right to 0 without a message, unlike the NaN above, which is
    // reported as an error.
    EXPECT_EQ(type.afterLoad(negative, AssetContext{}), "");
    EXPECT_EQ(negative.shapeRadius(), 0.0f);
}

} // namespace
} // namespace dino::test
