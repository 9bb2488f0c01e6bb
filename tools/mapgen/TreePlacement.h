#pragma once
// Where the trees of the grove map grow: groves of one dominant tree with bushes along their edges,
// plus a few lone trees, rocks and bushes in the open. No tree grows in a clearing, near a start
// point, or closer to another tree than the map's spacing.

#include <cstdint>
#include <vector>

#include "platform/TerrainFiles.h"
#include "tools/mapgen/MapSettings.h"

namespace dino::mapgen {

struct Grove {
    double x = 0.0; ///< world units
    double z = 0.0;
    double radius = 0.0;
    TreeKind dominant = TreeKind::Broadleaf;
};

/// Grove centres and sizes for `seed`, kept clear of the clearings and of each other.
std::vector<Grove> PlaceGroves(const MapSettings& settings, std::uint32_t seed);
/// The tree instances for `seed`, standing on `heights`.
std::vector<TreeInstance> PlaceTrees(const MapSettings& settings, const HeightGrid& heights, std::uint32_t seed);

} // namespace dino::mapgen
