/*
 * Runs an SFXController in a small live scene and checks which source plays which clip, at what
 * volume and pitch. The fixture gives the scene a preferences store and an audio backend that
 * records clip starts, then puts three audio sources and the controller on one object. Tests call
 * the controller or move a slider, advance time in fixed frames, and read the outcome from the
 * record, the sources and the store. The controller takes its sources and the stored volume in the
 * first frame, so a volume meant for start-up has to be written before it.
 */
#include "Scripts/SFXController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameDataTestSupport.h"
#include "Scripts/GameData/StoredKeys.h"
#include "platform/Audio.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace dino {
namespace {

// Frames of an exact binary length, so that the countdowns reach 0 exactly where expected.
constexpr float kFrame = 0.125f;

/// Remembers every clip start: which source, which clip, at what pitch.
struct Plays {
    // Clip name and pitch are copied when the clip starts, because sources are reused and show
    // just their latest clip afterwards.
    struct Play {
        const AudioSource* source;
        std::string clip;
        float pitch;
    };
    std::vector<Play> all;
};

// The audio service takes ownership of the backend, so the record lives outside it, in the
// fixture, where tests can read and clear it.
class RecordingBackend : public AudioBackend {
public:
    explicit RecordingBackend(Plays& plays) : plays_(plays) {}
    void SourcePlayed(const AudioSource& source) override {
        plays_.all.push_back({&source, source.clipName(), source.pitch()});
    }

private:
    Plays& plays_;
};

// Leaves the scene ready but runs no frame, so each test can still change the store or the
// bindings before the controller starts.
class SFXControllerTest : public test::StoreFixture {
protected:
    SFXControllerTest() {
        scene.SetPreferences(store.get());
        AudioService& audio = InstallAudio(scene);
        for (const char* name : {"sfx/pickup", "sfx/hit", "sfx/hurt", "sfx/levelup", "sfx/death"}) {
            audio.clips().Add(AudioClip(name, 0.4f));
        }
        audio.SetBackend(std::make_unique<RecordingBackend>(plays));

        SceneObject& menu = scene.CreateObject("Menu slider");
        menuSlider = &menu.AddComponent<Slider>();

        SceneObject& object = scene.CreateObject("SFX");
        object.SetTag(Tag::Named("SFXController"));
        // The loop variable is a reference to the pointer, so it fills the array in the order the
        // sources are added. Play-on-awake is off to keep the record down to sounds that were
        // asked for.
        for (AudioSource*& source : sources) {
            source = &object.AddComponent<AudioSource>();
            source->SetPlayOnAwake(false);
        }
        sfx = &object.AddComponent<SFXController>();
        sfx->sfxVolumeSlider = menuSlider;
        sfx->pickUpCoinSFX = "sfx/pickup";
        sfx->hit1SFX = "sfx/hit";
        sfx->hit2SFX = "sfx/hurt";
        sfx->powerUp1SFX = "sfx/levelup";
        sfx->deathSFX = "sfx/death";
    }

    // Rounds up to whole frames: 0.5 gives 4 frames and 1.0 gives 8. It counts frame length, not
    // game time, so it also ends when the time scale is 0.
    void RunFor(float seconds) {
        for (float t = 0.0f; t < seconds; t += kFrame) {
            scene.RunFrame(kFrame);
        }
    }
    // The slider's test sound uses the pickup clip too, so it is counted here along with real
    // pickups.
    int PickupSounds() const {
        int count = 0;
        for (const Plays::Play& play : plays.all) {
            count += play.clip == "sfx/pickup" ? 1 : 0;
        }
        return count;
    }

