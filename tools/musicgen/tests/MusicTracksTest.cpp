/*
 * Checks the real recipes through the whole chain, from composing to the encoded file. The musical
 * tests look at recipes and notes with some tolerance, since melodies are generated. The last test
 * measures length, loudness and the loop seam on the rendered samples, and reads the encoded file
 * back only for its format and frame count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

#include "platform/internal/audio/VorbisStream.h"
#include "tools/musicgen/Composer.h"
#include "tools/musicgen/Mixer.h"
#include "tools/musicgen/Tracks.h"
#include "tools/musicgen/VorbisWriter.h"

namespace dino::musicgen {
namespace {

TEST(MusicTracks, ThreeTracksDifferInKeyTempoAndInstruments) {
    ASSERT_EQ(Tracks().size(), 3u);
    std::set<int> keys;
    std::set<double> tempos;
    std::set<Lead> leads;
    std::set<Accompaniment> accompaniments;
    for (const TrackRecipe& track : Tracks()) {
        // Compared without the octave: 67, 65 and 62 become 7, 5 and 2.
        keys.insert(track.tonic % 12);
        tempos.insert(track.tempo);
        leads.insert(track.lead);
        accompaniments.insert(track.accompaniment);
    }
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(tempos.size(), 3u);
    EXPECT_EQ(leads.size(), 3u);
    EXPECT_EQ(accompaniments.size(), 3u);
}

TEST(MusicTracks, MelodiesLandOnChordTonesOnTheBeatAndMoveAcrossTheScale) {
    for (const TrackRecipe& track : Tracks()) {
        const Score score = Compose(track);
        std::set<int> pitchClasses;
        int onBeat = 0, onChordTone = 0;
        for (const Note& note : score.melody) {
            const int pitch = static_cast<int>(note.pitch);
            pitchClasses.insert(pitch % 12);
            // Keeps only notes that start on the first or third beat of a bar.
            if (std::fmod(note.start, 2.0) != 0.0) {
                continue;
            }
            ++onBeat;
            const int bar = static_cast<int>(note.start) / kBeatsPerBar;
            // Finds the chord under the bar, starting the progression again when it runs out. With
            // two bars per chord, bar 5 falls on entry 2, and bar 8 of a four-chord progression is
            // back on entry 0.
            const int root = track.progression[static_cast<std::size_t>((bar / track.barsPerChord) %
                                                                        static_cast<int>(track.progression.size()))];
            // Every other scale degree from the root makes the triad. A difference that is a
            // multiple of 12, negative ones included, is the same note in some octave.
            for (const int third : {0, 2, 4}) {
                if ((ScalePitch(track.tonic, root + third) - pitch) % 12 == 0) {
                    ++onChordTone;
                    break;
                }
            }
        }
        EXPECT_GE(pitchClasses.size(), 6u) << track.name << ": a tune, not a tone";
        EXPECT_GT(onBeat, 40) << track.name;
        // Nine in ten, written in whole numbers: 50 strong-beat notes need at least 45 on the
        // chord.
        EXPECT_GE(onChordTone * 10, onBeat * 9) << track.name << ": strong beats sit on the chord";
        EXPECT_GT(score.bass.size(), score.beats / 2) << track.name;
        EXPECT_GT(score.drums[static_cast<std::size_t>(Drum::Kick)].size(), score.beats / 4) << track.name;
    }
}

TEST(MusicTracks, EachFileIsStereoVorbisOfOneToTwoMinutesThatLoopsWithoutAClick) {
    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("musicgen-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const TrackRecipe& track : Tracks()) {
        const StereoSamples samples = Render(track, Compose(track));
        const double seconds = static_cast<double>(samples.frames()) / 44100.0;
        EXPECT_GE(seconds, 60.0) << track.name;
        EXPECT_LE(seconds, 120.0) << track.name;

        // Across the seam the signal moves no more than it does between its own neighbours.
        int peak = 0, largestStep = 0;
        // Samples alternate left and right, so the one two places back is the same channel a frame
        // earlier.
        for (std::size_t i = 2; i < samples.data.size(); ++i) {
            peak = std::max(peak, std::abs(int{samples.data[i]}));
            largestStep = std::max(largestStep, std::abs(samples.data[i] - samples.data[i - 2]));
        }
        // Index of the last frame's left sample; adding the channel number reaches the right one.
        const std::size_t last = samples.data.size() - 2;
        for (int channel = 0; channel < 2; ++channel) {
            const int seam = std::abs(samples.data[static_cast<std::size_t>(channel)] - samples.data[last + channel]);
            EXPECT_LE(seam, largestStep) << track.name;
        }
        // The mixer scales the peak to about 29200, so this fails if that scaling is lost.
        EXPECT_GT(peak, 28000) << track.name;

        const std::filesystem::path file = dir / (track.name + ".ogg");
        ASSERT_EQ(WriteVorbis(file, samples), "") << track.name;
        VorbisInfo info;
        ASSERT_EQ(ReadVorbisInfo(file, info), "") << track.name;
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.sampleRate, 44100);
        // The count must match exactly, as extra or missing frames would disturb the loop.
        EXPECT_EQ(info.frames, static_cast<std::int64_t>(samples.frames())) << track.name;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace dino::musicgen
