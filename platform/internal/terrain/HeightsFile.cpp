/*
 * Converts a square grid of 16-bit heights to and from a binary file: a 12-byte header of magic,
 * version and resolution, then the samples row by row, all numbers lowest byte first. Reading runs
 * from ReadHeightsFile through DecodeHeights to CheckHeader, which compares the file's length with
 * its resolution; the sample loop relies on that and checks nothing itself. Writing encodes the
 * whole grid in memory before the file is touched. Encoder and decoder have to change together,
 * along with the version.
 */
#include "platform/TerrainFiles.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "platform/internal/terrain/FileBytes.h"

namespace dino {
namespace {

constexpr std::array<char, 4> kMagic = {'D', 'G', 'H', 'T'};
constexpr std::size_t kHeaderBytes = 12;

// Shifting byte by byte gives the same result on any machine: 01 02 00 00 reads as 1 + 2 * 256 =
// 513. There is no bounds check, so the caller has to know that four bytes follow offset.
std::uint32_t ReadU32(std::span<const std::byte> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8u * i);
    }
    return value;
}

void AppendU32(std::vector<std::byte>& out, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::byte>((value >> (8u * i)) & 0xffu));
    }
}

// A resolution of 3 needs 12 + 3 * 3 * 2 = 30 bytes. The 64-bit parameter keeps the square of a
// 32-bit resolution from wrapping.
std::size_t ExpectedBytes(std::uint64_t resolution) {
    return kHeaderBytes + static_cast<std::size_t>(resolution * resolution * 2u);
}

// The fault of the header, or an empty string when the samples can be read.
std::string CheckHeader(std::span<const std::byte> bytes) {
    if (bytes.empty()) {
        return "is empty";
    }
    // The length is tested first because memcmp reads four bytes.
    if (bytes.size() < kMagic.size() || std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0) {
        return "is not a terrain heights file (it does not start with \"DGHT\")";
    }
    if (bytes.size() < kHeaderBytes) {
        return "is truncated: the header needs " + std::to_string(kHeaderBytes) + " bytes, the file has " +
               std::to_string(bytes.size());
    }
    // The version comes before the other fields, since they can only be relied on in the known
    // layout.
    const std::uint32_t version = ReadU32(bytes, 4);
    if (version != kHeightsFileVersion) {
        return "has format version " + std::to_string(version) + ", this build reads version " +
               std::to_string(kHeightsFileVersion);
    }
    const std::uint32_t resolution = ReadU32(bytes, 8);
    // This limit also bounds the size computed below and lets DecodeHeights convert the resolution
    // to a signed number.
    if (resolution < static_cast<std::uint32_t>(kHeightsMinResolution) ||
        resolution > static_cast<std::uint32_t>(kHeightsMaxResolution)) {
        return "has resolution " + std::to_string(resolution) + ", expected " + std::to_string(kHeightsMinResolution) +
               " to " + std::to_string(kHeightsMaxResolution);
    }
    const std::size_t expected = ExpectedBytes(resolution);
    const std::string grid = std::to_string(resolution) + "x" + std::to_string(resolution);
    // The length has to match exactly. At resolution 3, a file of 28 bytes is truncated and one of
    // 31 has 1 unexpected byte.
    if (bytes.size() < expected) {
        return "is truncated: a " + grid + " grid needs " + std::to_string(expected) + " bytes, the file has " +
               std::to_string(bytes.size());
    }
    if (bytes.size() > expected) {
        return "has " + std::to_string(bytes.size() - expected) + " unexpected bytes after the " + grid + " grid";
    }
    return {};
}

} // namespace

float HeightGrid::Fraction(std::int32_t column, std::int32_t row) const {
    assert(column >= 0 && column < resolution && row >= 0 && row < resolution);
    // Where asserts are compiled out, an index outside the grid reads the nearest edge sample.
    column = std::clamp(column, 0, resolution - 1);
    row = std::clamp(row, 0, resolution - 1);
    // Samples lie row after row: at resolution 3, column 1 of row 2 is sample 2 * 3 + 1 = 7.
    const std::size_t index =
        static_cast<std::size_t>(row) * static_cast<std::size_t>(resolution) + static_cast<std::size_t>(column);
    return static_cast<float>(samples[index]) / 65535.0f;
}

// Uses the same scale as Fraction, 0 to 0.0 and 65535 to 1.0, and keeps the row order, which is
// the form Terrain::SetHeights takes.
std::vector<float> HeightGrid::Fractions() const {
    std::vector<float> fractions;
    fractions.reserve(samples.size());
    for (const std::uint16_t sample : samples) {
        fractions.push_back(static_cast<float>(sample) / 65535.0f);
    }
    return fractions;
}

std::vector<std::byte> EncodeHeights(const HeightGrid& grid) {
    assert(grid.resolution >= 0 && grid.samples.size() == static_cast<std::size_t>(grid.resolution) *
                                                              static_cast<std::size_t>(grid.resolution));
    std::vector<std::byte> out;
    out.reserve(kHeaderBytes + grid.samples.size() * 2u);
    for (const char c : kMagic) {
        out.push_back(static_cast<std::byte>(c));
    }
    AppendU32(out, kHeightsFileVersion);
    AppendU32(out, static_cast<std::uint32_t>(grid.resolution));
    for (const std::uint16_t sample : grid.samples) {
        // Low byte first, so 0x1234 is stored as 34 12; DecodeHeights puts the pair together in
        // the same order.
        out.push_back(static_cast<std::byte>(sample & 0xffu));
        out.push_back(static_cast<std::byte>(sample >> 8u));
    }
    return out;
}

// On a fault only the error is set, prefixed with fileName, and the grid stays as it was
// constructed.
HeightsFileResult DecodeHeights(std::span<const std::byte> bytes, std::string_view fileName) {
    HeightsFileResult result;
    if (std::string fault = CheckHeader(bytes); !fault.empty()) {
        result.error = std::string(fileName) + ": " + fault;
        return result;
    }
    const auto resolution = static_cast<std::int32_t>(ReadU32(bytes, 8));
    const std::size_t count = static_cast<std::size_t>(resolution) * static_cast<std::size_t>(resolution);
    result.grid.resolution = resolution;
    result.grid.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Two bytes per sample after the header: sample 5 starts at byte 12 + 10 = 22.
        const std::size_t offset = kHeaderBytes + 2 * i;
        result.grid.samples[i] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(bytes[offset]) |
                                                            (static_cast<std::uint32_t>(bytes[offset + 1]) << 8u));
    }
    return result;
}

HeightsFileResult ReadHeightsFile(const std::string& path) {
    // The largest permitted grid sets the size limit, so a bigger file is refused before it is
    // loaded. Faults found here get the same path prefix that DecodeHeights adds to its own.
    const detail::FileBytes file = detail::ReadFileBytes(path, ExpectedBytes(kHeightsMaxResolution));
    if (!file.error.empty()) {
        HeightsFileResult result;
        result.error = path + ": " + file.error;
        return result;
    }
    return DecodeHeights(file.bytes, path);
}

std::string WriteHeightsFile(const std::string& path, const HeightGrid& grid) {
    return detail::WriteFileBytes(path, EncodeHeights(grid));
}

} // namespace dino
