/*
 * Checks how sound files on disk become clips, from an OGG made afresh for each test to files that
 * are broken in one way or another. The fixture owns a folder named after the process; the clip
 * library, the Vorbis stream and the asset check read from it, and the fixture's destructor
 * removes it. The good file lasts two seconds at 44100 Hz, which is 88200 frames, and the lengths
 * and frame counts expected in the tests rest on that.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "AudioTestSupport.h"
#include "platform/Audio.h"
#include "platform/internal/audio/VorbisStream.h"

namespace dino::test {
namespace {

using Bytes = std::vector<char>;

// Goes through stream-buffer iterators, which skip no whitespace as >> would. A file that cannot
// be opened gives an empty vector, not an error.
Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The folders come first because an ofstream creates a file but no directories. The temporary
// stream closes at the end of its statement, so the next reader finds the whole file.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// A 44-byte-header PCM WAV of 16-bit mono with `frames` silent frames.
Bytes MonoWav(std::uint32_t sampleRate, std::uint32_t frames) {
    Bytes out;
    // Low byte first, as RIFF wants on any host: 44100 is 0xAC44 and goes out as 44 AC 00 00.
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>(v >> (8 * i) & 0xff));
        }
    };
    const auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8 & 0xff));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // Counts what follows this field: the 44-byte header less its first 8, plus two bytes a frame.
    // 100 frames give 236 in a file of 244 bytes.
    u32(36 + frames * 2);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    // Format 1 is PCM; the 1 after it is the channel count.
    u16(1);
    u16(1);
    u32(sampleRate);
    u32(sampleRate * 2);
    u16(2);
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(frames * 2);
    out.resize(out.size() + frames * 2, 0);
    return out;
}

class StreamedClipTest : public ::testing::Test {
protected:
    StreamedClipTest() : folder(std::filesystem::temp_directory_path() / fmt::format("dino-ogg-{}", ::getpid())) {
        std::filesystem::create_directories(folder / "sounds" / "music");
        // Two seconds of a stereo chord, made by the sound tool the tests rely on.
        good = folder / "sounds" / "music" / "good.ogg";
        const std::string command =
            fmt::format("sox -n -r 44100 -c 2 '{}' synth 2 sine 440 sine 660 2>/dev/null", good.string());
        // An EXPECT, because the ASSERT macros return from the function and a constructor does not
        // allow that.
        EXPECT_EQ(std::system(command.c_str()), 0) << "sox makes the test's OGG file";
    }
    ~StreamedClipTest() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::filesystem::path good;
};

TEST_F(StreamedClipTest, AnOggFileBecomesAStreamedClipWithItsLengthAndNoSamples) {
    AudioClipLibrary clips(folder / "sounds", true);
    const AudioClip* clip = clips.Find("music/good");
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->streamed());
    EXPECT_FALSE(clip->hasSamples());
    EXPECT_NEAR(clip->length(), 2.0f, 1e-3f);
    EXPECT_EQ(clip->streamFile(), good);
}

TEST_F(StreamedClipTest, TheStreamDecodesEveryFrameAndSeeks) {
    VorbisStream stream;
    ASSERT_EQ(stream.Open(good), "");
    EXPECT_EQ(stream.info().channels, 2);
    EXPECT_EQ(stream.info().frames, 88200);
    // Read counts in frames, and a stereo frame is two samples, so 4096 frames need room for 8192.
    std::vector<std::int16_t> chunk(2 * 4096);
    std::int64_t frames = 0;
    int loudest = 0;
    for (int got; (got = stream.Read(chunk.data(), 4096)) > 0;) {
        frames += got;
        for (int i = 0; i < 2 * got; ++i) {
            // Widened to int before abs, since -32768 has no positive counterpart in 16 bits.
            loudest = std::max(loudest, std::abs(int{chunk[static_cast<std::size_t>(i)]}));
        }
    }
    EXPECT_EQ(frames, 88200);
    EXPECT_GT(loudest, 10000) << "the decoded sound is the chord, not silence";
    ASSERT_TRUE(stream.Seek(1.5));
    frames = 0;
    for (int got; (got = stream.Read(chunk.data(), 4096)) > 0;) {
        frames += got;
    }
    // Seeking to 1.5 s of 2 s leaves half a second, 22050 frames.
    EXPECT_EQ(frames, 88200 / 4);
}

TEST_F(StreamedClipTest, BrokenSoundFilesAreRefusedOnceAndReportedByTheAssetCheck) {
    const Bytes whole = ReadBytes(good);
    // Keeps the cut and the 64 altered bytes well inside the file.
    ASSERT_GT(whole.size(), 4000u);
    Bytes truncated(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    Bytes corrupt = whole;
    for (std::size_t i = whole.size() / 2; i < whole.size() / 2 + 64; ++i) {
        // XOR with a non-zero value changes each of the 64 bytes, while the file keeps its size
        // and its start.
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    }
    Bytes notOgg(whole.size(), 'z');
    struct Case {
        const char* name;
        const char* file;
        Bytes bytes;
        const char* problem;
        bool silentClip = false; // kept as a clip of length 0 that sounds like nothing
    };
    const std::vector<Case> cases = {
        {"music/truncated", "music/truncated.ogg", truncated, "cut short"},
        {"music/corrupt", "music/corrupt.ogg", corrupt, "damaged data"},
        {"music/notogg", "music/notogg.ogg", notOgg, "not an OGG file"},
        {"music/empty", "music/empty.ogg", Bytes{}, "not an OGG file"},
        {"sfx/silent", "sfx/silent.wav", MonoWav(44100, 0), "holds no samples", true},
        {"sfx/norate", "sfx/norate.wav", MonoWav(0, 100), "sample rate 0"},
    };
    for (const Case& c : cases) {
        WriteBytes(folder / "sounds" / c.file, c.bytes);
    }
    // Must exist before the library does, so that every line the library logs lands in the
    // captured file.
    LogCapture log;
    AudioClipLibrary clips(folder / "sounds", true);
    for (const Case& c : cases) {
        const AudioClip* clip = clips.Find(c.name);
        EXPECT_EQ(clip != nullptr, c.silentClip) << c.name;
        EXPECT_EQ(clips.Find(c.name), clip) << c.name;
        if (clip != nullptr) {
            EXPECT_EQ(clip->length(), 0.0f);
            EXPECT_FALSE(clip->hasSamples());
        }
        const std::string text = log.Text();
        EXPECT_NE(text.find(c.file), std::string::npos) << c.name << "\n" << text;
        EXPECT_NE(text.find(c.problem), std::string::npos) << c.name << "\n" << text;
    }
    const std::string text = log.Text();
    // Each name was looked up twice, yet six cases may leave only six lines: the second lookup has
    // to stay quiet.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(cases.size())) << text;

    const std::vector<std::string> problems = CheckSoundFiles(folder / "sounds");
    // The good OGG lies in the same tree, so equal counts also mean that it is not reported.
    ASSERT_EQ(problems.size(), cases.size());
    for (const Case& c : cases) {
        const std::string named = std::string("sounds/") + c.file + ": ";
        EXPECT_EQ(std::count_if(problems.begin(), problems.end(),
                                [&](const std::string& p) { return p.rfind(named, 0) == 0; }),
                  1)
            << c.file;
    }
}

} // namespace
} // namespace dino::test
