/*
 * Runs the music player in a bare scene with short made-up tracks and checks which track it
 * starts, when, and at what volume. An audio backend writes the name of each started clip into a
 * list, and the tests turn that list into track numbers to judge order and timing. Setting up the
 * player only prepares it; its start runs in the first frame, so volume, slider and track list are
 * read after a RunFrame. Volume checks go through a slider that is either assigned directly or
 * found by its tag.
 */
#include "Scripts/MainMenu/MusicController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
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

// A power of two, so frame time and track length add up without rounding and a track ends exactly
// on a frame.
constexpr float kFrame = 0.25f;
// Tracks as long as one frame, so every frame starts the next one.
constexpr float kTrackLength = 0.25f;

// Logs starts in order and leaves out nothing, so a track that follows itself appears twice. It
// writes into the fixture's list, which must outlive the calls.
class TrackLog : public AudioBackend {
public:
    explicit TrackLog(std::vector<std::string>& started) : started_(started) {}
    void SourcePlayed(const AudioSource& source) override { started_.push_back(source.clipName()); }

private:
    std::vector<std::string>& started_;
};

class MusicControllerTest : public test::StoreFixture {
protected:
    MusicControllerTest() {
        scene.SetPreferences(store.get());
        AudioService& audio = InstallAudio(scene);
        for (int i = 0; i < 5; ++i) {
            audio.clips().Add(AudioClip(TrackName(i), kTrackLength));
        }
        audio.SetBackend(std::make_unique<TrackLog>(started));
        slider = &scene.CreateObject("Menu slider").AddComponent<Slider>();
    }

    // The number has to stay a single digit, because PlayedIndices reads only the last character.
    static std::string TrackName(int i) { return "music/track" + std::to_string(i); }

    // Builds a player that uses the first `tracks` of the five registered clips. `source` then
    // points at the newest player's source, so an earlier one is no longer reachable through it.
    MusicController& AddPlayer(int tracks) {
        SceneObject& object = scene.CreateObject("Music");
        object.SetTag(Tag::Named("MusicController"));
        source = &object.AddComponent<AudioSource>();
        // Otherwise the source could start by itself, and the log would hold more than the
        // player's own choices.
        source->SetPlayOnAwake(false);
        MusicController& player = object.AddComponent<MusicController>();
        for (int i = 0; i < tracks; ++i) {
            player.backgroundMusics.push_back(TrackName(i));
        }
        player.musicVolumeSlider = slider;
        return player;
    }

    std::vector<int> PlayedIndices() const {
        std::vector<int> indices;
        for (const std::string& name : started) {
            // Turns the last digit into its value: "music/track3" gives 3.
            indices.push_back(name.back() - '0');
        }
        return indices;
    }

