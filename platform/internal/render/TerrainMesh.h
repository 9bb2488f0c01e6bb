#pragma once
// The ground of a terrain as a mesh: its height grid in the terrain's own space (corner at the
// origin), smooth normals and vertex colours painted by height and slope.

#include <cstdint>

#include "platform/Math.h"
#include "platform/Rendering.h"

namespace dino {

class Terrain;

namespace render {

/// Most triangles a terrain mesh may have; larger grids skip samples to stay under it.
constexpr std::int64_t kMaxTerrainTriangles = 200000;

/// The sample step along each axis that keeps a grid of `resolution`² samples under the limit.
std::int32_t TerrainGridStep(std::int32_t resolution);

/// The ground colour for a height fraction (0..1 of the terrain's height) and the up component of
/// the surface normal (1 flat .. 0 vertical): grass low and flat, dry grass higher, dirt on
/// slopes, rock on the steepest.
Color GroundColor(float heightFraction, float normalUp);
/// The same with the grass tone of one spot of a meadow (see MeadowColor).
Color GroundColor(float heightFraction, float normalUp, const Color& grass);
/// The grass tone at a point of the terrain's own space: patches of lush and sunlit grass.
Color MeadowColor(float x, float z);

/// Fills `out` from the terrain's heights (an empty mesh when it has fewer than 2 samples a side).
void BuildTerrainMesh(const Terrain& terrain, Mesh& out);

} // namespace render
} // namespace dino