    Scene scene;
    Plays plays;
    Slider* menuSlider = nullptr;
    AudioSource* sources[3] = {};
    SFXController* sfx = nullptr;
};

TEST_F(SFXControllerTest, StartsWithTheStoredVolumeOnEverySourceAndTheSlider) {
    WriteStored(*store, keys::SFXVolume, 0.3f);
    scene.RunFrame(kFrame);

    // The roles follow the order in which the sources were added: pickup, hit, hurt.
    EXPECT_EQ(sfx->sfxSourcePickUp, sources[0]);
    EXPECT_EQ(sfx->sfxSourceHit, sources[1]);
    EXPECT_EQ(sfx->sfxSourceHurt, sources[2]);
    EXPECT_FLOAT_EQ(menuSlider->value(), 0.3f);
    for (const AudioSource* source : sources) {
        EXPECT_FLOAT_EQ(source->volume(), 0.3f);
    }
}

// Nothing is stored here, so the volume is the key's default.
TEST_F(SFXControllerTest, AFreshInstallationPlaysAtThreeQuarterVolume) {
    scene.RunFrame(kFrame);
    for (const AudioSource* source : sources) {
        EXPECT_FLOAT_EQ(source->volume(), 0.75f);
    }
}

// With a single source the pickup role gets it and the other two stay unfilled. Hit and death
// requests must then do nothing, not fall back to the pickup source.
TEST_F(SFXControllerTest, AnObjectWithOneSourcePlaysOnlyThePickupSound) {
    SceneObject& object = scene.CreateObject("Small SFX");
    AudioSource& only = object.AddComponent<AudioSource>();
    SFXController& small = object.AddComponent<SFXController>();
    small.pickUpCoinSFX = "sfx/pickup";
    small.hit1SFX = "sfx/hit";
    scene.RunFrame(kFrame);
    // Drops whatever the first frame may have recorded, so the size check below counts the three
    // calls alone.
    plays.all.clear();

    small.PlayHitSFX();
    small.PlayDeathSFX();
    small.PlayPickUpCoinSFX();

    ASSERT_EQ(plays.all.size(), 1u);
    EXPECT_EQ(plays.all[0].source, &only);
    EXPECT_EQ(plays.all[0].clip, "sfx/pickup");
}

TEST_F(SFXControllerTest, EachEffectPlaysItsClipOnItsSource) {
    struct Case {
        std::function<void(SFXController&)> play;
        int source;
        const char* clip;
    };
    // Level-up shares source 1 with hit, and death shares source 2 with hurt; pickup has source 0
    // to itself.
    const Case cases[] = {
        {[](SFXController& s) { s.PlayPickUpCoinSFX(); }, 0, "sfx/pickup"},
        {[](SFXController& s) { s.PlayLevelUpSFX(); }, 1, "sfx/levelup"},
        {[](SFXController& s) { s.PlayHitSFX(); }, 1, "sfx/hit"},
        {[](SFXController& s) { s.PlayHurtSFX(); }, 2, "sfx/hurt"},
        {[](SFXController& s) { s.PlayDeathSFX(); }, 2, "sfx/death"},
    };
    scene.RunFrame(kFrame);
    for (const Case& c : cases) {
        plays.all.clear();
        c.play(*sfx);
        ASSERT_EQ(plays.all.size(), 1u) << c.clip;
        EXPECT_EQ(plays.all[0].source, sources[c.source]) << c.clip;
        EXPECT_EQ(plays.all[0].clip, c.clip);
    }
}

// All five calls fall in the same frame. On a shared source the later call wins: hit replaces
// level-up, death replaces hurt, while nothing else touches the pickup source.
TEST_F(SFXControllerTest, TheFatalHitsDeathSoundCutsItsHurtSoundButNeverThePickup) {
    scene.RunFrame(kFrame);
    sfx->PlayPickUpCoinSFX();
    sfx->PlayLevelUpSFX();
    sfx->PlayHitSFX();
    sfx->PlayHurtSFX();
    sfx->PlayDeathSFX();

    EXPECT_EQ(sources[0]->clipName(), "sfx/pickup");
    EXPECT_TRUE(sources[0]->isPlaying());
    EXPECT_EQ(sources[1]->clipName(), "sfx/hit");
    EXPECT_EQ(sources[2]->clipName(), "sfx/death");
    EXPECT_TRUE(sources[2]->isPlaying());
}

TEST_F(SFXControllerTest, QuickPickupsRaiseThePitchUntilAGapOfTwoSeconds) {
    struct Case {
        std::vector<float> gaps; // seconds of game time before each pickup after the first
        std::vector<float> pitches;
    };
    // Each quick pickup adds 0.1 up to a cap of 1.5. In the second case the sixth pickup reaches
    // the cap, and the last two stay there.
    const std::vector<Case> cases = {
        {{0.5f, 0.5f}, {1.0f, 1.1f, 1.2f}},
        {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.5f, 1.5f}},
        {{0.5f, 3.0f}, {1.0f, 1.1f, 1.0f}},
        {{1.875f, 2.0f}, {1.0f, 1.1f, 1.0f}}, // exactly 2 seconds is a gap
    };
    scene.RunFrame(kFrame);
    for (const Case& c : cases) {
        RunFor(2.5f); // lets the previous case's rise lapse
        std::vector<float> heard;
        sfx->PlayPickUpCoinSFX();
        heard.push_back(sources[0]->pitch());
        for (float gap : c.gaps) {
            RunFor(gap);
            sfx->PlayPickUpCoinSFX();
            heard.push_back(sources[0]->pitch());
        }
        ASSERT_EQ(heard.size(), c.pitches.size());
        for (std::size_t i = 0; i < heard.size(); ++i) {
            // Steps of 0.1 have no exact binary form, so the pitch is compared with a tolerance.
            EXPECT_NEAR(heard[i], c.pitches[i], 1e-5f) << "pickup " << i;
        }
        // The controller's field holds the pitch of the latest pickup, and the other sources keep
        // normal pitch.
        EXPECT_FLOAT_EQ(sfx->pitchIncrease, heard.back());
        EXPECT_FLOAT_EQ(sources[1]->pitch(), 1.0f);
        EXPECT_FLOAT_EQ(sources[2]->pitch(), 1.0f);
    }
}

