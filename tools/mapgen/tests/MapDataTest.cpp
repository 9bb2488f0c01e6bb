// Checks the committed grove map against its generator and against the promises other systems
// rely on: pickups float above the play area's ground, the enemies' ground ray starts above every
// hill, players start in open clearings, and trees keep their distance.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/TerrainFiles.h"
#include "tools/mapgen/MapGenerator.h"
#include "tools/mapgen/MapSettings.h"
#include "tools/mapgen/TerrainShape.h"

namespace dino::mapgen {
namespace {

const std::filesystem::path kTerrainFolder = std::filesystem::path(DINOGROVE_SOURCE_DIR) / "assets" / "terrain";

// Binary mode keeps line endings as they are, which a byte comparison needs. A file that cannot be
// opened yields an empty string, so callers check for that before they compare.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process id keeps test runs side by side apart, and `name` does so for the tests within one
// run. Leftovers from an earlier run are cleared first. The caller removes the folder, so a test
// that stops at a failed ASSERT leaves it behind.
std::filesystem::path ScratchFolder(const std::string& name) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("dinogrove-map-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Uses EXPECT because ASSERT only compiles in functions that return void. After a failed read the
// test is marked as failed but still carries on with whatever the readers returned.
GeneratedMap CommittedMap() {
    const HeightsFileResult heights = ReadHeightsFile((kTerrainFolder / kHeightsFileName).string());
    const TreesFileResult trees = ReadTreesFile((kTerrainFolder / kTreesFileName).string());
    EXPECT_TRUE(heights.ok()) << heights.error;
    EXPECT_TRUE(trees.ok()) << trees.error;
    return {heights.grid, trees.trees};
}

TEST(CommittedMap, MatchesTheGeneratorByteForByte) {
    const TreesFileResult committed = ReadTreesFile((kTerrainFolder / kTreesFileName).string());
    ASSERT_TRUE(committed.ok()) << committed.error;
    EXPECT_EQ(committed.trees.seed, kGroveSeed);
    const auto folder = ScratchFolder("regenerated");

    const std::vector<std::string> faults = WriteMap(MapSettings{}, kGroveSeed, folder);
    ASSERT_TRUE(faults.empty()) << faults.front();
    for (const char* name : {kHeightsFileName, kTreesFileName}) {
        const std::string expected = FileText(kTerrainFolder / name);
        ASSERT_FALSE(expected.empty()) << name;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole files, as
        // EXPECT_EQ would.
        EXPECT_TRUE(FileText(folder / name) == expected)
            << name << " differs from what the generator writes for seed " << kGroveSeed
            << "; regenerate the map as docs/map.md describes";
    }
    std::filesystem::remove_all(folder);
}

// What the game reads must be what was written: reading and writing again loses nothing.
TEST(CommittedMap, ReadsBackToTheSameText) {
    const GeneratedMap map = CommittedMap();
    EXPECT_EQ(FormatTrees(map.trees), FileText(kTerrainFolder / kTreesFileName));
}

// The sizes and names are spelled out here instead of being taken from MapSettings, so a changed
// setting fails until the scene has been checked as well. The order of the names matters, because
// prototypeIndex points into this list.
TEST(CommittedMap, TerrainSizeAndPrototypesAreTheOnesTheSceneAssumes) {
    const GeneratedMap map = CommittedMap();
    EXPECT_EQ(map.heights.resolution, MapSettings{}.resolution);
    EXPECT_EQ(map.trees.terrainSize.x, 200.0f);
    EXPECT_EQ(map.trees.terrainSize.y, 12.0f);
    EXPECT_EQ(map.trees.terrainSize.z, 200.0f);
    EXPECT_EQ(map.trees.prototypes, (std::vector<std::string>{"BroadleafTree", "Pine", "Rock", "Bush"}));
}

// ---- the map's promises, checked on the committed map and on one other seed ----

double Ground(const GeneratedMap& map, double x, double z) {
    const Vector3& size = map.trees.terrainSize;
    return SampleFraction(map.heights, x / size.x, z / size.z) * size.y;
}

// A bilinear surface peaks at a grid point, so the grid points of every cell that reaches into
// [low, high] on both axes bound the ground over that square.
double HighestGroundOver(const GeneratedMap& map, double low, double high) {
    // A row of n grid points spans n - 1 cells: five points over 200 units stand 50 apart, not 40.
    const double step = map.trees.terrainSize.x / (map.heights.resolution - 1);
    double top = 0.0;
    for (std::int32_t row = 0; row < map.heights.resolution; ++row) {
        for (std::int32_t column = 0; column < map.heights.resolution; ++column) {
            const double x = column * step;
            const double z = row * step;
            // Widening by one step takes in the outer corners of cells that straddle the border.
            // With a step of 1.5 and low = 10, the point at 9 counts, because its cell runs to
            // 10.5, and the one at 7.5 does not.
            if (x > low - step && x < high + step && z > low - step && z < high + step) {
                top = std::max(top, static_cast<double>(map.heights.Fraction(column, row)) * map.trees.terrainSize.y);
            }
        }
    }
    return top;
}

double HorizontalDistance(const GeneratedMap& map, const TreeInstance& tree, double x, double z) {
    const double dx = tree.position.x * map.trees.terrainSize.x - x;
    const double dz = tree.position.z * map.trees.terrainSize.z - z;
    return std::sqrt(dx * dx + dz * dz);
}

// One map to test; `seed` is read only when `committed` is false.
struct MapCase {
    const char* name;
    bool committed;
    std::uint32_t seed;
};

// Loads or generates the map anew before every test. `settings` holds the defaults, the same ones
// a generated map is built from, so clearings read from it match that map.
class MapPromises : public ::testing::TestWithParam<MapCase> {
protected:
    void SetUp() override { map = GetParam().committed ? CommittedMap() : GenerateMap(MapSettings{}, GetParam().seed); }

    GeneratedMap map;
    const MapSettings settings;
};

TEST_P(MapPromises, GroundStaysBelowTheEnemiesGroundRayEverywhere) {
    EXPECT_LT(HighestGroundOver(map, 0.0, 200.0), 12.25);
    // The lower bound catches a map whose ridges are missing, which the upper bound alone would
    // let through.
    EXPECT_GT(HighestGroundOver(map, 0.0, 200.0), 3.0) << "the map should be walled by ridges";
}

TEST_P(MapPromises, PlayAreaGroundStaysUnderTheFloatingFoodAndPowerUps) {
    // Leaves out a strip of 10 units on each side, where the ridges may rise. Grid points up to
    // one step inside that strip still count.
    EXPECT_LT(HighestGroundOver(map, 10.0, 190.0), 1.5);
}

TEST_P(MapPromises, ClearingsAreFlatAndTreeless) {
    for (const Clearing& clearing : settings.clearings) {
        const double centre = Ground(map, clearing.x, clearing.z);
        // Samples a square of 25 by 25 points, whose corners lie about 8.5 units from the centre,
        // so the ground must be flat that far out. The step of 0.5 is exact in binary, so the loop
        // does reach 6.0.
        for (double dx = -6.0; dx <= 6.0; dx += 0.5) {
            for (double dz = -6.0; dz <= 6.0; dz += 0.5) {
                ASSERT_NEAR(Ground(map, clearing.x + dx, clearing.z + dz), centre, 0.01)
                    << clearing.x << ", " << clearing.z << " + " << dx << ", " << dz;
            }
        }
        for (const TreeInstance& tree : map.trees.instances) {
            ASSERT_GE(HorizontalDistance(map, tree, clearing.x, clearing.z), std::max(clearing.radius, 6.0));
        }
    }
}

TEST_P(MapPromises, TreesKeepTheirDistanceAndStandOnTheGround) {
    const auto& trees = map.trees.instances;
    for (std::size_t i = 0; i < trees.size(); ++i) {
        const double x = trees[i].position.x * map.trees.terrainSize.x;
        const double z = trees[i].position.z * map.trees.terrainSize.z;
        // The stored height is rounded to six decimals, which costs at most 0.000006 units at a
        // vertical size of 12; the tolerance leaves room for float positions on top.
        ASSERT_NEAR(trees[i].position.y * map.trees.terrainSize.y, Ground(map, x, z), 1e-4) << "tree " << i;
        for (std::size_t j = i + 1; j < trees.size(); ++j) {
            ASSERT_GE(HorizontalDistance(map, trees[j], x, z), 2.5) << "trees " << i << " and " << j;
        }
    }
}

// Groves make trees crowd: counted on a grid of 10-unit squares, the counts vary far more than the
// mean (variance / mean near 1 for trees strewn at random, below 1 for evenly spaced ones).
TEST_P(MapPromises, AFewHundredTreesOfEveryKindGrowInGroves) {
    const auto& trees = map.trees.instances;
    // Asserted rather than expected, since the division by the mean further down needs at least
    // one tree.
    ASSERT_GE(trees.size(), 300u);
    ASSERT_LE(trees.size(), 450u);
    constexpr int kCells = 20;
    std::array<int, kCells * kCells> perSquare{};
    for (const TreeInstance& tree : trees) {
        // A position of 0.37 falls in column 7. One of exactly 1.0 would give 20, past the last
        // column, so it is pulled back to 19.
        const int column = std::min(kCells - 1, static_cast<int>(tree.position.x * kCells));
        const int row = std::min(kCells - 1, static_cast<int>(tree.position.z * kCells));
        ++perSquare[static_cast<std::size_t>(row * kCells + column)];
    }
    const double mean = static_cast<double>(trees.size()) / perSquare.size();
    double variance = 0.0;
    for (const int count : perSquare) {
        variance += (count - mean) * (count - mean) / perSquare.size();
    }
    // As a measure, 400 trees standing four each in 100 of the 400 squares have mean 1 and
    // variance (100 * 9 + 300 * 1) / 400 = 3, which passes.
    EXPECT_GT(variance / mean, 2.0);

    std::array<std::size_t, kTreeKindCount> counts{};
    for (const TreeInstance& tree : trees) {
        ++counts[static_cast<std::size_t>(tree.prototypeIndex)];
    }
    for (const std::size_t count : counts) {
        // At least a twentieth of the trees, rounded down: 19 of 390.
        EXPECT_GE(count, trees.size() / 20);
    }
}

// The last argument turns each case's name into the end of its test name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Maps, MapPromises,
                         ::testing::Values(MapCase{"Committed", true, 0}, MapCase{"Seed99", false, 99}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the generator itself ----

TEST(MapGenerator, SameSeedGivesTheSameMapAndAnotherSeedAnotherOne) {
    // Comparing the encoded forms covers every stored value at once. The third map guards against
    // a generator that ignores its seed, for heights and trees separately.
    const GeneratedMap first = GenerateMap(MapSettings{}, 5);
    const GeneratedMap again = GenerateMap(MapSettings{}, 5);
    const GeneratedMap other = GenerateMap(MapSettings{}, 6);
    EXPECT_EQ(EncodeHeights(first.heights), EncodeHeights(again.heights));
    EXPECT_EQ(FormatTrees(first.trees), FormatTrees(again.trees));
    EXPECT_NE(EncodeHeights(first.heights), EncodeHeights(other.heights));
    EXPECT_NE(FormatTrees(first.trees), FormatTrees(other.trees));
}

TEST(MapGenerator, RefusesToWriteAMapThatBreaksItsLimits) {
    // Each changed setting breaks one limit, and both must be reported, the ground first, so
    // checking may not stop at the first fault. The upper limit of 450 in the message is the
    // default, left as it was.
    MapSettings settings;
    settings.playAreaLimit = 0.5;
    settings.minTrees = 1000;
    const auto folder = ScratchFolder("refused");

    const std::vector<std::string> faults = WriteMap(settings, kGroveSeed, folder);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].find("the play area's ground reaches"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("trees, expected 1000 to 450"), std::string::npos) << faults[1];
    // The folder must stay empty: a map with faults may not leave even one of its two files.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace dino::mapgen
