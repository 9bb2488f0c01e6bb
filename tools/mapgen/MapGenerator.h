#pragma once
// Builds the whole grove map for one seed, checks it against the map's design limits and writes
// its two files. The same seed gives the same bytes on every machine.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/TerrainFiles.h"
#include "tools/mapgen/MapSettings.h"

namespace dino::mapgen {

inline constexpr const char* kHeightsFileName = "grove.heights";
inline constexpr const char* kTreesFileName = "grove.trees.json";

struct GeneratedMap {
    HeightGrid heights;
    TreesFileData trees;
};

/// The map for `seed`: its heights and its trees.
GeneratedMap GenerateMap(const MapSettings& settings, std::uint32_t seed);
/// Every design limit the map breaks, one line each; empty when it keeps them all.
std::vector<std::string> FindMapFaults(const MapSettings& settings, const GeneratedMap& map);
/// Generates and checks the map, then writes kHeightsFileName and kTreesFileName into `directory`.
/// Nothing is written when a check fails. Returns the faults or write errors; empty on success.
std::vector<std::string> WriteMap(const MapSettings& settings, std::uint32_t seed,
                                  const std::filesystem::path& directory);

} // namespace dino::mapgen
