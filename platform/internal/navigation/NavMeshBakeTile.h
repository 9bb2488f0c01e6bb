#pragma once
// Private to NavMeshBaker: the input once prepared for the voxel library (flat arrays, triangles
// binned per tile, obstacles turned into marking volumes) and the bake of one tile from it. The
// prepared input is read-only while tiles bake, so worker threads share it without locks.

#include <cstdint>
#include <string>
#include <vector>

#include "Recast.h"
#include "platform/internal/navigation/NavMeshData.h"

namespace dino::navbake {

/// Poly flag every walkable polygon carries; queries include it.
inline constexpr std::uint16_t kWalkableFlag = 1;
/// Area id of ground polygons.
inline constexpr std::uint8_t kGroundArea = 0;

/// An obstacle as a volume whose floor spans become unwalkable: an upright cylinder, or a
/// convex footprint between two heights.
struct MarkVolume {
    bool isCylinder = false;
    float base[3]{};         ///< cylinder: bottom centre
    float radius = 0.0f;     ///< cylinder
    float height = 0.0f;     ///< cylinder
    std::vector<float> hull; ///< prism: footprint corners (x, y, z triples), convex
    float minY = 0.0f;       ///< prism
    float maxY = 0.0f;       ///< prism
    float boundsMin[2]{};    ///< footprint bounds on x and z, for picking the tiles it touches
    float boundsMax[2]{};
};

struct PreparedInput {
    rcConfig config{}; ///< shared settings; bounds and sizes are per tile
    float bmin[3]{};   ///< bounds of all ground triangles
    float bmax[3]{};
    std::int32_t tilesX = 0;
    std::int32_t tilesZ = 0;
    std::int32_t maxPolysPerTile = 0;
    std::vector<float> vertices;                             ///< x, y, z per vertex
    std::vector<std::int32_t> indices;                       ///< three per triangle
    std::vector<std::uint8_t> areas;                         ///< per triangle: walkable or null
    std::vector<std::vector<std::int32_t>> trianglesPerTile; ///< triangle numbers touching each tile
    std::vector<MarkVolume> volumes;
};

/// The outcome of one tile: data, nothing (no walkable ground in it), or an error.
struct TileBakeResult {
    NavMeshTile tile;
    bool empty = true;
    std::string error;
};

/// Bakes tile (x, z) of the grid. Pure function of its arguments.
TileBakeResult BakeTile(const PreparedInput& input, std::int32_t x, std::int32_t z);

} // namespace dino::navbake
