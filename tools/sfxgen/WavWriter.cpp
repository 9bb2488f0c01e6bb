/*
 * Turns 16-bit mono samples into the bytes of a WAV file in memory, and separately puts finished
 * bytes on disk. EncodeWav appends the header fields in file order through the small Put helpers
 * and then the samples, so every size must be known before the first byte. WriteFile knows nothing
 * of the format and hands back a failed open or write as text.
 */
#include "tools/sfxgen/WavWriter.h"

#include <fstream>

namespace dino::sfxgen {
namespace {

constexpr std::uint32_t kFormatChunkSize = 16;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;

// Byte by byte, so the file is little-endian whatever the machine is.
void PutU32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

void PutU16(std::vector<unsigned char>& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void PutTag(std::vector<unsigned char>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(tag[i]));
    }
}

} // namespace

std::vector<unsigned char> EncodeWav(const std::vector<std::int16_t>& samples, std::int32_t sampleRate) {
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * kBlockAlign);
    std::vector<unsigned char> out;
    out.reserve(44 + dataSize);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field. 100 samples make 200 data bytes, so
    // this is 4 + 24 + 208 = 236 in a file of 244.
    PutU32(out, 4 + (8 + kFormatChunkSize) + (8 + dataSize));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, kFormatChunkSize);
    PutU16(out, kFormatPcm);
    PutU16(out, kChannels);
    PutU32(out, static_cast<std::uint32_t>(sampleRate));
    PutU32(out, static_cast<std::uint32_t>(sampleRate) * kBlockAlign);
    PutU16(out, kBlockAlign);
    PutU16(out, kBitsPerSample);
    PutTag(out, "data");
    PutU32(out, dataSize);
    for (const std::int16_t sample : samples) {
        // The cast keeps the two's complement bits: -2 becomes 0xFFFE and is stored as FE FF.
        PutU16(out, static_cast<std::uint16_t>(sample));
    }
    return out;
}

std::string WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return path.string() + ": cannot be opened for writing";
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out errors on buffered bytes, which the destructor would swallow.
    if (!out.flush()) {
        return path.string() + ": cannot be written";
    }
    return {};
}

} // namespace dino::sfxgen
