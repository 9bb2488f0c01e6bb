#pragma once
// The ground mesh cut into square tiles, each its own mesh with its own bounds, so the render
// world culls the ground piece by piece and draws each piece with no more triangles than the view
// can tell apart: every level of detail knows how far its surface strays in height from the full
// grid, block by block of the tile, and a tile takes the coarsest level whose strays, each seen
// from its own block's distance, stay under about a pixel. Every tile hangs a skirt (a short wall
// below each edge) so the seam between tiles of different detail shows no cracks.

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

/// Grid cells along each side of an error block (a multiple of every level's step).
constexpr std::int32_t kTerrainErrorBlockCells = 8;

struct TerrainErrorBlock {
    Box bounds; // in the terrain's space: the grid samples of the block's cells
    // The largest height difference, in metres, between each level's surface and the full grid
    // over the block (0 for the full grid itself; never smaller for a coarser level).
    std::array<float, kTerrainLods> heightErrors{};
};

struct TerrainTile {
    std::int32_t column = 0; // tile index along x
    std::int32_t row = 0;    // ... and along z
    Box bounds;              // in the terrain's space, skirts included
    std::array<std::shared_ptr<Mesh>, kTerrainLods> lods;
    // Where the coarser levels stray from the full grid: the tile cut into blocks of about
    // kTerrainErrorBlockCells grid cells a side, each with its bounds and each level's error.
    std::vector<TerrainErrorBlock> errorBlocks;
    std::int32_t firstColumn = 0; // the grid samples the tile spans, inclusive
    std::int32_t lastColumn = 0;
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;
};

/// Cuts a grid mesh as BuildTerrainMesh makes it (count × count vertices, row-major along x) into
/// tiles. Neighbouring tiles share their edge samples, so together the full-detail tiles hold every
/// triangle of the grid once. An empty or non-square mesh gives no tiles.
void SplitTerrainMesh(const Mesh& grid, std::vector<TerrainTile>& out);

/// The height of the view in pixels that a level's error is judged against when the list is built
/// without the real one (the render world knows only the aspect).
constexpr float kTerrainReferencePixelHeight = 720.0f;
/// The most a tile's height error may span on screen, in pixels. Each block's error is its largest
/// and is seen from the block's nearest point, so most of the ground strays by less; at 1.5 the
/// banks at the edge of the grove drop a level 60–80 m away, where at 1 they stayed at full detail
/// and the picture was no different.
constexpr float kTerrainPixelError = 1.5f;

/// Pixels that one metre spans, seen face-on from one metre away, for a view of
/// `fieldOfView` degrees (vertical) and `pixelHeight` pixels.
float TerrainPixelsPerMetre(float fieldOfView, float pixelHeight);

/// How large a short vertical segment anywhere in `box` looks from `eye`, per metre of its length,
/// in radians: r / (r² + z²) at its largest over the box, for r the horizontal and z the vertical
/// distance (a height error seen from above is foreshortened). Infinite with the eye in the box.
float VerticalSpanSeen(const Vector3& eye, const Box& box);

/// The coarsest level of detail at which every error block's height error, seen from `eye` (in
/// the terrain's space) as VerticalSpanSeen has it, spans at most `pixelError` pixels;
/// `pixelsPerMetre` as TerrainPixelsPerMetre gives it. A flat tile takes the coarsest level even
/// with the eye on it.
std::int32_t TerrainLodFor(const TerrainTile& tile, const Vector3& eye, float pixelsPerMetre,
                           float pixelError = kTerrainPixelError);

} // namespace dino::render
