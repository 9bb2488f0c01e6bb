/*
 * Reads a RIFF/WAVE file and turns its samples into interleaved 16-bit values. WalkChunks finds
 * the fmt and data chunks and has ParseFormat check the format, then ReadWavFile works out the
 * frame count and, if asked, loads and converts the data. The later steps divide by sizes from the
 * format and rely on ParseFormat having refused bad ones. Results are built in local variables and
 * handed over at the end, so a failure leaves the caller's objects untouched.
 */
#include "platform/internal/audio/WavFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace dino {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xfffe;
constexpr std::int32_t kMaxChannels = 8;
constexpr std::int32_t kMaxSampleRate = 384000;
// About 45 minutes of stereo at 48 kHz: far beyond any sound of the game, small enough to be read.
constexpr std::int64_t kMaxSampleValues = std::int64_t{1} << 28;

// Builds the value byte by byte, so neither the host's byte order nor alignment matters: the bytes
// 44 AC 00 00 (hex) give 44100.
std::uint32_t ReadU32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

std::uint16_t ReadU16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

struct Format {
    std::uint16_t tag = 0;
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;
    std::int32_t blockAlign = 0;
    std::int32_t bits = 0;
};

// Reads the fields at their fixed offsets and then checks them together. size is the chunk's
// stated size, which may be larger than the 40 bytes the caller holds, so nothing past those may
// be read here.
std::string ParseFormat(const unsigned char* body, std::uint32_t size, Format& out) {
    if (size < 16) {
        return "fmt chunk is shorter than 16 bytes";
    }
    out.tag = ReadU16(body);
    out.channels = ReadU16(body + 2);
    // Capped so that a huge rate does not turn negative in the cast; the range check below then
    // refuses it.
    out.sampleRate = static_cast<std::int32_t>(std::min<std::uint32_t>(ReadU32(body + 4), 0x7fffffff));
    out.blockAlign = ReadU16(body + 12);
    out.bits = ReadU16(body + 14);
    if (out.tag == kFormatExtensible) {
        if (size < 40) {
            return "extensible fmt chunk is shorter than 40 bytes";
        }
        out.tag = ReadU16(body + 24); // the sub-format GUID starts with the plain format tag
    }
    const bool intPcm = out.tag == kFormatPcm && (out.bits == 8 || out.bits == 16 || out.bits == 24 || out.bits == 32);
    const bool floatPcm = out.tag == kFormatFloat && out.bits == 32;
    if (!intPcm && !floatPcm) {
        return fmt::format("unsupported sample format {} with {} bits (PCM 8/16/24/32-bit or 32-bit float)", out.tag,
                           out.bits);
    }
    if (out.channels < 1 || out.channels > kMaxChannels) {
        return fmt::format("{} channels (1 to {} are supported)", out.channels, kMaxChannels);
    }
    if (out.sampleRate < 1 || out.sampleRate > kMaxSampleRate) {
        return fmt::format("sample rate {} (1 to {} are supported)", out.sampleRate, kMaxSampleRate);
    }
    // Convert and ReadWavFile rely on tightly packed samples: 24-bit stereo must give 2 * 24 / 8 =
    // 6 bytes. With at least one channel and 8 bits, this also keeps the block size from being
    // zero.
    if (out.blockAlign != out.channels * out.bits / 8) {
        return fmt::format("block size {} does not match {} channels of {} bits", out.blockAlign, out.channels,
                           out.bits);
    }
    return {};
}

std::int16_t ToInt16(const unsigned char* value, const Format& format) {
    switch (format.bits) {
    case 8:
        // 8-bit samples are unsigned with silence at 128, so 128 becomes 0, 0 becomes -32768 and
        // 255 becomes 32512.
        return static_cast<std::int16_t>((value[0] - 128) * 256);
    case 16:
        return static_cast<std::int16_t>(ReadU16(value));
    case 24:
        // Keeps the upper two of three bytes, which hold the sign: 0x123456 becomes 0x1234.
        return static_cast<std::int16_t>(ReadU16(value + 1));
    default:
        break;
    }
    // 32 bits can mean integer or float, so the tag decides; integers again keep their upper two
    // bytes.
    if (format.tag == kFormatPcm) {
        return static_cast<std::int16_t>(ReadU16(value + 2));
    }
    const std::uint32_t bits = ReadU32(value);
    float sample;
    std::memcpy(&sample, &bits, sizeof(sample));
    // NaN would pass through clamp and has no defined result in lround, so it becomes silence, as
    // infinities do.
    if (!std::isfinite(sample)) {
        return 0;
    }
    // Scaling by 32767 keeps both ends in range: 1.0 gives 32767, -1.0 gives -32767, and louder
    // samples are clipped.
    return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

void Convert(const std::vector<unsigned char>& bytes, const Format& format, std::vector<std::int16_t>& out) {
    const std::size_t width = static_cast<std::size_t>(format.bits / 8);
    // The caller passes whole frames, so the division leaves no rest.
    const std::size_t count = bytes.size() / width;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = ToInt16(bytes.data() + i * width, format);
    }
}

