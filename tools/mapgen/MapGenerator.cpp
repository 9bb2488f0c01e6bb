/*
 * Builds a map in memory, measures it against the settings' limits and writes it only if it keeps
 * them. Heights come first, since tree placement reads them. The checks work on the finished
 * samples and tree positions and not on the generator's own variables, so they also hold the
 * generator to account. Faults and write errors share one list of messages, and an empty list
 * means success.
 */
#include "tools/mapgen/MapGenerator.h"

#include <algorithm>
#include <cmath>

#include "tools/mapgen/TerrainShape.h"
#include "tools/mapgen/TreePlacement.h"

namespace dino::mapgen {
namespace {

double Round(double value, double scale) {
    return std::round(value * scale) / scale;
}

// to_string gives six decimals, so 1.23456 is rounded to 1.235, printed as "1.235000" and cut to
// "1.235". The erase stops at the decimal point, so 12 becomes "12." and then "12.0", and 100
// keeps its zeros.
std::string Text(double value) {
    std::string text = std::to_string(Round(value, 1000.0));
    text.erase(text.find_last_not_of('0') + 1);
    return text.back() == '.' ? text + "0" : text;
}

void CheckGround(const MapSettings& settings, const HeightGrid& heights, std::vector<std::string>& faults) {
    // max_element returns the end iterator for an empty grid, so there must be at least one
    // sample.
    const std::uint16_t highest = *std::max_element(heights.samples.begin(), heights.samples.end());
    const double top = highest / 65535.0 * settings.sizeY;
    // Reaching the limit exactly already counts as a fault. A full sample of 65535 stands for
    // sizeY, 12 by default, which is under the default limit of 12.25.
    if (top >= settings.groundLimit) {
        faults.push_back("the ground reaches " + Text(top) + ", it must stay below " + Text(settings.groundLimit));
    }
    // Every grid point of a cell that reaches into the play area bounds the ground there.
    const double step = settings.sizeX / (heights.resolution - 1);
    // With the defaults a step is 200 / 256 = 0.78125, so 10 / step = 12.8 rounds down to 12 and
    // 190 / step = 243.2 rounds up to 244. The same range serves rows and columns, which counts on
    // a square terrain like the default one.
    const auto first = static_cast<std::int32_t>(std::floor(settings.playMin / step));
    const auto last = std::min(static_cast<std::int32_t>(std::ceil(settings.playMax / step)), heights.resolution - 1);
    double playTop = 0.0;
    for (std::int32_t row = first; row <= last; ++row) {
        for (std::int32_t column = first; column <= last; ++column) {
            playTop = std::max(playTop, static_cast<double>(heights.Fraction(column, row)) * settings.sizeY);
        }
    }
    if (playTop >= settings.playAreaLimit) {
        faults.push_back("the play area's ground reaches " + Text(playTop) + ", it must stay below " +
                         Text(settings.playAreaLimit));
    }
}

// The tree count may equal either bound. Positions are stored as fractions of the terrain, so they
// are scaled to world units before distances are compared.
void CheckTrees(const MapSettings& settings, const TreesFileData& trees, std::vector<std::string>& faults) {
    const auto count = static_cast<std::int32_t>(trees.instances.size());
    if (count < settings.minTrees || count > settings.maxTrees) {
        faults.push_back(std::to_string(count) + " trees, expected " + std::to_string(settings.minTrees) + " to " +
                         std::to_string(settings.maxTrees));
    }
    for (std::size_t i = 0; i < trees.instances.size(); ++i) {
        const double x = trees.instances[i].position.x * settings.sizeX;
        const double z = trees.instances[i].position.z * settings.sizeZ;
        // Starting at i + 1 reports each pair once and never compares a tree with itself.
        for (std::size_t j = i + 1; j < trees.instances.size(); ++j) {
            const double dx = x - trees.instances[j].position.x * settings.sizeX;
            const double dz = z - trees.instances[j].position.z * settings.sizeZ;
            // Squared values save the square root; two trees exactly treeSpacing apart pass.
            if (dx * dx + dz * dz < settings.treeSpacing * settings.treeSpacing) {
                faults.push_back("trees " + std::to_string(i) + " and " + std::to_string(j) + " stand too close");
            }
        }
        for (const Clearing& clearing : settings.clearings) {
            const double dx = x - clearing.x;
            const double dz = z - clearing.z;
            // The wider of the two rules counts: a clearing of radius 10 with a clearance of 6 is
            // kept free to 10. clearingTreeMargin plays no part in this check.
            const double reach = std::max(clearing.radius, settings.startPointClearance);
            if (dx * dx + dz * dz < reach * reach) {
                faults.push_back("tree " + std::to_string(i) + " grows in the clearing at " + Text(clearing.x) + ", " +
                                 Text(clearing.z));
            }
        }
    }
}

} // namespace

GeneratedMap GenerateMap(const MapSettings& settings, std::uint32_t seed) {
    GeneratedMap map;
    map.heights = BuildHeights(settings, seed);
    map.trees.seed = seed;
    map.trees.terrainSize = {static_cast<float>(settings.sizeX), static_cast<float>(settings.sizeY),
                             static_cast<float>(settings.sizeZ)};
    // Instances refer to prototypes by index, so these names must stay in the order of TreeKind.
    map.trees.prototypes = settings.prototypeNames;
    map.trees.instances = PlaceTrees(settings, map.heights, seed);
    return map;
}

// Both checks run regardless of what the first one finds, so one call reports ground and tree
// faults together.
std::vector<std::string> FindMapFaults(const MapSettings& settings, const GeneratedMap& map) {
    std::vector<std::string> faults;
    CheckGround(settings, map.heights, faults);
    CheckTrees(settings, map.trees, faults);
    return faults;
}

std::vector<std::string> WriteMap(const MapSettings& settings, std::uint32_t seed,
                                  const std::filesystem::path& directory) {
    const GeneratedMap map = GenerateMap(settings, seed);
    std::vector<std::string> faults = FindMapFaults(settings, map);
    if (!faults.empty()) {
        return faults;
    }
    // Both writers run while the list is being built, before the loop looks at either result. A
    // failed heights file therefore does not stop the trees file from being written.
    for (const std::string& error : {WriteHeightsFile((directory / kHeightsFileName).string(), map.heights),
                                     WriteTreesFile((directory / kTreesFileName).string(), map.trees)}) {
        if (!error.empty()) {
            faults.push_back(error);
        }
    }
    return faults;
}

} // namespace dino::mapgen
