#pragma once
// The baked navigation mesh file. The level tool writes it, the game reads it with the same code.
// Reading validates everything before anything is used and reports the first fault as one message
// naming the file; it never throws and never hands back half-read data. Any thread.
//
// Layout, all little-endian:
//   offset 0   4 bytes  magic "DGNM"
//   offset 4   uint32   format version (1)
//   offset 8   uint64   payload length in bytes
//   offset 16  uint32   CRC-32 (IEEE) of the payload
//   offset 20  payload:
//              the bake settings (agentRadius, agentHeight, agentMaxClimb, agentMaxSlope, cellSize,
//              cellHeight as float32; tileSize, minRegionSize, mergeRegionSize as int32;
//              maxEdgeLength, maxEdgeError, detailSampleDistance, detailMaxError as float32),
//              origin (3 × float32), tileWorldSize (float32), maxTiles, maxPolysPerTile (int32),
//              tile count (uint32), then per tile: column, row (int32), byte count (uint32) and the
//              path-finding library's tile blob (its own native layout, checked field by field).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internal/navigation/NavMeshData.h"

namespace dino {

inline constexpr std::uint32_t kNavMeshFileVersion = 1;

struct NavMeshFileResult {
    NavMeshData navMesh;
    std::string error; ///< "<file>: <fault>"; empty on success

    bool ok() const { return error.empty(); }
};

/// CRC-32 (IEEE 802.3, as zlib computes it) of `bytes`.
std::uint32_t Crc32(std::span<const std::byte> bytes);

/// The file's bytes for `navMesh`. Equal meshes give equal bytes.
std::vector<std::byte> EncodeNavMesh(const NavMeshData& navMesh);
/// Decodes and validates file bytes; `fileName` only names the source in the message.
NavMeshFileResult DecodeNavMesh(std::span<const std::byte> bytes, std::string_view fileName);
/// Reads and validates a navigation mesh file.
NavMeshFileResult ReadNavMeshFile(const std::string& path);
/// Writes the file through a temporary beside it, so a failed write never leaves half a file.
/// Returns "<file>: <fault>", or an empty string on success.
std::string WriteNavMeshFile(const std::string& path, const NavMeshData& navMesh);

/// Checks one tile blob as the path-finding library would read it: header, sizes and every index,
/// so that a damaged tile is refused instead of read out of bounds. Returns the fault, or "".
std::string CheckTileBlob(const NavMeshTile& tile, std::int32_t maxPolysPerTile);

} // namespace dino
