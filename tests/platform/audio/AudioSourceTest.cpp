#include "platform/Audio.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "platform/ObjectTemplate.h"

namespace dino::test {
namespace {

using AudioSourceTest = AudioScene;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(AudioSourceTest, PlaysAClipToItsEndOnRealTime) {
    AudioSource& source = NewSource("music");
    source.SetClip(oneSecond);
    source.Play();
    EXPECT_TRUE(source.isPlaying());

    RunFrames(3, 0.25f);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), 0.75f);

    scene.RunFrame(0.25f); // exactly at the end
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0f);
    EXPECT_EQ(journal, (Journal{"played music at 0", "halted music ended"}));
}

TEST_F(AudioSourceTest, PitchScalesHowFastTheClipRuns) {
    struct Case {
        float pitch;
        bool loop;
        float expectedTime;
        bool expectedPlaying;
    };
    // Ten frames of 0.1 s over the two-second clip.
    const Case cases[] = {
        {1.0f, false, 1.0f, true}, {0.5f, false, 0.5f, true}, {2.0f, false, 0.0f, false},
        {3.0f, true, 1.0f, true},  {0.0f, false, 0.0f, true},
    };
    for (const Case& c : cases) {
        AudioSource& source = NewSource("pitched");
        source.SetClip(twoSeconds);
        source.SetLoop(c.loop);
        source.SetPitch(c.pitch);
        source.Play();
        RunFrames(10, 0.1f);
        EXPECT_NEAR(source.time(), c.expectedTime, 1e-4f) << "pitch " << c.pitch;
        EXPECT_EQ(source.isPlaying(), c.expectedPlaying) << "pitch " << c.pitch;
    }
}

TEST_F(AudioSourceTest, KeepsPlayingWhileGameTimeIsStopped) {
    AudioSource& source = NewSource("music");
    source.SetClip(twoSeconds);
    source.Play();
    scene.time().SetTimeScale(0.0f);
    RunFrames(5, 0.1f);
    EXPECT_NEAR(source.time(), 0.5f, 1e-5f);
}

TEST_F(AudioSourceTest, ALoopingClipWrapsInsteadOfEnding) {
    AudioSource& source = NewSource("loop");
    source.SetClip(oneSecond);
    source.SetLoop(true);
    source.Play();
    RunFrames(5, 0.3f); // 1.5 s
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.5f, 1e-5f);
}

TEST_F(AudioSourceTest, VolumeAndPitchAreClampedAndNonFiniteValuesRefused) {
    struct Case {
        float input;
        float expectedVolume;
        float expectedPitch;
    };
    const Case cases[] = {
        {0.3f, 0.3f, 0.3f}, {-1.0f, 0.0f, 0.0f}, {1.7f, 1.0f, 1.7f}, {9.0f, 1.0f, 3.0f}, {kNaN, 0.6f, 0.6f},
    };
    for (const Case& c : cases) {
        AudioSource source;
        source.SetVolume(0.6f);
        source.SetPitch(0.6f);
        source.SetVolume(c.input);
        source.SetPitch(c.input);
        EXPECT_EQ(source.volume(), c.expectedVolume) << c.input;
        EXPECT_EQ(source.pitch(), c.expectedPitch) << c.input;
    }
}

TEST_F(AudioSourceTest, PauseHoldsThePositionAndPlayStartsAgainFromTheBeginning) {
    AudioSource& source = NewSource("s");
    source.SetClip(twoSeconds);
    source.Play();
    RunFrames(4, 0.1f);
    source.Pause();
    RunFrames(4, 0.1f);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(source.isPaused());
    EXPECT_NEAR(source.time(), 0.4f, 1e-5f);

    source.UnPause();
    RunFrames(1, 0.1f);
    EXPECT_NEAR(source.time(), 0.5f, 1e-5f);

    source.Play();
    EXPECT_EQ(source.time(), 0.0f);
    EXPECT_EQ(journal, (Journal{"played s at 0", "halted s paused", "played s at 0.4", "played s at 0"}));
}

TEST_F(AudioSourceTest, PuttingAnotherClipInStopsTheOnePlaying) {
    AudioSource& source = NewSource("s");
    source.SetClip(oneSecond);
    source.Play();
    RunFrames(2, 0.1f);

    source.SetClip(oneSecond); // the same clip again changes nothing
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.2f, 1e-5f);

    source.SetClip(twoSeconds);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0f);
    EXPECT_EQ(source.clipName(), "music/two-seconds");
    source.Play();
    EXPECT_EQ(journal, (Journal{"played s at 0", "halted s stopped", "played s at 0"}));
}

