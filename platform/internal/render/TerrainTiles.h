#pragma once
// The ground mesh cut into square tiles, each its own mesh with its own bounds, so the render
// world culls the ground piece by piece and draws far pieces with fewer triangles. Every tile
// hangs a skirt (a short wall below each edge) so the seam between tiles of different detail shows
// no cracks.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Rendering.h"
#include "platform/internal/render/RenderMath.h"

namespace dino::render {

/// Most tiles along each side of a terrain (fewer when the grid has fewer cells).
constexpr std::int32_t kTerrainTilesPerSide = 4;
/// Levels of detail per tile: every grid sample, every second, every fourth.
constexpr std::int32_t kTerrainLods = 3;

struct TerrainTile {
    std::int32_t column = 0; // tile index along x
    std::int32_t row = 0;    // ... and along z
    Box bounds;              // in the terrain's space, skirts included
    std::array<std::shared_ptr<Mesh>, kTerrainLods> lods;
    std::int32_t firstColumn = 0; // the grid samples the tile spans, inclusive
    std::int32_t lastColumn = 0;
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;
};

/// Cuts a grid mesh as BuildTerrainMesh makes it (count × count vertices, row-major along x) into
/// tiles. Neighbouring tiles share their edge samples, so together the full-detail tiles hold every
/// triangle of the grid once. An empty or non-square mesh gives no tiles.
void SplitTerrainMesh(const Mesh& grid, std::vector<TerrainTile>& out);

/// The level of detail a tile at `distance` metres from the camera is drawn with.
std::int32_t TerrainLodFor(float distance);

} // namespace dino::render
