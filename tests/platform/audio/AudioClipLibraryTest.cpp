#include "platform/Audio.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "AudioTestSupport.h"

namespace dino::test {
namespace {

using Bytes = std::vector<unsigned char>;

void PutU16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>(value >> 8 & 0xff));
}

void PutU32(Bytes& out, std::uint32_t value) {
    PutU16(out, value & 0xffff);
    PutU16(out, value >> 16);
}

void PutChunk(Bytes& out, const char* id, const Bytes& body) {
    out.insert(out.end(), id, id + 4);
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 == 1) {
        out.push_back(0);
    }
}

struct WavContent {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    Bytes data;
    bool extensible = false;
    bool junkFirst = false;
};

Bytes FormatBody(const WavContent& wav) {
    Bytes body;
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(wav.channels * wav.bits / 8);
    PutU16(body, wav.extensible ? 0xfffe : wav.tag);
    PutU16(body, wav.channels);
    PutU32(body, wav.rate);
    PutU32(body, wav.rate * blockAlign);
    PutU16(body, blockAlign);
    PutU16(body, wav.bits);
    if (wav.extensible) {
        PutU16(body, 22);
        PutU16(body, wav.bits);
        PutU32(body, 0);
        PutU16(body, wav.tag);
        body.insert(body.end(), 14, 0); // the rest of the sub-format GUID
    }
    return body;
}

Bytes MakeWav(const WavContent& wav) {
    Bytes chunks;
    if (wav.junkFirst) {
        PutChunk(chunks, "LIST", Bytes{1, 2, 3}); // odd length: padded
    }
    PutChunk(chunks, "fmt ", FormatBody(wav));
    PutChunk(chunks, "data", wav.data);
    Bytes file = {'R', 'I', 'F', 'F'};
    PutU32(file, static_cast<std::uint32_t>(chunks.size() + 4));
    file.insert(file.end(), {'W', 'A', 'V', 'E'});
    file.insert(file.end(), chunks.begin(), chunks.end());
    return file;
}

Bytes Silence(std::size_t byteCount) {
    return Bytes(byteCount, 0);
}

class AudioClipLibraryTest : public ::testing::Test {
protected:
    AudioClipLibraryTest()
        : folder(std::filesystem::temp_directory_path() / fmt::format("dino-clips-{}-{}", ::getpid(), counter++)) {
        std::filesystem::create_directories(folder / "sfx");
    }
    ~AudioClipLibraryTest() override { std::filesystem::remove_all(folder); }

