// What a player hears, recorded through the sound output's wave-file mode: the effects at their
// volume and pitch, and the music going on through a scene load.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "OpenAlRecording.h"
#include "Scripts/SFXController.h"
#include "apps/dinogrove/GameAudio.h"
#include "apps/dinogrove/GameWorld.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/backend/openal/OpenAlAudio.h"

namespace dino::test {
namespace {

const std::filesystem::path kSounds = std::filesystem::path(DINOGROVE_ASSETS_DIR) / "sounds";

/// A scene heard through the recorder, with the built sounds.
struct HeardScene {
    // The scene is given the address of `preferences`, which is declared first and so is destroyed
    // after the scene.
    HeardScene() : preferences(RecordingDir() / "data") {
        scene.SetPreferences(&preferences);
        AudioService& audio = InstallAudio(scene, AudioClipLibrary(kSounds, true));
        auto opened = OpenAlAudio::Open();
        // The plain pointer is taken before the move empties `opened`. It stays null when no
        // device opens, which the tests assert on before using it.
        output = opened.get();
        if (opened != nullptr) {
            audio.SetBackend(std::move(opened));
        }
    }
    Preferences preferences;
    Scene scene;
    OpenAlAudio* output = nullptr;
};

/// Frames of the recording where sound starts again after at least `quiet` seconds of silence.
std::vector<std::size_t> Onsets(const Recording& heard, double quiet) {
    std::vector<std::size_t> onsets;
    // The step sets the precision: an onset is the start of the window in which sound was found,
    // so it can be up to 220 frames early.
    const std::size_t window = 220; // 5 ms
    std::size_t silentSince = 0;
    bool silent = true;
    for (std::size_t at = 0; at + window <= heard.frames(); at += window) {
        // A mean energy of 1e-5 is -50 dBFS; quieter windows count as silence.
        const bool loud = heard.Energy(at, at + window) / window > 1e-5;
        // Silence is counted from frame 0 at the start, so the first sound also needs `quiet`
        // seconds before it. With 0.1 s at 44100 Hz, sound returning after 3000 silent frames is
        // no onset, and after 5000 it is one.
        if (loud && silent && at - silentSince >= quiet * heard.sampleRate) {
            onsets.push_back(at);
        }
        if (loud) {
            silent = false;
        } else if (!silent) {
            silent = true;
            silentSince = at;
        }
    }
    return onsets;
}

class OpenAlOutputTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetQuiet(true); }
};

TEST_F(OpenAlOutputTest, ThePickupSoundIsHeardAtItsVolume) {
    struct Case {
        float volume;
    };
    for (const Case c : {Case{1.0f}, Case{0.5f}}) {
        double clipEnergy = 0.0;
        {
            // The scene ends with this block, before the recording is read; `clipEnergy` is
            // declared outside because the comparison below still needs it.
            HeardScene heard;
            ASSERT_NE(heard.output, nullptr) << "the wave output opens as a device";
            const AudioClip* clip = FindAudioClip(heard.scene, "pickUpCoin");
            ASSERT_NE(clip, nullptr);
            ASSERT_TRUE(clip->hasSamples());
            for (const std::int16_t value : clip->samples().data) {
                // Dividing by 32768 brings 16-bit samples to the -1 to 1 range of the recorded
                // floats, so the two energies can be compared.
                clipEnergy += (value / 32768.0) * (value / 32768.0);
            }
            AudioSource& source = heard.scene.CreateObject("Pickup").AddComponent<AudioSource>();
            source.SetPlayOnAwake(false);
            source.SetClip(clip);
            source.SetVolume(c.volume);
            RunInRealTime(heard.scene, 36, [&](int frame) {
                if (frame == 6) {
                    source.Play();
                }
            });
        }
        const Recording recording = ReadRecording();
        ASSERT_EQ(recording.sampleRate, 44100);
        ASSERT_GT(recording.frames(), 44100u / 3);
        // A 2D effect reaches each ear as the clip is: the RMS over the sound's length, per channel,
        // is the clip's times the volume.
        double left = 0.0, right = 0.0;
        // Energy is summed, not averaged, so the silence before and after the sound adds nothing
        // and the moment it starts does not matter.
        for (std::size_t i = 0; i < recording.frames(); ++i) {
            left += double{recording.left[i]} * recording.left[i];
            right += double{recording.right[i]} * recording.right[i];
        }
        RecordProperty(fmt::format("level_at_{}", c.volume), fmt::format("{:.4f}", std::sqrt(left / clipEnergy)));
        // Energy grows with the square of the volume: at 0.5 the ratio is 0.25 and its root 0.5,
        // accepted from 0.475 to 0.525.
        EXPECT_NEAR(std::sqrt(left / clipEnergy), c.volume, 0.05 * c.volume) << "volume " << c.volume;
        EXPECT_NEAR(std::sqrt(right / clipEnergy), c.volume, 0.05 * c.volume) << "volume " << c.volume;
    }
}