// The chunks of a RIFF file that matter here, found by walking the chunk headers.
struct Layout {
    bool hasFormat = false;
    Format format;
    bool hasData = false;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataSize = 0;
};

std::string WalkChunks(std::ifstream& in, std::uint64_t fileSize, Layout& layout) {
    // The first chunk header follows the 12 bytes of the RIFF header.
    std::uint64_t position = 12;
    // Stops as soon as both chunks are found, in either order, so whatever follows them is not
    // checked.
    while (position + 8 <= fileSize && !(layout.hasFormat && layout.hasData)) {
        std::array<unsigned char, 8> header{};
        in.seekg(static_cast<std::streamoff>(position));
        if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
            return "cannot be read";
        }
        const std::string id(reinterpret_cast<const char*>(header.data()), 4);
        const std::uint64_t size = ReadU32(header.data() + 4);
        const std::uint64_t body = position + 8;
        // Tested before the body is used. The sum is made in 64 bits, so a chunk size near 4 GiB
        // cannot wrap around and pass.
        if (body + size > fileSize) {
            return fmt::format("chunk '{}' runs past the end of the file (truncated?)", id);
        }
        if (id == "fmt ") {
            std::array<unsigned char, 40> bytes{};
            // Longer fmt chunks are read only as far as the extensible form needs; the full size
            // still goes to ParseFormat for its length checks.
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes.size()));
            if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(wanted))) {
                return "cannot be read";
            }
            if (std::string problem = ParseFormat(bytes.data(), static_cast<std::uint32_t>(size), layout.format);
                !problem.empty()) {
                return problem;
            }
            layout.hasFormat = true;
        } else if (id == "data") {
            layout.hasData = true;
            layout.dataOffset = body;
            layout.dataSize = size;
        }
        // A body at 44 with 5 bytes puts the next header at 50, not 49.
        position = body + size + (size & 1); // chunks are padded to an even length
    }
    if (!layout.hasFormat) {
        return "has no fmt chunk";
    }
    if (!layout.hasData) {
        return "has no data chunk";
    }
    return {};
}

} // namespace

std::string ReadWavFile(const std::filesystem::path& path, bool wantSamples, WavInfo& info, AudioSamples& samples) {
    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
    if (error) {
        return fmt::format("cannot be read ({})", error.message());
    }
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 12> riff{};
    if (!in || !in.read(reinterpret_cast<char*>(riff.data()), riff.size())) {
        return "is too short for a WAV file";
    }
    if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        return "is not a RIFF/WAVE file";
    }
    Layout layout;
    if (std::string problem = WalkChunks(in, fileSize, layout); !problem.empty()) {
        return problem;
    }
    const Format& format = layout.format;
    const std::int64_t frames =
        static_cast<std::int64_t>(layout.dataSize / static_cast<std::uint64_t>(format.blockAlign));
    AudioSamples read;
    if (wantSamples) {
        // The limit counts single values over all channels and is tested before the buffer is
        // allocated.
        if (frames * format.channels > kMaxSampleValues) {
            return fmt::format("holds {} frames, too long to be loaded", frames);
        }
        std::vector<unsigned char> bytes(static_cast<std::size_t>(frames * format.blockAlign));
        in.clear();
        // The walk may have left the stream behind another chunk, so it goes back to the start of
        // the data.
        in.seekg(static_cast<std::streamoff>(layout.dataOffset));
        if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            return "sample data cannot be read";
        }
        Convert(bytes, format, read.data);
        read.sampleRate = format.sampleRate;
        read.channels = format.channels;
    }
    info = WavInfo{format.sampleRate, format.channels, frames};
    // Without wantSamples, read is still empty here, so success also clears what samples held
    // before.
    samples = std::move(read);
    return {};
}

} // namespace dino