    void Write(const std::string& name, const Bytes& bytes) {
        std::ofstream out(folder / (name + ".wav"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static inline int counter = 0;
    std::filesystem::path folder;
};

TEST_F(AudioClipLibraryTest, ReadsTheLengthOfEachSampleFormat) {
    struct Case {
        const char* what;
        WavContent wav;
        float expectedLength;
    };
    const Case cases[] = {
        {"16-bit mono", {1, 1, 8000, 16, Silence(16000)}, 1.0f},
        {"8-bit stereo", {1, 2, 4000, 8, Silence(4000)}, 0.5f},
        {"24-bit mono", {1, 1, 1000, 24, Silence(3 * 250)}, 0.25f},
        {"32-bit int stereo", {1, 2, 1000, 32, Silence(8 * 2000)}, 2.0f},
        {"float mono", {3, 1, 2000, 32, Silence(4 * 1000)}, 0.5f},
        {"extensible float", {3, 1, 2000, 32, Silence(4 * 500), true}, 0.25f},
        {"a chunk before fmt", {1, 1, 8000, 16, Silence(8000), false, true}, 0.5f},
        {"a trailing partial frame", {1, 2, 1000, 16, Silence(4 * 1000 + 3)}, 1.0f},
        {"no samples at all", {1, 1, 8000, 16, {}}, 0.0f},
    };
    AudioClipLibrary clips(folder);
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = fmt::format("sfx/clip{}", index++);
        Write(name, MakeWav(c.wav));
        const AudioClip* clip = clips.Find(name);
        ASSERT_NE(clip, nullptr) << c.what;
        EXPECT_FLOAT_EQ(clip->length(), c.expectedLength) << c.what;
        EXPECT_FALSE(clip->hasSamples()) << c.what << ": only the length is kept by default";
        EXPECT_EQ(clips.Find(name), clip) << c.what << ": read once, then cached";
    }
}

TEST_F(AudioClipLibraryTest, KeepsSamplesAsSixteenBitWhenAsked) {
    struct Case {
        const char* what;
        WavContent wav;
        std::vector<std::int16_t> expected;
    };
    const float half = 0.5f;
    const float beyond = -3.0f;
    Bytes floats(8);
    std::memcpy(floats.data(), &half, 4);
    std::memcpy(floats.data() + 4, &beyond, 4);
    const Case cases[] = {
        {"8-bit is unsigned around 128", {1, 1, 100, 8, Bytes{128, 255, 0, 0}}, {0, 127 * 256, -32768, -32768}},
        {"16-bit as is", {1, 2, 100, 16, Bytes{0x34, 0x12, 0xff, 0xff}}, {0x1234, -1}},
        {"24-bit keeps its top bytes", {1, 1, 100, 24, Bytes{0x99, 0x34, 0x12, 0x00, 0x00, 0x80}}, {0x1234, -32768}},
        {"float is clamped to -1..1", {3, 1, 100, 32, floats}, {16384, -32767}},
    };
    AudioClipLibrary clips(folder, true);
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = fmt::format("kept{}", index++);
        Write(name, MakeWav(c.wav));
        const AudioClip* clip = clips.Find(name);
        ASSERT_NE(clip, nullptr) << c.what;
        EXPECT_EQ(clip->samples().data, c.expected) << c.what;
        EXPECT_EQ(clip->samples().channels, c.wav.channels) << c.what;
        EXPECT_EQ(clip->samples().sampleRate, static_cast<std::int32_t>(c.wav.rate)) << c.what;
    }
}

TEST_F(AudioClipLibraryTest, RefusesBrokenFilesOnceWithTheFileAndTheProblem) {
    Bytes truncated = MakeWav({1, 1, 8000, 16, Silence(1000)});
    truncated.resize(truncated.size() - 10);
    Bytes notRiff = MakeWav({});
    notRiff[0] = 'X';
    Bytes noData = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    PutChunk(noData, "fmt ", FormatBody({}));
    struct Case {
        const char* what;
        Bytes bytes;
        const char* expectedProblem;
    };
    const Case cases[] = {
        {"truncated", truncated, "runs past the end"},
        {"not RIFF", notRiff, "not a RIFF/WAVE file"},
        {"no data chunk", noData, "no data chunk"},
        {"too short", Bytes{'R', 'I'}, "too short"},
        {"compressed", MakeWav({2, 1, 8000, 4, Silence(10)}), "unsupported sample format"},
        {"no channels", MakeWav({1, 0, 8000, 16, Silence(10)}), "0 channels"},
        {"absurd rate", MakeWav({1, 1, 10000000, 16, Silence(10)}), "sample rate"},
    };
    LogCapture log;
    AudioClipLibrary clips(folder);
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = fmt::format("broken{}", index++);
        Write(name, c.bytes);
        EXPECT_EQ(clips.Find(name), nullptr) << c.what;
        EXPECT_EQ(clips.Find(name), nullptr) << c.what;
        const std::string text = log.Text();
        EXPECT_NE(text.find(name + ".wav"), std::string::npos) << c.what << "\n" << text;
        EXPECT_NE(text.find(c.expectedProblem), std::string::npos) << c.what << "\n" << text;
    }
    EXPECT_EQ(clips.Find("missing"), nullptr);
    const std::string text = log.Text();
    int lines = 0;
    for (const char ch : text) {
        lines += ch == '\n';
    }
    EXPECT_EQ(lines, index + 1) << "one line per unreadable name, however often it is asked for\n" << text;
}

TEST_F(AudioClipLibraryTest, AddedClipsTakeTheirNamesOnce) {
    LogCapture log;
    AudioClipLibrary clips; // no folder: every clip comes from code
    EXPECT_EQ(clips.Find("beep"), nullptr);
    const AudioClip* beep = clips.Add(AudioClip("beep", 0.2f));
    ASSERT_NE(beep, nullptr) << "a name asked for before it existed can still be added";
    EXPECT_EQ(clips.Find("beep"), beep);
    EXPECT_EQ(clips.Add(AudioClip("beep", 3.0f)), nullptr) << "a taken name is refused";
    EXPECT_FLOAT_EQ(clips.Find("beep")->length(), 0.2f);
    EXPECT_EQ(clips.Add(AudioClip("bad name", 1.0f)), nullptr);
    EXPECT_EQ(clips.clipCount(), 1);
    EXPECT_EQ(AudioClip("negative", -2.0f).length(), 0.0f);
}

TEST(ClipNames, AreRelativePathsOfPlainSegments) {
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"pickup", true},         {"sfx/pickup-coin_2", true},
        {"music/track.v2", true}, {"", false},
        {"/abs", false},          {"trailing/", false},
        {"a//b", false},          {"..", false},
        {"a/../b", false},        {"./a", false},
        {"with space", false},    {"back\\slash", false},
        {"colon:name", false},    {"ünïcode", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidClipName(c.name), c.valid) << c.name;
    }
    EXPECT_TRUE(IsValidClipName(std::string(200, 'a')));
    EXPECT_FALSE(IsValidClipName(std::string(201, 'a')));
}

} // namespace
} // namespace dino::test
