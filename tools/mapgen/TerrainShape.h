#pragma once
// The ground of the grove map: low rolling hills over the play area, flat clearings, and ridges
// that rise only in the strip between the play area and the map edge.

#include <cstdint>

#include "platform/TerrainFiles.h"
#include "tools/mapgen/MapSettings.h"

namespace dino::mapgen {

/// Ground height in world units at world point (x, z), before it is stored as a 16-bit sample.
double GroundHeight(const MapSettings& settings, std::uint32_t seed, double x, double z);
/// The heightfield: GroundHeight at every grid point, as 16-bit fractions of the terrain's vertical size.
HeightGrid BuildHeights(const MapSettings& settings, std::uint32_t seed);

/// Bilinear height fraction at normalised terrain coordinates `u` (x) and `v` (z), clamped to 0..1.
/// Works in double precision so the generator's own checks see the stored samples exactly.
double SampleFraction(const HeightGrid& grid, double u, double v);

} // namespace dino::mapgen
