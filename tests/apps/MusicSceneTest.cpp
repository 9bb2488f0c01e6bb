// The music player as the game ships it: the menu scene's player with the built tracks, kept
// through loads of the game and of the menu again.
#include <set>

#include "GameTestSupport.h"
#include "Scripts/GameData/StoredKeys.h"
#include "Scripts/MainMenu/MusicController.h"
#include "platform/Audio.h"
#include "platform/Widgets.h"

namespace dino::test {
namespace {

class MusicSceneTest : public GameSceneTest {
protected:
    // The pointers belong to the scene and are valid only while their components live. Returning
    // the whole list lets the tests detect a duplicate player after a load.
    std::vector<MusicController*> Players() const {
        std::vector<MusicController*> players;
        world->scene().FindComponents(players, true);
        return players;
    }
    /// The menu's own music slider, on its settings panel (hidden until the panel opens).
    Slider& MenuMusicSlider() const {
        std::vector<Slider*> sliders;
        world->scene().FindComponents(sliders, true);
        for (Slider* slider : sliders) {
            if (slider->object().CompareTag(Tag::Named("MusicSlider"))) {
                return *slider;
            }
        }
        // A reference must be returned even on failure, so the failure is recorded and a
        // substitute slider lets the test run on without a null dereference.
        ADD_FAILURE() << "the menu has no slider tagged MusicSlider";
        return world->scene().CreateObject("Music slider").AddComponent<Slider>();
    }
};

TEST_F(MusicSceneTest, TheMenuStartsOneOfTheBuiltTracksAtTheStoredVolume) {
    Open();
    // The volume is stored before the menu loads, because the player is expected to start with it;
    // 0.4 also differs from the 0.75 expected on a fresh store.
    WriteStored(world->preferences(), keys::MusicVolume, 0.4f);
    ASSERT_TRUE(world->Load("MainMenu"));
    Frames(2);
    const std::vector<MusicController*> players = Players();
    ASSERT_EQ(players.size(), 1u);
    const MusicController& music = *players[0];
    EXPECT_EQ(music.backgroundMusics.size(), 3u);
    ASSERT_NE(music.musicSource, nullptr);
    EXPECT_TRUE(music.musicSource->isPlaying());
    EXPECT_FLOAT_EQ(music.musicSource->volume(), 0.4f);
    const AudioClip* track = music.musicSource->clip();
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->streamed());
    EXPECT_GE(track->length(), 60.0f);
    EXPECT_LE(track->length(), 120.0f);
    // Which track was chosen is left open; the test only demands that the clip playing and the
    // remembered index agree.
    EXPECT_EQ(music.musicSource->clipName(), music.backgroundMusics[static_cast<std::size_t>(music.lastPlayedIndex)]);
}

TEST_F(MusicSceneTest, TheMusicPlaysOnThroughTheGameAndBackToTheMenuWithoutRestarting) {
    Open();
    ASSERT_TRUE(world->Load("MainMenu"));
    Frames(30);
    // These raw pointers are used across both scene loads, which works only because the player's
    // object survives them.
    MusicController* music = Players().at(0);
    const AudioSource* source = music->musicSource;
    const std::string track = source->clipName();

    world->scene().LoadScene("Game");
    Frames(60);
    ASSERT_EQ(world->scene().activeSceneName(), "Game");
    ASSERT_NE(GameController::instance, nullptr);
    ASSERT_EQ(Players().size(), 1u);
    EXPECT_EQ(Players()[0], music);
    EXPECT_EQ(source->clipName(), track);
    // Taken before the second load, as the reference for the playback position afterwards.
    const float inGame = source->time();

    world->scene().LoadScene("MainMenu");
    Frames(60);
    ASSERT_EQ(world->scene().activeSceneName(), "MainMenu");
    ASSERT_EQ(Players().size(), 1u) << "the menu's new copy removed itself";
    EXPECT_EQ(Players()[0], music);
    EXPECT_EQ(source->clipName(), track) << "no restart, no change of track";
    // Playback must advance by exactly the 60 frames since the menu load. A restarted track would
    // be at 60 * kDt at most, without the time already played in the game.
    EXPECT_NEAR(source->time(), inGame + 60 * kDt, 1e-3f);
    std::vector<SceneObject*> tagged;
    // Counts tagged objects rather than components, so a leftover duplicate object would show even
    // if its player component were gone.
    world->scene().FindAllWithTag(Tag::Named("MusicController"), tagged);
    EXPECT_EQ(tagged.size(), 1u);

    // The reloaded menu's slider controls the player that stayed: the menu's start bound it.
    Slider& slider = MenuMusicSlider();
    slider.SetValue(0.3f);
    EXPECT_FLOAT_EQ(source->volume(), 0.3f);
}

TEST_F(MusicSceneTest, AVolumeSetWithTheSliderIsTheVolumeOfTheNextStart) {
    Open();
    ASSERT_TRUE(world->Load("MainMenu"));
    Frames(2);
    Slider& slider = MenuMusicSlider();
    EXPECT_FLOAT_EQ(slider.value(), 0.75f);
    slider.SetValue(0.55f);
    // Destroying the world drops the player and slider, so the second start can take 0.55 only
    // from the stored preferences.
    world.reset();

    Open();
    ASSERT_TRUE(world->Load("MainMenu"));
    Frames(2);
    EXPECT_FLOAT_EQ(Players().at(0)->musicSource->volume(), 0.55f);
}

TEST_F(MusicSceneTest, TheTemplateOfTheAudioObjectHoldsTheMenusTracks) {
    Open();
    ASSERT_TRUE(world->Load("MainMenu"));
    std::vector<std::string> problems;
    const auto audio = world->assets().LoadTemplate("audio/MusicController", problems);
    // The message picks the first problem only if there is one, since front() on an empty vector
    // is undefined.
    ASSERT_NE(audio, nullptr) << (problems.empty() ? "" : problems.front());
    const MusicController* held = audio->root().GetComponent<MusicController>();
    ASSERT_NE(held, nullptr);
    // Compares the whole lists, order included, so a track added to either the menu or the
    // template must be added to the other too.
    EXPECT_EQ(held->backgroundMusics, Players().at(0)->backgroundMusics);
    EXPECT_EQ(audio->root().tag(), Tag::Named("MusicController"));
}

} // namespace
} // namespace dino::test
