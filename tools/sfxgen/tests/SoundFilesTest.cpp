/*
 * Checks the sound files end to end: the fixture runs the real tool twice, and the tests read the
 * results back from disk. Small readers decode the bytes independently of the writer's code, and
 * the table of expected sounds drives the tests. Most look only at the first run's folder; the
 * second is there to compare bytes between runs. Two tests also hold the files against an
 * in-process render and the game's own clip loader.
 */
#include "tools/sfxgen/SoundEffects.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Audio.h"

namespace dino::sfxgen {
namespace {

namespace fs = std::filesystem;

// The name has no extension: the same string finds the effect, the clip and, with ".wav" added,
// the file.
struct ExpectedSound {
    const char* name;
    double seconds;
};

// The sounds the game's scenes name, with the lengths their design asks for.
constexpr std::array<ExpectedSound, 5> kSounds = {{
    {"pickUpCoin", 0.15},
    {"hit1", 0.25},
    {"hit2", 0.3},
    {"powerUp1", 0.6},
    {"death", 1.0},
}};

// A file that can't be opened gives an empty vector, not an error, so callers check the size
// before trusting the contents.
std::vector<unsigned char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t U32(const std::vector<unsigned char>& bytes, std::size_t at) {
    // Each byte is widened before its shift, so a high byte of 0x80 or more never lands in the
    // sign bit of an int. 44 AC 00 00 reads as 0xAC44, which is 44100. There is no bounds check:
    // four bytes must exist from `at`.
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

std::uint16_t U16(const std::vector<unsigned char>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::string Tag(const std::vector<unsigned char>& bytes, std::size_t at) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// Samples of a canonical 44-byte-header file; the header itself is checked by the tests.
std::vector<std::int16_t> Samples(const std::vector<unsigned char>& bytes) {
    std::vector<std::int16_t> samples;
    // Testing `at + 1` drops a lone last byte and yields no samples for a file that is too short,
    // instead of reading past the end.
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        samples.push_back(static_cast<std::int16_t>(U16(bytes, at)));
    }
    return samples;
}

// Largest magnitude in the half-open range [from, to), or 0 if it is empty. Widening to int first
// matters for -32768, whose magnitude doesn't fit in 16 bits.
int Peak(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    int peak = 0;
    for (std::size_t i = from; i < to; ++i) {
        peak = std::max(peak, std::abs(int{samples[i]}));
    }
    return peak;
}

// Runs the tool the way the build does, twice, each time into a fresh folder.
class SoundFiles : public testing::Test {
protected:
    static void SetUpTestSuite() {
        for (fs::path& folder : folders) {
            std::string pattern = (fs::temp_directory_path() / "dinogrove-sfxgen-XXXXXX").string();
            // mkdtemp fills in the X's in place, so `pattern` holds the real folder name only
            // after this call.
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            folder = pattern;
            // The "sounds" subfolder doesn't exist yet, so the tool has to make it. The quotes
            // keep a temp path with spaces in one argument.
            const std::string command =
                std::string("\"") + DINOGROVE_SFXGEN + "\" --out \"" + (folder / "sounds").string() + "\"";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
    }

    static void TearDownTestSuite() {
        for (const fs::path& folder : folders) {
            // With an error code, a failed clean-up doesn't throw and leaves the test results
            // alone.
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }

    static fs::path File(int run, const char* name) { return folders[run] / "sounds" / (std::string(name) + ".wav"); }

    // Static because googletest builds a new fixture object for each test, while the tool's output
    // is made once and shared by the whole suite.
    static std::array<fs::path, 2> folders;
};

std::array<fs::path, 2> SoundFiles::folders;

TEST_F(SoundFiles, HeadersDescribe16BitMonoAt44100AndMatchTheFileSize) {
    for (const ExpectedSound& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const std::vector<unsigned char> bytes = ReadBytes(File(0, sound.name));
        // Guards the fixed offsets below, which reach byte 43, and demands some sample data after
        // the header.
        ASSERT_GT(bytes.size(), 44u);
        EXPECT_EQ(Tag(bytes, 0), "RIFF");
        EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(Tag(bytes, 8), "WAVE");
        EXPECT_EQ(Tag(bytes, 12), "fmt ");
        EXPECT_EQ(U32(bytes, 16), 16u);
        EXPECT_EQ(U16(bytes, 20), 1u);         // integer PCM
        EXPECT_EQ(U16(bytes, 22), 1u);         // mono
        EXPECT_EQ(U32(bytes, 24), 44100u);     // frames per second
        EXPECT_EQ(U32(bytes, 28), 44100u * 2); // bytes per second
        EXPECT_EQ(U16(bytes, 32), 2u);         // bytes per frame
        EXPECT_EQ(U16(bytes, 34), 16u);        // bits per sample
        EXPECT_EQ(Tag(bytes, 36), "data");
        EXPECT_EQ(U32(bytes, 40), bytes.size() - 44);
    }
}

TEST_F(SoundFiles, LastAsLongAsTheirDesignSays) {
    for (const ExpectedSound& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const std::vector<unsigned char> bytes = ReadBytes(File(0, sound.name));
        ASSERT_GE(bytes.size(), 44u);
        // Two bytes per frame, so 0.15 s should be 6615 frames or 13230 bytes. The tolerance of 1
        // ms is about 44 frames.
        EXPECT_NEAR(static_cast<double>(bytes.size() - 44) / 2.0 / 44100.0, sound.seconds, 0.001);
    }
}

TEST_F(SoundFiles, PeakNearMinusThreeDecibelsWithoutClipping) {
    const int fullScale = 32767;
    // Comes to 16422, so a peak passes from 16423 to 32766. A peak at -3 dB is about 23197, well
    // inside that band.
    const int sixDecibelsDown = static_cast<int>(fullScale * 0.501187);
    for (const ExpectedSound& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const std::vector<std::int16_t> samples = Samples(ReadBytes(File(0, sound.name)));
        const int peak = Peak(samples, 0, samples.size());
        EXPECT_LT(peak, fullScale);
        EXPECT_GT(peak, sixDecibelsDown);
    }
}

// A sound that starts or stops away from zero clicks; one that is still loud in its last
// milliseconds was cut off rather than let go.
TEST_F(SoundFiles, StartAndEndInSilence) {
    for (const ExpectedSound& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const std::vector<std::int16_t> samples = Samples(ReadBytes(File(0, sound.name)));
        // 441 samples are 10 ms at 44100 Hz. Without this check the unsigned subtraction below
        // could wrap round, and front() and back() need a sample to exist.
        ASSERT_GT(samples.size(), 441u);
        EXPECT_LE(std::abs(int{samples.front()}), 16);
        EXPECT_LE(std::abs(int{samples.back()}), 16);
        const int peak = Peak(samples, 0, samples.size());
        // The limit follows each sound's own peak: one that peaks at 23197 must stay below 2319
        // here.
        EXPECT_LT(Peak(samples, samples.size() - 441, samples.size()), peak / 10) << "loud in its last 10 ms";
    }
}

TEST_F(SoundFiles, AreTheSameBytesEveryRun) {
    for (const ExpectedSound& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const std::vector<unsigned char> first = ReadBytes(File(0, sound.name));
        const std::vector<unsigned char> second = ReadBytes(File(1, sound.name));
        // Two missing files would both read as empty and compare equal.
        ASSERT_FALSE(first.empty());
        EXPECT_TRUE(first == second);
    }
}

// The generator keeps no state between sounds: rendering one again in this process gives the
// samples the tool wrote, whatever was rendered before it.
TEST_F(SoundFiles, RenderTheSameInAnyOrder) {
    // Walks the table backwards, so each sound follows a different neighbour than in table order.
    for (auto sound = kSounds.rbegin(); sound != kSounds.rend(); ++sound) {
        SCOPED_TRACE(sound->name);
        const SoundEffect* effect = FindSoundEffect(sound->name);
        ASSERT_NE(effect, nullptr);
        EXPECT_TRUE(Render(*effect) == Samples(ReadBytes(File(0, sound->name))));
    }
}

TEST_F(SoundFiles, LoadThroughTheGamesClipLibrary) {
    AudioClipLibrary clips(folders[0] / "sounds", true);
    for (const ExpectedSound& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const AudioClip* clip = clips.Find(sound.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_NEAR(clip->length(), sound.seconds, 0.001);
        ASSERT_TRUE(clip->hasSamples());
        EXPECT_EQ(clip->samples().sampleRate, 44100);
        EXPECT_EQ(clip->samples().channels, 1);
        // Exact equality: the loader must hand over the stored samples without scaling or
        // resampling them.
        EXPECT_TRUE(clip->samples().data == Samples(ReadBytes(File(0, sound.name))));
    }
}

TEST_F(SoundFiles, ToolWritesEverySoundTheGameNamesAndNoOther) {
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(folders[0] / "sounds")) {
        written.push_back(entry.path().filename().string());
    }
    std::vector<std::string> expected;
    for (const ExpectedSound& sound : kSounds) {
        expected.push_back(std::string(sound.name) + ".wav");
    }
    // Directory order is unspecified, so both lists are sorted. Comparing them whole catches a
    // missing file as well as an extra one.
    std::sort(written.begin(), written.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
}

} // namespace
} // namespace dino::sfxgen