// The 80 frames pass no game time, so the second pickup still counts as quick and gets 1.1.
TEST_F(SFXControllerTest, ThePitchRiseWaitsWhileGameTimeStands) {
    scene.RunFrame(kFrame);
    sfx->PlayPickUpCoinSFX();
    scene.time().SetTimeScale(0.0f);
    RunFor(10.0f);
    sfx->PlayPickUpCoinSFX();
    EXPECT_NEAR(sources[0]->pitch(), 1.1f, 1e-5f);
}

TEST_F(SFXControllerTest, DraggingTheSliderPlaysTheTestSoundEveryHalfSecondAfterTheFirstSecond) {
    // No slider carries the tag here, so this binds the fixture's own one and gives it the
    // listener that the slides below rely on.
    sfx->UpdateSliderReference();
    scene.RunFrame(kFrame);
    std::vector<double> soundedAt;
    float value = 0.0f;
    while (scene.time().time() < 3.0) {
        // The value differs from the previous one at each step, so each slide is reported as a
        // change.
        value = value > 0.5f ? 0.1f : value + 0.01f;
        const int before = PickupSounds();
        menuSlider->Slide(value);
        // The sound starts inside the slide call, so comparing the counts around it gives the
        // exact moment.
        if (PickupSounds() > before) {
            soundedAt.push_back(scene.time().time());
        }
        scene.RunFrame(kFrame);
    }
    // Exact comparison works because frame times are sums of 0.125. A sound at 3.0 is absent since
    // the loop ends there.
    EXPECT_EQ(soundedAt, (std::vector<double>{1.0, 1.5, 2.0, 2.5}));
    EXPECT_FLOAT_EQ(ReadStored(*store, keys::SFXVolume), value);
    for (const AudioSource* source : sources) {
        EXPECT_FLOAT_EQ(source->volume(), value);
    }
    // The test sound takes part in the pitch rise.
    EXPECT_NEAR(sources[0]->pitch(), 1.3f, 1e-5f);
}