TEST_F(AudioSourceTest, OneShotsSoundOnTopAndEndOnTheirOwn) {
    AudioSource& source = NewSource("sfx");
    source.SetClip(twoSeconds);
    source.Play();
    source.PlayOneShot(*oneSecond, 0.5f);
    RunFrames(5, 0.1f);
    source.PlayOneShot(*oneSecond, 4.0f); // the scale is clamped to 1

    ASSERT_EQ(source.oneShots().size(), 2u);
    EXPECT_NEAR(source.oneShots()[0].time, 0.5f, 1e-5f);
    EXPECT_EQ(source.oneShots()[1].volumeScale, 1.0f);

    RunFrames(5, 0.1f);
    ASSERT_EQ(source.oneShots().size(), 1u) << "the first one-shot has played its second";
    EXPECT_TRUE(source.isPlaying()) << "one-shots do not touch the source's own clip";

    source.Stop();
    EXPECT_TRUE(source.oneShots().empty());
    EXPECT_EQ(journal, (Journal{"played sfx at 0", "one-shot sfx one-second x0.5", "one-shot sfx one-second x1",
                                "halted sfx stopped", "one-shots stopped sfx"}));
}

TEST_F(AudioSourceTest, AnInactiveSourceNeitherPlaysNorTakesOneShots) {
    AudioSource& disabled = NewSource("disabled");
    disabled.SetClip(oneSecond);
    disabled.SetEnabled(false);
    SceneObject& hidden = scene.CreateObject("hidden");
    AudioSource& inactive = hidden.AddComponent<AudioSource>();
    inactive.SetClip(oneSecond);
    hidden.SetActive(false);

    for (AudioSource* source : {&disabled, &inactive}) {
        source->Play();
        source->PlayOneShot(*oneSecond);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_TRUE(source->oneShots().empty());
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysEachTimeTheSourceIsShownAndHidingStopsIt) {
    ObjectTemplate source("test", "jingle");
    AudioSource& prototype = source.root().AddComponent<AudioSource>();
    prototype.SetClip(oneSecond);
    prototype.SetLoop(true);

    SceneObject& object = scene.Instantiate(source);
    AudioSource& jingle = *object.GetComponent<AudioSource>();
    EXPECT_TRUE(jingle.isPlaying()) << "plays as soon as it is created active";
    jingle.PlayOneShot(*twoSeconds);
    RunFrames(3, 0.1f);

    object.SetActive(false);
    EXPECT_FALSE(jingle.isPlaying());
    EXPECT_TRUE(jingle.oneShots().empty());

    object.SetActive(true);
    EXPECT_TRUE(jingle.isPlaying());
    EXPECT_EQ(jingle.time(), 0.0f);

    ObjectTemplate quiet("test", "quiet");
    AudioSource& quietPrototype = quiet.root().AddComponent<AudioSource>();
    quietPrototype.SetClip(oneSecond);
    quietPrototype.SetPlayOnAwake(false);
    EXPECT_FALSE(scene.Instantiate(quiet).GetComponent<AudioSource>()->isPlaying());
}

TEST_F(AudioSourceTest, ScenesNameClipsThatResolveWhenTheSourceEntersTheScene) {
    LogCapture log;
    ObjectTemplate source("test", "named");
    AudioSource& known = source.root().AddComponent<AudioSource>();
    AudioSource& unknown = source.root().AddComponent<AudioSource>();
    // As the loader does: the field holds only the name.
    *static_cast<std::string*>(TypeOf<AudioSource>().FindField("clip")->Address(known)) = "music/two-seconds";
    *static_cast<std::string*>(TypeOf<AudioSource>().FindField("clip")->Address(unknown)) = "no-such-clip";

    SceneObject& object = scene.Instantiate(source);
    std::vector<AudioSource*> sources;
    object.GetComponents(sources);
    EXPECT_EQ(sources[0]->clip(), twoSeconds);
    EXPECT_TRUE(sources[0]->isPlaying());
    EXPECT_EQ(sources[1]->clip(), nullptr);
    EXPECT_EQ(sources[1]->clipName(), "no-such-clip");
    EXPECT_FALSE(sources[1]->isPlaying());
    EXPECT_NE(log.Text().find("no-such-clip"), std::string::npos);
}

TEST_F(AudioSourceTest, ASourceWithNoClipStaysSilentAndSaysSoOnce) {
    LogCapture log;
    AudioSource& bare = NewSource("bare");
    for (int i = 0; i < 3; ++i) {
        bare.Play();
        RunFrames(1, 0.1f);
    }
    EXPECT_FALSE(bare.isPlaying());
    const std::string text = log.Text();
    EXPECT_NE(text.find("'bare': asked to play without a clip"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "played bare at 0"), 0);
}

TEST_F(AudioSourceTest, InstallingLaterPicksUpTheSourcesAlreadyThere) {
    Scene other;
    AudioSource& early = other.CreateObject("early").AddComponent<AudioSource>();
    *static_cast<std::string*>(TypeOf<AudioSource>().FindField("clip")->Address(early)) = "late-clip";
    AudioClipLibrary clips;
    clips.Add(AudioClip("late-clip", 1.0f));

    AudioService& late = InstallAudio(other, std::move(clips));
    EXPECT_EQ(&InstallAudio(other), &late) << "a second install returns the first service";
    ASSERT_EQ(late.sources().size(), 1u);
    ASSERT_NE(early.clip(), nullptr);
    early.Play();
    other.RunFrame(0.5f);
    EXPECT_FLOAT_EQ(early.time(), 0.5f);
}

TEST_F(AudioSourceTest, ARemovedSourceLeavesTheServiceQuietly) {
    AudioSource& source = NewSource("gone");
    source.SetClip(oneSecond);
    source.Play();
    NewSource("stays");
    scene.RunFrame(0.1f);
    EXPECT_EQ(recorder->lastUpdateCount, 2);

    scene.RemoveNow(source.object());
    EXPECT_EQ(journal, (Journal{"played gone at 0", "halted gone stopped", "removed gone"}));
    scene.RunFrame(0.1f);
    EXPECT_EQ(recorder->lastUpdateCount, 1);
    EXPECT_EQ(service.sources().size(), 1u);
}

TEST_F(AudioSourceTest, ANewBackendHearsOfTheSourcesAlreadyPlaying) {
    AudioSource& playing = NewSource("playing");
    playing.SetClip(twoSeconds);
    playing.Play();
    RunFrames(3, 0.1f);
    NewSource("idle").SetClip(oneSecond);

    Journal second;
    service.SetBackend(std::make_unique<RecordingBackend>(second));
    EXPECT_EQ(second, (Journal{"played playing at 0.3"}));
    service.SetBackend(nullptr); // `second` goes before the scene does
}

TEST_F(AudioSourceTest, ACopyTakesTheSettingsButNotThePlayback) {
    AudioSource& original = NewSource("original");
    original.SetClip(twoSeconds);
    original.SetVolume(0.25f);
    original.SetPitch(1.5f);
    original.SetLoop(true);
    original.Play();
    original.PlayOneShot(*oneSecond);
    RunFrames(2, 0.1f);

    const AudioSource copy(original);
    EXPECT_EQ(copy.clip(), twoSeconds);
    EXPECT_EQ(copy.volume(), 0.25f);
    EXPECT_EQ(copy.pitch(), 1.5f);
    EXPECT_TRUE(copy.loop());
    EXPECT_FALSE(copy.isPlaying());
    EXPECT_EQ(copy.time(), 0.0f);
    EXPECT_TRUE(copy.oneShots().empty());
}

TEST_F(AudioSourceTest, LoadedValuesAreCheckedAtTheBoundary) {
    struct Case {
        const char* clip;
        float volume;
        float pitch;
        bool refused;
        float expectedVolume;
        float expectedPitch;
    };
    const Case cases[] = {
        {"sfx/pickup", 0.5f, 1.0f, false, 0.5f, 1.0f},
        {"", 2.0f, -1.0f, false, 1.0f, 0.0f},
        {"../secret", 0.5f, 1.0f, true, 0.0f, 0.0f},
        {"a//b", 0.5f, 1.0f, true, 0.0f, 0.0f},
        {"ok", kNaN, 1.0f, true, 0.0f, 0.0f},
        {"ok", 0.5f, std::numeric_limits<float>::infinity(), true, 0.0f, 0.0f},
    };
    const ComponentType& type = TypeOf<AudioSource>();
    for (const Case& c : cases) {
        AudioSource source;
        *static_cast<std::string*>(type.FindField("clip")->Address(source)) = c.clip;
        *static_cast<float*>(type.FindField("volume")->Address(source)) = c.volume;
        *static_cast<float*>(type.FindField("pitch")->Address(source)) = c.pitch;
        const std::string problem = type.afterLoad(source, AssetContext{});
        EXPECT_EQ(!problem.empty(), c.refused) << c.clip << ": " << problem;
        if (!c.refused) {
            EXPECT_EQ(source.volume(), c.expectedVolume) << c.clip;
            EXPECT_EQ(source.pitch(), c.expectedPitch) << c.clip;
        }
    }
}

} // namespace
} // namespace dino::test