    Scene scene;
    std::vector<std::string> started;
    Slider* slider = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(MusicControllerTest, WithNoStoredVolumeItPlaysAtThreeQuartersAndTheSliderShowsIt) {
    AddPlayer(3);
    scene.RunFrame(0.1f);
    EXPECT_FLOAT_EQ(source->volume(), 0.75f);
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    EXPECT_TRUE(source->isPlaying());
    ASSERT_EQ(started.size(), 1u);
}

TEST_F(MusicControllerTest, NeverRepeatsATrackAndFavoursTheNextInListTwiceAsMuch) {
    struct Case {
        int tracks;
    };
    for (const Case c : {Case{3}, Case{5}}) {
        started.clear();
        // A fixed seed per case, 14 and 16, makes the draws the same on every run.
        scene.random().Seed(11u + static_cast<unsigned>(c.tracks));
        MusicController& player = AddPlayer(c.tracks);
        constexpr int kTransitions = 30000;
        // 30000 transitions lie between 30001 starts, hence the extra one.
        while (started.size() < kTransitions + 1) {
            scene.RunFrame(kFrame);
        }
        const std::vector<int> played = PlayedIndices();
        int nextInList = 0;
        std::map<int, int> firstAfterLast; // wrap-around: the track after the last one is the first
        for (std::size_t i = 1; i <= kTransitions; ++i) {
            ASSERT_NE(played[i], played[i - 1]) << "a track repeated at draw " << i;
            // The modulo closes the list into a ring: with 3 tracks, 0 is the one after 2.
            nextInList += played[i] == (played[i - 1] + 1) % c.tracks ? 1 : 0;
            if (played[i - 1] == c.tracks - 1) {
                ++firstAfterLast[played[i]];
            }
        }
        // The next track is drawn with 2/n; 5.5 standard deviations fail by chance less than once in 10^7.
        const double p = 2.0 / c.tracks;
        // For 3 tracks 20000 hits are expected with a deviation of about 82, so about 449 either
        // way is allowed; for 5 tracks it is 12000, about 85 and about 467.
        const double sd = std::sqrt(kTransitions * p * (1.0 - p));
        EXPECT_NEAR(nextInList, kTransitions * p, 5.5 * sd) << c.tracks << " tracks";
        const int afterLast = firstAfterLast[0] + firstAfterLast[1];
        // After the last track, the first should come about twice as often as the second. Asking
        // for more than one and a half times leaves room for chance but still fails an even draw.
        EXPECT_GT(firstAfterLast[0], firstAfterLast[1] * 3 / 2) << "the first track follows the last";
        EXPECT_GT(afterLast, 0);
        // The next case adds a player of its own, and a second player removes itself while another
        // is alive.
        scene.RemoveNow(player.object());
    }
}

TEST_F(MusicControllerTest, TwoTracksAlternateAndASingleTrackRepeats) {
    struct Case {
        int tracks;
    };
    for (const Case c : {Case{1}, Case{2}}) {
        started.clear();
        MusicController& player = AddPlayer(c.tracks);
        for (int i = 0; i < 40; ++i) {
            scene.RunFrame(kFrame);
        }
        const std::vector<int> played = PlayedIndices();
        // Makes sure the loop below has enough draws to compare; an empty log would pass it
        // unnoticed.
        ASSERT_GE(played.size(), 30u);
        for (std::size_t i = 1; i < played.size(); ++i) {
            // With two tracks 1 - previous flips between 0 and 1; with one track the answer is 0
            // each time.
            ASSERT_EQ(played[i], c.tracks == 1 ? 0 : 1 - played[i - 1]) << "draw " << i;
        }
        EXPECT_EQ(player.lastPlayedIndex, played.back());
        scene.RemoveNow(player.object());
    }
}

TEST_F(MusicControllerTest, EachTrackPlaysToItsEndInGameTimeAndWaitsWhileTimeStands) {
    AddPlayer(3);
    scene.RunFrame(kFrame);
    ASSERT_EQ(started.size(), 1u);
    scene.time().SetTimeScale(0.0f);
    // Twenty frames would be 5 seconds, or twenty track lengths, if time were running.
    for (int i = 0; i < 20; ++i) {
        scene.RunFrame(kFrame);
    }
    EXPECT_EQ(started.size(), 1u) << "a paused game starts no new track";
    scene.time().SetTimeScale(1.0f);
    // One frame at normal speed lasts a whole track, so exactly one new start is due.
    scene.RunFrame(kFrame);
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(MusicControllerTest, TheBoundSliderAppliesAndStoresTheVolumeForTheNextStart) {
    MusicController& player = AddPlayer(3);
    // UpdateSliderReference finds its slider by this tag, so the tag has to be set before the
    // call.
    slider->object().SetTag(Tag::Named("MusicSlider"));
    scene.RunFrame(kFrame);
    player.UpdateSliderReference();
    slider->SetValue(0.2f);
    EXPECT_FLOAT_EQ(source->volume(), 0.2f);
    // Reads through Reopen() and not the store in hand, so the value must have been saved.
    EXPECT_FLOAT_EQ(ReadStored(Reopen(), keys::MusicVolume), 0.2f);
}

TEST_F(MusicControllerTest, BindingANewSliderShowsTheStoredVolumeAndDropsTheOldListener) {
    WriteStored(*store, keys::MusicVolume, 0.4f);
    MusicController& player = AddPlayer(3);
    scene.RunFrame(kFrame);
    Slider& fresh = scene.CreateObject("New menu slider").AddComponent<Slider>();
    fresh.object().SetTag(Tag::Named("MusicSlider"));
    // Differs from the stored 0.4 on purpose, so binding has to move the slider and must not take
    // over the slider's own value.
    fresh.SetValue(1.0f);

    player.UpdateSliderReference();
    EXPECT_EQ(player.musicVolumeSlider, &fresh);
    EXPECT_FLOAT_EQ(fresh.value(), 0.4f);
    fresh.SetValue(0.9f);
    EXPECT_FLOAT_EQ(source->volume(), 0.9f);
    player.UpdateSliderReference(); // binding twice must not call the player twice
    EXPECT_EQ(fresh.onValueChanged.runtimeListenerCount(), 1);
}

TEST_F(MusicControllerTest, TheCopyInAReloadedSceneRemovesItselfAndTheFirstPlaysOn) {
    auto menu = std::make_shared<ObjectTemplate>("scenes/Menu", "scene");
    SceneObject& music = menu->CreateChild(menu->root(), "Music");
    music.SetTag(Tag::Named("MusicController"));
    music.AddComponent<AudioSource>().SetPlayOnAwake(false);
    MusicController& held = music.AddComponent<MusicController>();
    for (int i = 0; i < 3; ++i) {
        held.backgroundMusics.push_back(TrackName(i));
    }
    // Every load gets the same template, so the second load brings a second music player into the
    // scene.
    scene.SetSceneSource([&](std::string_view, std::string&) -> std::shared_ptr<const ObjectTemplate> { return menu; });
    ASSERT_TRUE(scene.LoadSceneNow("Menu"));
    scene.RunFrame(0.1f);
    MusicController* first = scene.FindComponent<MusicController>();
    ASSERT_NE(first, nullptr);
    // These stay usable after the load only because the first player survives it.
    const AudioSource* playing = first->musicSource;
    const std::string track = playing->clipName();
    const float position = playing->time();

    scene.LoadScene("Menu");
    scene.RunFrame(0.1f);
    // The frames add up to 0.21 seconds, less than the track's 0.25, so no track ends by itself
    // and a second start could only come from the copy.
    scene.RunFrame(0.01f);

    std::vector<MusicController*> players;
    scene.FindComponents(players, true);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0], first);
    EXPECT_EQ(started.size(), 1u) << "the copy started no track";
    EXPECT_EQ(playing->clipName(), track);
    EXPECT_GT(playing->time(), position) << "the track went on through the load";
}

TEST_F(MusicControllerTest, AnEmptyTrackListStaysSilent) {
    AddPlayer(0);
    for (int i = 0; i < 4; ++i) {
        scene.RunFrame(kFrame);
    }
    EXPECT_TRUE(started.empty());
    // The volume is applied even when there is nothing to play.
    EXPECT_FLOAT_EQ(source->volume(), 0.75f);
}

} // namespace
} // namespace dino