TEST_F(SFXControllerTest, AVolumeChangeInTheFirstSecondIsStoredSilently) {
    scene.RunFrame(kFrame);
    sfx->UpdateSFXVolume(0.2f);
    EXPECT_FLOAT_EQ(ReadStored(*store, keys::SFXVolume), 0.2f);
    EXPECT_FLOAT_EQ(sources[1]->volume(), 0.2f);
    EXPECT_EQ(PickupSounds(), 0);
}

TEST_F(SFXControllerTest, AVolumeChangeBeforeTheFirstFrameFindsTheSourcesItself) {
    sfx->UpdateSFXVolume(0.4f);
    EXPECT_EQ(sfx->sfxSourceHurt, sources[2]);
    EXPECT_FLOAT_EQ(sources[2]->volume(), 0.4f);
}

TEST_F(SFXControllerTest, BindingTakesTheTaggedSliderAndReplacesEarlierBindings) {
    SceneObject& settings = scene.CreateObject("Settings");
    // The tagged slider sits under an inactive parent, so the search has to find inactive objects
    // as well.
    settings.SetActive(false);
    SceneObject& tagged = scene.CreateObject("Volume", &settings.transform());
    tagged.SetTag(Tag::Named("SFXSlider"));
    Slider& slider = tagged.AddComponent<Slider>();
    WriteStored(*store, keys::SFXVolume, 0.6f);

    sfx->UpdateSliderReference();
    // The second call shows that binding replaces its listener; adding another would make the
    // count below 2.
    sfx->UpdateSliderReference();

    EXPECT_EQ(sfx->sfxVolumeSlider, &slider);
    EXPECT_EQ(slider.onValueChanged.runtimeListenerCount(), 1);
    // The stored value reached the slider, and through the new listener the sources.
    EXPECT_FLOAT_EQ(slider.value(), 0.6f);
    EXPECT_FLOAT_EQ(sources[0]->volume(), 0.6f);
}

TEST_F(SFXControllerTest, BindingWithoutATaggedSliderKeepsTheCurrentOne) {
    sfx->UpdateSliderReference();
    EXPECT_EQ(sfx->sfxVolumeSlider, menuSlider);
    EXPECT_EQ(menuSlider->onValueChanged.runtimeListenerCount(), 1);
}

// The tagged slider had replaced the menu slider, so once it is gone there is no earlier binding
// to return to.
TEST_F(SFXControllerTest, BindingAfterTheBoundSliderWentAwayLeavesNothingBound) {
    SceneObject& menu = scene.CreateObject("Menu");
    menu.SetTag(Tag::Named("SFXSlider"));
    menu.AddComponent<Slider>();
    sfx->UpdateSliderReference();
    scene.RemoveNow(menu);
    scene.RunFrame(kFrame); // the slider's memory goes at the end of the frame

    sfx->UpdateSliderReference();

    EXPECT_EQ(sfx->sfxVolumeSlider, nullptr);
}

TEST_F(SFXControllerTest, BindingAStoredValueAfterTheCountdownPlaysTheTestSound) {
    // Eight frames use up the silent first second, so the change made by binding can be heard.
    RunFor(1.0f);
    WriteStored(*store, keys::SFXVolume, 0.9f);
    sfx->UpdateSliderReference();
    EXPECT_EQ(PickupSounds(), 1);
    // Binding again with the value already in place reports no change, so no sound.
    scene.RunFrame(kFrame);
    // Waits past the half-second interval, so the silence that follows comes from the unchanged
    // value and not from the countdown.
    RunFor(1.0f);
    sfx->UpdateSliderReference();
    EXPECT_EQ(PickupSounds(), 1);
}

// Removing the controller must also end its listening: the slide to 0.1 may not reach the store,
// which still reads the default.
TEST_F(SFXControllerTest, ASliderThatOutlivesThePlayerNoLongerReachesIt) {
    sfx->UpdateSliderReference();
    scene.RunFrame(kFrame);
    scene.RemoveNow(sfx->object());
    scene.RunFrame(kFrame);
    menuSlider->Slide(0.1f);
    EXPECT_FLOAT_EQ(ReadStored(*store, keys::SFXVolume), 0.75f);
}

} // namespace
} // namespace dino
