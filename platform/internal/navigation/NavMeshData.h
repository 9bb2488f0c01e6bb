#pragma once
// The baked navigation mesh as plain data: the settings it was baked with and its tiles, each an
// opaque tile blob in the layout the path-finding library reads. Produced by NavMeshBaker, stored
// by NavMeshFile, consumed by NavigationWorld. No third-party types, so tests and tools can hold
// one without seeing the library. Plain values, any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace dino {

/// How a navigation mesh is baked. Distances in metres, angles in degrees, "cells" are voxels of
/// `cellSize` × `cellSize` × `cellHeight`. The defaults suit the game's dinosaurs on its terrain.
struct NavMeshBakeSettings {
    float agentRadius = 0.5f;          ///< walls and obstacles are kept this far from agent centres
    float agentHeight = 2.0f;          ///< clearance an agent needs under anything above the ground
    float agentMaxClimb = 0.4f;        ///< highest step an agent walks up
    float agentMaxSlope = 45.0f;       ///< steepest walkable ground, degrees from horizontal
    float cellSize = 0.25f;            ///< horizontal voxel size; about half the agent radius or less
    float cellHeight = 0.2f;           ///< vertical voxel size
    std::int32_t tileSize = 64;        ///< cells per tile side; the map is cut into square tiles
    std::int32_t minRegionSize = 8;    ///< cells; islands with a smaller side are dropped
    std::int32_t mergeRegionSize = 20; ///< cells; regions smaller than this merge into neighbours
    float maxEdgeLength = 12.0f;       ///< longest polygon edge along a border
    float maxEdgeError = 1.3f;         ///< cells; how far a simplified border may stray
    float detailSampleDistance = 6.0f; ///< cells between height samples of the detail surface
    float detailMaxError = 1.0f;       ///< cell heights the detail surface may stray from the ground

    friend bool operator==(const NavMeshBakeSettings&, const NavMeshBakeSettings&) = default;
};

/// One baked tile: its grid coordinates and the path-finding library's tile blob.
struct NavMeshTile {
    std::int32_t x = 0; ///< column, along world x
    std::int32_t z = 0; ///< row, along world z
    std::vector<std::uint8_t> data;

    friend bool operator==(const NavMeshTile&, const NavMeshTile&) = default;
};

/// A whole baked navigation mesh.
struct NavMeshData {
    NavMeshBakeSettings settings;
    Vector3 origin;                   ///< world position of the min corner of tile (0, 0)
    float tileWorldSize = 0.0f;       ///< metres per tile side (tileSize × cellSize)
    std::int32_t maxTiles = 0;        ///< capacity of the tile grid (a power of two)
    std::int32_t maxPolysPerTile = 0; ///< polygon capacity of one tile (a power of two)
    std::vector<NavMeshTile> tiles;   ///< non-empty tiles only, sorted by row, then column

    friend bool operator==(const NavMeshData&, const NavMeshData&) = default;
};

/// Checks that every setting is finite and in the range the baker can use; returns the first
/// fault as a short phrase ("agentRadius must be at least 0"), empty when all are fine.
std::string CheckBakeSettings(const NavMeshBakeSettings& settings);

} // namespace dino
