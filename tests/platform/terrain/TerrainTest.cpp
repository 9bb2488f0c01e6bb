/*
 * Checks how a terrain answers height queries, tracks changes to its data and fills itself from
 * the asset folder. MakeTerrain places a terrain in a scene, and the first tests set its heights
 * directly. The TerrainLoading fixture instead writes a small heights file and a matching trees
 * file, names them on the terrain and runs the afterLoad hook of the component type, which returns
 * an empty string on success. The last test sends the committed map through the same hook.
 */
#include "platform/Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/ObjectTemplate.h"
#include "platform/Scene.h"
#include "platform/TerrainFiles.h"

namespace dino::test {
namespace {

// A terrain object whose corner sits at `corner`; the scene owns it.
Terrain& MakeTerrain(Scene& scene, const Vector3& corner, const Vector3& size) {
    SceneObject& object = scene.CreateObject("Terrain");
    object.transform().SetPosition(corner);
    Terrain& terrain = object.AddComponent<Terrain>();
    terrain.size = size;
    return terrain;
}

TEST(Terrain, AFreshTerrainIsFlatAtItsCorner) {
    Scene scene;
    Terrain& terrain = MakeTerrain(scene, {5.0f, 3.0f, 7.0f}, {10.0f, 4.0f, 10.0f});
    EXPECT_EQ(terrain.heightmapResolution(), 0);
    // Without a grid the result is the height of the corner, 3; the y of 100 in the query plays no
    // part.
    EXPECT_FLOAT_EQ(terrain.SampleHeight({6.0f, 100.0f, 8.0f}), 3.0f);
}

// A 3x3 grid with the corner at (-10, 2, 20) spanning 20 x 8 x 40: columns at x = -10, 0, 10,
// rows at z = 20, 40, 60. Heights (fractions) row by row: a ridge along the middle row.
TEST(Terrain, SampleHeightBlendsBetweenGridPointsAndClampsToTheEdges) {
    Scene scene;
    Terrain& terrain = MakeTerrain(scene, {-10.0f, 2.0f, 20.0f}, {20.0f, 8.0f, 40.0f});
    // Heights are fractions of size.y, listed row by row along z. The 0.5 in the near row
    // therefore stands at 2 + 8 * 0.5 = 6.
    terrain.SetHeights(3, {0.0f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.25f, 0.0f});
    struct Case {
        const char* name;
        float x, z, expected;
    };
    // The point (-5, 30) lies half way between columns 0 and 1 and between rows 0 and 1. The near
    // row blends to 0.25 and the ridge to 1, which averages 0.625 and gives 2 + 8 * 0.625 = 7. The
    // point (5, 55) is three quarters of the way from the ridge to the far row, where columns 1
    // and 2 blend to 0.125, giving 4.75. Points outside are moved to the nearest edge first: (0,
    // 500) reads the far edge at 0.25, so 4.
    const std::vector<Case> cases = {
        {"near left corner", -10.0f, 20.0f, 2.0f},
        {"near right corner", 10.0f, 20.0f, 2.0f},
        {"far left corner", -10.0f, 60.0f, 2.0f},
        {"far right corner", 10.0f, 60.0f, 2.0f},
        {"centre", 0.0f, 40.0f, 10.0f},
        {"grid point on the near edge", 0.0f, 20.0f, 6.0f},
        {"half way along the near edge", -5.0f, 20.0f, 4.0f},
        {"half way across a cell", -5.0f, 30.0f, 2.0f + 8.0f * (0.5f * 0.25f + 0.5f * 1.0f)},
        {"three quarters into the far cells", 5.0f, 55.0f, 2.0f + 8.0f * (0.25f * 1.0f + 0.75f * 0.125f)},
        {"left of the terrain", -50.0f, 40.0f, 10.0f},
        {"beyond the far edge", 0.0f, 500.0f, 4.0f},
        {"beyond a corner", 99.0f, -99.0f, 2.0f},
    };
    for (const Case& c : cases) {
        // The odd y value shows that only x and z of the query matter.
        EXPECT_NEAR(terrain.SampleHeight({c.x, -123.0f, c.z}), c.expected, 1e-4f) << c.name;
    }
}

TEST(Terrain, SampleHeightFollowsTheTerrainObject) {
    Scene scene;
    Terrain& terrain = MakeTerrain(scene, {0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f});
    // Both rows rise from 0 to 1 along x, so the height depends on x alone and is 10 * 0.5 = 5 at
    // the middle.
    terrain.SetHeights(2, {0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_NEAR(terrain.SampleHeight({5.0f, 0.0f, 5.0f}), 5.0f, 1e-5f);
    // The heights are not set again: sampling has to use the object's current position. With the
    // corner at x = -5, the query is 10 units in, where the fraction is 1, so the result is 1 + 10
    // = 11.
    terrain.transform().SetPosition({-5.0f, 1.0f, 0.0f});
    EXPECT_NEAR(terrain.SampleHeight({5.0f, 0.0f, 5.0f}), 11.0f, 1e-5f) << "x = 5 is now the far edge";
}

TEST(Terrain, NonNumbersNeitherCrashNorLeakIntoHeights) {
    Scene scene;
    Terrain& terrain = MakeTerrain(scene, {0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Stored fractions are limited to 0 to 1, and NaN becomes 0. NaN needs handling of its own
    // because each ordered comparison with it is false, so a plain clamp can let it through.
    terrain.SetHeights(2, {nan, 2.0f, -1.0f, 0.5f});
    EXPECT_EQ(terrain.HeightFraction(0, 0), 0.0f);
    EXPECT_EQ(terrain.HeightFraction(1, 0), 1.0f);
    EXPECT_EQ(terrain.HeightFraction(0, 1), 0.0f);
    EXPECT_EQ(terrain.HeightFraction(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(terrain.SampleHeight({nan, 0.0f, nan}), 0.0f) << "a NaN point samples the corner";
}

TEST(Terrain, EveryChangeOfDataBumpsTheDataVersion) {
    Scene scene;
    Terrain& terrain = MakeTerrain(scene, {}, {10.0f, 10.0f, 10.0f});
    std::uint32_t seen = terrain.dataVersion();
    // Each call compares with the version seen last and then remembers the current one, so it
    // reports only changes made since the previous call.
    const auto bumped = [&] {
        const bool changed = terrain.dataVersion() != seen;
        seen = terrain.dataVersion();
        return changed;
    };
    // Setting heights that leave the surface flat still has to count as a change.
    terrain.SetHeights(2, {0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(bumped()) << "heights";
    terrain.SetTreeInstances({TreeInstance{}});
    EXPECT_TRUE(bumped()) << "trees";
    terrain.RefreshPrototypes();
    EXPECT_TRUE(bumped()) << "prototypes";
    // With no change in between, the version must hold still; merely reading it may not advance
    // it.
    EXPECT_FALSE(bumped());
}

TEST(Terrain, PrototypesFollowTheTemplateListOnRefresh) {
    Scene scene;
    Terrain& terrain = MakeTerrain(scene, {}, {10.0f, 10.0f, 10.0f});
    const ObjectTemplate pine("templates/Pine.json", "Pine");
    const ObjectTemplate bush("templates/Bush.json", "Bush");
    // Assigning the list has no effect on treePrototypes until RefreshPrototypes is called.
    terrain.prototypeTemplates = {&pine, &bush};
    EXPECT_TRUE(terrain.treePrototypes().empty());
    terrain.RefreshPrototypes();
    ASSERT_EQ(terrain.treePrototypes().size(), 2u);
    // The order of the list is kept, which matters because trees refer to their prototype by
    // index.
    EXPECT_EQ(terrain.treePrototypes()[1].prefab, &bush);
}

TEST(Terrain, DescribesItsSceneDataFields) {
    const ComponentType& type = TypeOf<Terrain>();
    EXPECT_EQ(type.name, "Terrain");
    struct Case {
        const char* name;
        FieldKind kind;
        bool isList;
    };
    for (const Case& c :
         {Case{"size", FieldKind::Vector3, false}, Case{"heightsFile", FieldKind::String, false},
          Case{"treesFile", FieldKind::String, false}, Case{"treePrototypes", FieldKind::TemplateRef, true},
          Case{"preserveTreePrototypeLayers", FieldKind::Bool, false}}) {
        const FieldInfo* field = type.FindField(c.name);
        // This check must be fatal, since the pointer is dereferenced right after it.
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->kind, c.kind) << c.name;
        EXPECT_EQ(field->isList, c.isList) << c.name;
    }
    ComponentRegistry registry;
    RegisterTerrainComponents(registry);
    // The registry must hand out the very same description object as TypeOf, so the addresses are
    // compared.
    EXPECT_EQ(registry.Find("Terrain"), &type);
}

// ---- loading through the asset folder ----

// Public members, so that the table below can arrange each case on the fixture.
class TerrainLoading : public ::testing::Test {
public:
    // Also called by hand between the cases of a table test, so it has to restore everything a
    // case may alter: the folder, both files, the trees data and the terrain pointer. Each call
    // adds another terrain to the same scene, and terrain points to the newest.
    void SetUp() override {
        assets =
            std::filesystem::temp_directory_path() / ("dinogrove-terrain-assets-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(assets);
        std::filesystem::create_directories(assets / "terrain");
        HeightGrid grid;
        grid.resolution = 2;
        // Both rows go from 0 to full height along x.
        grid.samples = {0, 65535, 0, 65535};
        ASSERT_EQ(WriteHeightsFile((assets / "terrain/small.heights").string(), grid), "");
        trees.seed = 3;
        // The size and the prototype names, including their order, must agree with the terrain set
        // up below, or the hook refuses the trees file.
        trees.terrainSize = {10.0f, 4.0f, 10.0f};
        trees.prototypes = {"Pine", "Bush"};
        TreeInstance tree;
        tree.position = {0.5f, 0.5f, 0.25f};
        tree.prototypeIndex = 1;
        tree.rotation = kDegToRad * 90.0f;
        trees.instances = {tree};
        WriteTrees();

        terrain = &MakeTerrain(scene, {}, {10.0f, 4.0f, 10.0f});
        terrain->heightsFile = "terrain/small.heights";
        terrain->treesFile = "terrain/small.trees.json";
        terrain->prototypeTemplates = {&pine, &bush};
    }
    void TearDown() override { std::filesystem::remove_all(assets); }

    // Writes the current trees member, so a case can edit that member and call this again to
    // replace the file.
    void WriteTrees() { ASSERT_EQ(WriteTreesFile((assets / "terrain/small.trees.json").string(), trees), ""); }

    // The file names on the terrain are relative to the asset folder given in the context.
    std::string Load() {
        const AssetContext context{assets.string(), "scenes/Game.json"};
        return TypeOf<Terrain>().afterLoad(*terrain, context);
    }

    std::filesystem::path assets;
    TreesFileData trees;
    Scene scene;
    Terrain* terrain = nullptr;
    const ObjectTemplate pine{"templates/Pine.json", "Pine"};
    const ObjectTemplate bush{"templates/Bush.json", "Bush"};
};

TEST_F(TerrainLoading, ReadsHeightsTreesAndPrototypesFromTheAssetFolder) {
    ASSERT_EQ(Load(), "");
    EXPECT_EQ(terrain->heightmapResolution(), 2);
    // Half way along x the fraction is 0.5, so the height is 4 * 0.5 = 2.
    EXPECT_NEAR(terrain->SampleHeight({5.0f, 0.0f, 5.0f}), 2.0f, 1e-5f);
    ASSERT_EQ(terrain->treeInstances().size(), 1u);
    const TreeInstance& tree = terrain->treeInstances()[0];
    EXPECT_EQ(tree.prototypeIndex, 1);
    EXPECT_FLOAT_EQ(tree.position.z, 0.25f);
    EXPECT_NEAR(tree.rotation, 1.5707963f, 1e-6f);
    ASSERT_EQ(terrain->treePrototypes().size(), 2u);
    EXPECT_EQ(terrain->treePrototypes()[0].prefab, &pine);
}

TEST_F(TerrainLoading, ATerrainWithoutTreesFileHasNoTrees) {
    // An empty treesFile is allowed and means no trees, whereas an empty heightsFile is an error,
    // as the table below shows.
    terrain->treesFile.clear();
    ASSERT_EQ(Load(), "");
    EXPECT_TRUE(terrain->treeInstances().empty());
    EXPECT_EQ(terrain->heightmapResolution(), 2);
}

TEST_F(TerrainLoading, MissingOrBrokenFilesRefuseTheSceneWithOneMessage) {
    struct Case {
        const char* name;
        std::function<void(TerrainLoading&)> arrange;
        std::string message;
    };
    // The folder name depends only on the process and the test, so these paths stay right when
    // SetUp runs again for each case.
    const std::string heightsPath = (assets / "terrain/small.heights").string();
    const std::string treesPath = (assets / "terrain/small.trees.json").string();
    // Cutting the heights file to 14 bytes leaves the 12-byte header and one sample, while a 2x2
    // grid needs 12 + 4 * 2 = 20. The later cases use a readable trees file that disagrees with
    // the terrain in size, in number of prototypes or in their order.
    const std::vector<Case> cases = {
        {"no heights file named", [](TerrainLoading& t) { t.terrain->heightsFile.clear(); }, "heightsFile is empty"},
        {"heights file missing", [](TerrainLoading& t) { t.terrain->heightsFile = "terrain/gone.heights"; },
         (assets / "terrain/gone.heights").string() + ": does not exist"},
        {"heights file truncated", [&](TerrainLoading&) { std::filesystem::resize_file(heightsPath, 14); },
         heightsPath + ": is truncated: a 2x2 grid needs 20 bytes, the file has 14"},
        {"trees file broken", [&](TerrainLoading&) { std::ofstream(treesPath) << "{\"version\": 1"; },
         treesPath + ": is not valid JSON"},
        {"trees made for another terrain",
         [](TerrainLoading& t) {
             t.trees.terrainSize.y = 12.0f;
             t.WriteTrees();
         },
         treesPath + ": was made for a terrain of 10.000000 x 12.000000 x 10.000000, this terrain is 10.000000 x "
                     "4.000000 x 10.000000"},
        {"fewer templates than prototypes", [](TerrainLoading& t) { t.terrain->prototypeTemplates.pop_back(); },
         treesPath + ": names 2 tree prototypes, the terrain lists 1"},
        {"templates in another order",
         [](TerrainLoading& t) {
             t.terrain->prototypeTemplates = {&t.bush, &t.pine};
         },
         treesPath + ": tree prototype 0 is \"Pine\", the terrain's template there is \"Bush\""},
    };
    for (const Case& c : cases) {
        // Undoes the previous case; without it an earlier fault would be reported in place of the
        // one being tested.
        SetUp();
        c.arrange(*this);
        // Only the start of the message is compared, so details after it, such as those of the
        // JSON parser, may vary.
        EXPECT_EQ(Load().substr(0, c.message.size()), c.message) << c.name;
        // When only the trees file is at fault, the good heights must not be applied either.
        EXPECT_EQ(terrain->heightmapResolution(), 0) << c.name << ": nothing is half loaded";
        EXPECT_TRUE(terrain->treeInstances().empty()) << c.name;
    }
}

// The committed map, read the way the game scene reads it.
TEST(GroveMap, LoadsIntoTheGameTerrainAndStaysUnderTheEnemiesGroundRay) {
    Scene scene;
    Terrain& terrain = MakeTerrain(scene, {}, {200.0f, 12.0f, 200.0f});
    terrain.heightsFile = "terrain/grove.heights";
    terrain.treesFile = "terrain/grove.trees.json";
    // The terrain keeps plain pointers, and unique_ptr lets the vector grow without moving the
    // templates they point to.
    std::vector<std::unique_ptr<ObjectTemplate>> templates;
    // The names must be in the order used by the committed trees file, as the hook compares them
    // index by index.
    for (const char* name : {"BroadleafTree", "Pine", "Rock", "Bush"}) {
        templates.push_back(std::make_unique<ObjectTemplate>(std::string("templates/") + name + ".json", name));
        terrain.prototypeTemplates.push_back(templates.back().get());
    }
    // Starting from the source folder makes the test independent of the working directory.
    const AssetContext context{std::string(DINOGROVE_SOURCE_DIR) + "/assets", "scenes/Game.json"};
    ASSERT_EQ(TypeOf<Terrain>().afterLoad(terrain, context), "");

    EXPECT_EQ(terrain.heightmapResolution(), 257);
    EXPECT_GE(terrain.treeInstances().size(), 300u);
    float highest = 0.0f;
    // Steps of 0.5 are exact in binary, so the loop ends precisely on the far edge at 200.
    for (float x = 0.0f; x <= 200.0f; x += 0.5f) {
        for (float z = 0.0f; z <= 200.0f; z += 0.5f) {
            highest = std::max(highest, terrain.SampleHeight({x, 0.0f, z}));
        }
    }
    EXPECT_LT(highest, 12.25f);
    EXPECT_LT(terrain.SampleHeight({100.0f, 0.0f, 98.0f}), 1.5f) << "the central clearing";
}

} // namespace
} // namespace dino::test