TEST_F(OpenAlOutputTest, MutedSoundIsSilentAndPausedMusicGoesOnWhereItWas) {
    {
        HeardScene heard;
        ASSERT_NE(heard.output, nullptr);
        AudioSource& source = heard.scene.CreateObject("Pickup").AddComponent<AudioSource>();
        source.SetPlayOnAwake(false);
        source.SetClip(FindAudioClip(heard.scene, "death"));
        // Muted before the source starts, so not even the first moments of the sound may reach the
        // recording.
        heard.output->SetMuted(true);
        RunInRealTime(heard.scene, 30, [&](int frame) {
            if (frame == 2) {
                source.Play();
            }
        });
    }
    EXPECT_LT(ReadRecording().Energy(), 1e-9) << "nothing is heard while muted";

    {
        HeardScene heard;
        ASSERT_NE(heard.output, nullptr);
        AudioSource& music = heard.scene.CreateObject("Music").AddComponent<AudioSource>();
        music.SetPlayOnAwake(false);
        music.SetClip(FindAudioClip(heard.scene, "music/SunnyMeadow"));
        RunInRealTime(heard.scene, 30, [&](int frame) {
            if (frame == 0) {
                music.Play();
            }
        });
        heard.output->SetPaused(true);
        // No scene frames run during this wait; the recording is expected to go on and hold the
        // pause as silence.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        heard.output->SetPaused(false);
        RunInRealTime(heard.scene, 30);
    }
    // Music, half a second held in silence, then music again.
    const Recording recording = ReadRecording();
    // At 44100 Hz this is 10 ms, so the 500 ms pause should give about 50 silent windows. The
    // limits of 40 and 60 allow 100 ms either way.
    const std::size_t window = 441;
    std::size_t quiet = 0, longest = 0;
    bool heardAfter = false;
    for (std::size_t at = 0; at + window <= recording.frames(); at += window) {
        const bool silent = recording.Energy(at, at + window) / window < 1e-7;
        quiet = silent ? quiet + 1 : 0;
        longest = std::max(longest, quiet);
        // `longest` keeps its value when sound returns and `quiet` drops to 0, so this turns true
        // only for a loud window that follows a silence of at least 40 windows.
        heardAfter = heardAfter || (!silent && longest >= 40);
    }
    EXPECT_GE(longest, 40u) << "held while paused";
    EXPECT_LE(longest, 60u);
    EXPECT_TRUE(heardAfter) << "and heard again after";
}

TEST_F(OpenAlOutputTest, QuickPickupsRiseInPitch) {
    {
        HeardScene heard;
        ASSERT_NE(heard.output, nullptr);
        SceneObject& object = heard.scene.CreateObject("SFX");
        for (int i = 0; i < 3; ++i) {
            object.AddComponent<AudioSource>().SetPlayOnAwake(false);
        }
        SFXController& sfx = object.AddComponent<SFXController>();
        sfx.pickUpCoinSFX = "pickUpCoin";
        RunInRealTime(heard.scene, 90, [&](int frame) {
            // The pickups must be far enough apart for each chime to be followed by 0.1 s of
            // silence, or Onsets would run two together.
            if (frame == 10 || frame == 40 || frame == 70) {
                sfx.PlayPickUpCoinSFX();
            }
        });
    }
    const Recording recording = ReadRecording();
    const std::vector<std::size_t> onsets = Onsets(recording, 0.1);
    // A fatal check, because the ratios below read three entries.
    ASSERT_EQ(onsets.size(), 3u);
    std::vector<double> dominant;
    for (const std::size_t at : onsets) {
        // The chime's first note, before the second joins at 50 ms (sooner when played faster).
        const std::vector<float> note(recording.left.begin() + static_cast<std::ptrdiff_t>(at + 100),
                                      recording.left.begin() + static_cast<std::ptrdiff_t>(at + 100 + 1500));
        dominant.push_back(DominantFrequency(note, recording.sampleRate, 600.0, 2000.0));
    }
    RecordProperty("dominant_hz", fmt::format("{} {} {}", dominant[0], dominant[1], dominant[2]));
    // Ratios to the first chime make the test independent of the clip's own pitch. The steps add
    // up instead of multiplying: 1, 1.1, 1.2, so the third is 1.2 and not 1.21 times the first.
    EXPECT_NEAR(dominant[1] / dominant[0], 1.1, 0.02) << dominant[0] << " " << dominant[1];
    EXPECT_NEAR(dominant[2] / dominant[0], 1.2, 0.02) << dominant[0] << " " << dominant[2];
}

