#pragma once
// The two data files of a terrain: its heights (binary) and its painted trees (JSON). The map
// generator writes them and the terrain reads them with the same code, so the game reads exactly
// what the generator wrote. Reading validates everything and reports the first fault as one message
// naming the file; it never throws and never hands back half-read data. Any thread.
//
// Heights file, all little-endian:
//   offset 0   4 bytes  magic "DGHT"
//   offset 4   uint32   format version (1)
//   offset 8   uint32   resolution N, samples per side (2..4097)
//   offset 12  N*N uint16 heights as fractions 0..65535 of the terrain's vertical size, row by row;
//              row r lies at z = r / (N - 1) of the terrain's depth, column c at x = c / (N - 1) of its width.
//
// Trees file: a JSON object with "version" (1), "seed" (the generator seed, for the record),
// "terrainSize" ([x, y, z] world units the positions are fractions of), "prototypes" (the
// prototype names, in index order) and "instances", one object per tree with "position" (fractions
// 0..1 of terrainSize), "prototype" (an index into "prototypes"), "widthScale", "heightScale",
// "rotation" (degrees 0..360 about +y) and "color" (rgba 0..1).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/Terrain.h"

namespace dino {

inline constexpr std::uint32_t kHeightsFileVersion = 1;
inline constexpr std::int32_t kHeightsMinResolution = 2;
inline constexpr std::int32_t kHeightsMaxResolution = 4097;
inline constexpr std::int32_t kTreesFileVersion = 1;

/// A square grid of 16-bit heights, as the heights file stores it.
struct HeightGrid {
    std::int32_t resolution = 0;        ///< samples per side
    std::vector<std::uint16_t> samples; ///< resolution², row (z) by row

    /// Sample (column x, row z) as a fraction 0..1; both indices must lie inside the grid.
    float Fraction(std::int32_t column, std::int32_t row) const;
    /// Every sample as a fraction 0..1, in file order (what Terrain::SetHeights takes).
    std::vector<float> Fractions() const;
};

struct HeightsFileResult {
    HeightGrid grid;
    std::string error; ///< "<file>: <fault>"; empty on success

    bool ok() const { return error.empty(); }
};

/// Everything a trees file holds. Instances use Terrain.h's form (rotation in radians); the file
/// stores degrees. lightmapColor is not stored: it is always white after reading.
struct TreesFileData {
    std::uint32_t seed = 0;
    Vector3 terrainSize;
    std::vector<std::string> prototypes; ///< the intended prototype for each index, by name
    std::vector<TreeInstance> instances;
};

struct TreesFileResult {
    TreesFileData trees;
    std::string error; ///< "<file>: <json path>: <fault>"; empty on success

    bool ok() const { return error.empty(); }
};

/// The heights file's bytes for `grid`, whose samples must number resolution².
std::vector<std::byte> EncodeHeights(const HeightGrid& grid);
/// Decodes and validates heights file bytes; `fileName` only names the source in the message.
HeightsFileResult DecodeHeights(std::span<const std::byte> bytes, std::string_view fileName);
/// Reads and validates a heights file.
HeightsFileResult ReadHeightsFile(const std::string& path);
/// Writes a heights file through a temporary beside it, so a failed write never leaves half a file.
/// Returns "<file>: <fault>", or an empty string on success.
std::string WriteHeightsFile(const std::string& path, const HeightGrid& grid);

/// The trees file's text: one tree per line, positions with 6 decimals, the look with 3.
std::string FormatTrees(const TreesFileData& trees);
/// Parses and validates trees file text; `fileName` only names the source in the message.
TreesFileResult ParseTrees(std::string_view text, std::string_view fileName);
/// Reads and validates a trees file.
TreesFileResult ReadTreesFile(const std::string& path);
/// Writes a trees file like WriteHeightsFile.
std::string WriteTreesFile(const std::string& path, const TreesFileData& trees);

} // namespace dino