TEST_F(OpenAlOutputTest, AStreamThatPlaysOutGivesItsVoiceBackToThePool) {
    const std::filesystem::path file = RecordingDir() / "short.ogg";
    // Needs the sox program: it writes a 0.4 second stereo tone at 300 Hz, short enough to play
    // out within the test. A missing program gives a non-zero status and stops the test here.
    ASSERT_EQ(
        std::system(fmt::format("sox -n -r 44100 -c 2 '{}' synth 0.4 sine 300 2>/dev/null", file.string()).c_str()), 0);
    HeardScene heard;
    ASSERT_NE(heard.output, nullptr);
    const AudioClip* tune = AudioService::Of(heard.scene)->clips().Add(AudioClip::Streamed("short", 0.4f, file));
    AudioSource& music = heard.scene.CreateObject("Music").AddComponent<AudioSource>();
    music.SetPlayOnAwake(false);
    music.SetClip(tune);
    AudioSource& effect = heard.scene.CreateObject("Effect").AddComponent<AudioSource>();
    effect.SetPlayOnAwake(false);
    effect.SetClip(FindAudioClip(heard.scene, "death"));
    RunInRealTime(heard.scene, 60, [&](int frame) {
        if (frame == 0) {
            music.Play();
        }
        if (frame == 5) {
            // Checked while the tune is still sounding: a stream takes one voice, so both counts
            // are 1. Without this, the zeros after the run could also mean that it never started.
            EXPECT_EQ(heard.output->streamCount(), 1);
            EXPECT_EQ(heard.output->voicesInUse(), 1);
        }
    });
    EXPECT_FALSE(music.isPlaying());
    EXPECT_EQ(heard.output->streamCount(), 0);
    EXPECT_EQ(heard.output->voicesInUse(), 0) << "the stream's voice went back to the pool";
    // A new sound must be able to take a voice after the stream has finished.
    effect.Play();
    RunInRealTime(heard.scene, 3);
    EXPECT_EQ(heard.output->voicesInUse(), 1);
    effect.Stop();
    // One more frame is run after Stop before the voice is expected back in the pool.
    heard.scene.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(heard.output->voicesInUse(), 0);
}

TEST_F(OpenAlOutputTest, MusicPlaysThroughASceneLoadWithoutAGap) {
    const std::filesystem::path dataDir = RecordingDir() / "data";
    {
        std::vector<std::string> problems;
        auto world = app::GameWorld::Open(DINOGROVE_ASSETS_DIR, dataDir, 1, problems);
        ASSERT_NE(world, nullptr);
        auto audio = app::GameAudio::Start(world->scene(), world->preferences());
        ASSERT_NE(audio, nullptr);
        ASSERT_TRUE(world->Load("MainMenu"));
        RunInRealTime(world->scene(), 90);
        world->scene().LoadScene("Game"); // the load itself holds the frame thread for a while
        RunInRealTime(world->scene(), 90);
        ASSERT_EQ(world->scene().activeSceneName(), "Game");
    }
    const Recording recording = ReadRecording();
    const std::size_t window = 441; // 10 ms
    std::size_t first = 0;
    // Steps over the silence before the music, which would otherwise count as a gap.
    while (first + window < recording.frames() && recording.Energy(first, first + window) / window < 1e-6) {
        first += window;
    }
    // Had no music played, `first` would end near the end of the recording and the search for gaps
    // would pass with almost nothing to look at.
    ASSERT_LT(first, recording.frames() / 2) << "the music started";
    // From its start to the end of the recording, no 50 ms of silence (below -60 dBFS).
    std::size_t quietWindows = 0, longestQuiet = 0;
    // The last 20 ms are left out, so the recording's tail is not taken for a gap.
    for (std::size_t at = first; at + window <= recording.frames() - 2 * window; at += window) {
        quietWindows = recording.Energy(at, at + window) / window < 1e-6 ? quietWindows + 1 : 0;
        longestQuiet = std::max(longestQuiet, quietWindows);
    }
    RecordProperty("longest_quiet_ms", static_cast<int>(longestQuiet * 10));
    // Each window is 10 ms, so up to four silent ones in a row, 40 ms, still pass.
    EXPECT_LT(longestQuiet, 5u) << "a gap of " << longestQuiet * 10 << " ms";
    // That is 110250 frames, or 2.5 seconds, so a recording cut short around the load cannot pass
    // as free of gaps.
    EXPECT_GT(recording.frames(), 44100u * 5 / 2);
}

} // namespace
} // namespace dino::test

int main(int argc, char** argv) {
    // Has to come before the tests run, as they open the sound output and then expect to find its
    // recording.
    dino::test::RecordSoundToFile();
    ::testing::InitGoogleTest(&argc, argv);
    // The result is kept so the recordings can be removed after the last test while the exit code
    // still reports the tests.
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(dino::test::RecordingDir());
    return result;
}
