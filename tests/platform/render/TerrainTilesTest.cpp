#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/Terrain.h"
#include "platform/internal/render/TerrainMesh.h"
#include "platform/internal/render/TerrainTiles.h"
#include "tests/platform/render/RenderTestScene.h"

namespace dino::test {
namespace {

// Rolling ground, so a tile that lost or shifted a vertex shows up in the heights.
void MakeHills(Terrain& terrain, int resolution, const Vector3& size) {
    terrain.size = size;
    std::vector<float> heights;
    for (int row = 0; row < resolution; ++row) {
        for (int column = 0; column < resolution; ++column) {
            heights.push_back(0.5f + 0.5f * std::sin(column * 0.7f) * std::cos(row * 0.45f));
        }
    }
    terrain.SetHeights(resolution, heights);
}

using Corner = std::tuple<float, float, float>;

// A terrain's grid mesh, the set of its sample points, and the tiles cut from it.
struct CutGround {
    Mesh grid;
    std::set<Corner> corners;
    std::vector<render::TerrainTile> tiles;
};

CutGround Cut(const Terrain& terrain) {
    CutGround ground;
    render::BuildTerrainMesh(terrain, ground.grid);
    for (const Vector3& p : ground.grid.positions) {
        ground.corners.insert({p.x, p.y, p.z});
    }
    render::SplitTerrainMesh(ground.grid, ground.tiles);
    return ground;
}

// Each full-detail tile's top surface (the triangles whose corners all lie on the grid, not on a
// skirt) as sorted triples of corners, so a cell drawn twice or missed shows up.
std::multiset<std::set<Corner>> TopTriangles(const Mesh& mesh, const std::set<Corner>& grid) {
    std::multiset<std::set<Corner>> triangles;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        std::set<Corner> corners;
        for (std::size_t k = 0; k < 3; ++k) {
            const Vector3& p = mesh.positions[mesh.indices[i + k]];
            corners.insert({p.x, p.y, p.z});
        }
        if (corners.size() == 3 &&
            std::all_of(corners.begin(), corners.end(), [&](const Corner& c) { return grid.count(c) == 1; })) {
            triangles.insert(corners);
        }
    }
    return triangles;
}

struct TileCase {
    int resolution;
    int tilesPerSide;
};

TEST(TerrainTilesTest, FullDetailTilesHoldEveryTriangleOfTheGridOnce) {
    for (const TileCase c : {TileCase{33, render::kTerrainTilesPerSide}, TileCase{30, render::kTerrainTilesPerSide},
                             TileCase{4, 3}, TileCase{2, 1}}) {
        SCOPED_TRACE(c.resolution);
        Scene scene;
        Terrain& terrain = scene.CreateObject("Ground").AddComponent<Terrain>();
        MakeHills(terrain, c.resolution, {64, 8, 64});
        const auto [grid, gridCorners, tiles] = Cut(terrain);
        ASSERT_EQ(tiles.size(), static_cast<std::size_t>(c.tilesPerSide * c.tilesPerSide));

        std::multiset<std::set<Corner>> fromTiles;
        for (const render::TerrainTile& tile : tiles) {
            const auto top = TopTriangles(*tile.lods[0], gridCorners);
            fromTiles.insert(top.begin(), top.end());
            // The bounds hold the tile at every level of detail.
            for (const auto& lod : tile.lods) {
                for (const Vector3& p : lod->positions) {
                    const Vector3 d = p - tile.bounds.center;
                    EXPECT_LE(std::abs(d.x), tile.bounds.extents.x + 1e-4f);
                    EXPECT_LE(std::abs(d.y), tile.bounds.extents.y + 1e-4f);
                    EXPECT_LE(std::abs(d.z), tile.bounds.extents.z + 1e-4f);
                }
            }
        }
        EXPECT_EQ(fromTiles, TopTriangles(grid, gridCorners));
    }
}

TEST(TerrainTilesTest, CoarserLevelsKeepTheTileEdgesAndDropTriangles) {
    Scene scene;
    Terrain& terrain = scene.CreateObject("Ground").AddComponent<Terrain>();
    MakeHills(terrain, 65, {100, 10, 100});
    const auto [grid, gridCorners, tiles] = Cut(terrain);
    ASSERT_FALSE(tiles.empty());
    for (const render::TerrainTile& tile : tiles) {
        for (std::size_t lod = 1; lod < tile.lods.size(); ++lod) {
            EXPECT_LT(tile.lods[lod]->indices.size(), tile.lods[lod - 1]->indices.size());
        }
        // The tile's four corners stay where the grid has them at every level, so neighbours meet.
        const int count = 65;
        for (const int column : {tile.firstColumn, tile.lastColumn}) {
            for (const int row : {tile.firstRow, tile.lastRow}) {
                const Vector3 corner = grid.positions[static_cast<std::size_t>(row * count + column)];
                for (const auto& mesh : tile.lods) {
                    EXPECT_TRUE(std::any_of(mesh->positions.begin(), mesh->positions.end(),
                                            [&](const Vector3& p) { return Distance(p, corner) < 1e-5f; }));
                }
            }
        }
    }
}

// Tiles of a terrain whose height fraction at each sample `heightAt` gives.
template <typename HeightAt>
std::vector<render::TerrainTile> TilesOf(int resolution, const Vector3& size, HeightAt heightAt) {
    Scene scene;
    Terrain& terrain = scene.CreateObject("Ground").AddComponent<Terrain>();
    terrain.size = size;
    std::vector<float> heights;
    for (int row = 0; row < resolution; ++row) {
        for (int column = 0; column < resolution; ++column) {
            heights.push_back(heightAt(column, row));
        }
    }
    terrain.SetHeights(resolution, heights);
    return Cut(terrain).tiles;
}

float LargestError(const render::TerrainTile& tile, int lod) {
    float worst = 0.0f;
    for (const render::TerrainErrorBlock& block : tile.errorBlocks) {
        worst = std::max(worst, block.heightErrors[static_cast<std::size_t>(lod)]);
    }
    return worst;
}

// 33 samples over 32 m (a metre a cell), heights up to 10 m: a plane, tilted both ways, is drawn
// exactly at every level; a single raised sample that the coarser levels skip is missed by its
// full height, in its own block only.
TEST(TerrainTilesTest, HeightErrorsAreWhatTheCoarserLevelsMissOfTheGrid) {
    const Vector3 size{32, 10, 32};
    const auto plane = TilesOf(33, size, [](int column, int row) { return 0.1f + 0.015f * column + 0.01f * row; });
    ASSERT_EQ(plane.size(), 16u);
    for (const render::TerrainTile& tile : plane) {
        for (int lod = 0; lod < render::kTerrainLods; ++lod) {
            EXPECT_NEAR(LargestError(tile, lod), 0.0f, 1e-4f);
        }
    }
    // Sample (column 13, row 5) lies in tile (1, 0), which spans columns 8..16, rows 0..8.
    const auto spike = TilesOf(33, size, [](int column, int row) { return column == 13 && row == 5 ? 0.3f : 0.0f; });
    for (const render::TerrainTile& tile : spike) {
        const bool holdsIt = tile.column == 1 && tile.row == 0;
        EXPECT_EQ(LargestError(tile, 0), 0.0f);
        for (int lod = 1; lod < render::kTerrainLods; ++lod) {
            EXPECT_NEAR(LargestError(tile, lod), holdsIt ? 3.0f : 0.0f, 1e-4f) << tile.column << "," << tile.row;
        }
    }
}

TEST(TerrainTilesTest, AVerticalErrorLooksSmallerFromAboveAndFarAway) {
    // A 10 × 1 × 10 box on the ground, centred on the origin.
    const render::Box box{{0, 0.5f, 0}, {5, 0.5f, 5}};
    struct Case {
        Vector3 eye;
        float seen; // r / (r² + z²) at its largest over the box
    };
    for (const Case c : {Case{{0, 5, 0}, 1.0f / 8.0f},               // 4 m above: r = z = 4 is inside the box
                         Case{{0, 21, 0}, 7.07f / (50.0f + 400.0f)}, // too high: the farthest corner
                         Case{{25, 1, 0}, 1.0f / 20.0f},             // level with the top, 20 m away
                         Case{{25, 3, 0}, 20.0f / 404.0f}}) {        // 2 m above the top, 20 m away
        EXPECT_NEAR(render::VerticalSpanSeen(c.eye, box), c.seen, 1e-3f) << c.eye.x << "," << c.eye.y;
    }
    EXPECT_TRUE(std::isinf(render::VerticalSpanSeen({1, 0.5f, 1}, box)));
}

TEST(TerrainTilesTest, FlatGroundIsDrawnAtTheCoarsestLevelEvenWithTheEyeOnIt) {
    const auto flat = TilesOf(129, {200, 10, 200}, [](int, int) { return 0.3f; });
    const float pixelsPerMetre = render::TerrainPixelsPerMetre(60.0f, 720.0f);
    for (const render::TerrainTile& tile : flat) {
        const Vector3 middle = tile.bounds.center;
        EXPECT_EQ(render::TerrainLodFor(tile, {middle.x, 3.0f, middle.z}, pixelsPerMetre), render::kTerrainLods - 1);
    }
}

// Rolling hills about 2 m high and 10 m across: the tile under the eye keeps every sample, and
// the same tile seen from farther and farther away never gets finer and ends at the coarsest.
TEST(TerrainTilesTest, BumpyGroundIsFullDetailNearTheEyeAndCoarserFarAway) {
    const auto hills = TilesOf(129, {200, 4, 200}, [](int column, int row) {
        return 0.5f + 0.25f * std::sin(column * 0.5f) * std::cos(row * 0.4f);
    });
    const float pixelsPerMetre = render::TerrainPixelsPerMetre(60.0f, 720.0f);
    const render::TerrainTile& tile = hills[5];
    const Vector3 middle = tile.bounds.center;
    const float top = middle.y + tile.bounds.extents.y;
    EXPECT_EQ(render::TerrainLodFor(tile, {middle.x, top + 2.0f, middle.z}, pixelsPerMetre), 0);
    std::int32_t previous = 0;
    for (const float away : {10.0f, 50.0f, 200.0f, 800.0f, 3000.0f}) {
        const std::int32_t lod = render::TerrainLodFor(tile, {middle.x + 25.0f + away, top, middle.z}, pixelsPerMetre);
        EXPECT_GE(lod, previous) << away;
        previous = lod;
    }
    EXPECT_EQ(previous, render::kTerrainLods - 1);
    // A narrower view magnifies: the same distance needs finer detail.
    const Vector3 eye{middle.x + 25.0f + 200.0f, top, middle.z};
    EXPECT_LE(render::TerrainLodFor(tile, eye, render::TerrainPixelsPerMetre(10.0f, 720.0f)),
              render::TerrainLodFor(tile, eye, pixelsPerMetre));
}

// Along one tile edge (the vertices at `across` == `at` on axis 0 for x, 2 for z), the surface's
// edge and the bottom of its skirt as heights by position along the edge, linear in between.
struct EdgeProfile {
    std::map<float, float> top, bottom;
    static float At(const std::map<float, float>& line, float along) {
        const auto high = line.lower_bound(along);
        if (high == line.end() || high == line.begin() || high->first == along) {
            return high == line.end() ? std::prev(high)->second : high->second;
        }
        const auto low = std::prev(high);
        const float t = (along - low->first) / (high->first - low->first);
        return low->second + t * (high->second - low->second);
    }
};

EdgeProfile ProfileOf(const Mesh& mesh, const std::set<Corner>& grid, int across, float at) {
    EdgeProfile profile;
    const int alongAxis = 2 - across;
    for (const Vector3& p : mesh.positions) {
        const float a[3] = {p.x, p.y, p.z};
        if (std::abs(a[across] - at) < 1e-4f) {
            (grid.count({p.x, p.y, p.z}) == 1 ? profile.top : profile.bottom)[a[alongAxis]] = p.y;
        }
    }
    return profile;
}

// Whatever levels two neighbouring tiles are drawn at, the step between their edges is covered:
// at every grid sample along the seam the higher edge's skirt reaches down to the lower edge.
TEST(TerrainTilesTest, SkirtsCloseTheSeamBetweenAnyTwoLevels) {
    Scene scene;
    Terrain& terrain = scene.CreateObject("Ground").AddComponent<Terrain>();
    terrain.size = {64, 12, 64};
    std::vector<float> heights;
    for (int row = 0; row < 65; ++row) {
        for (int column = 0; column < 65; ++column) {
            heights.push_back(0.5f + 0.3f * std::sin(column * 1.3f + row * 0.4f) * std::cos(row * 0.9f));
        }
    }
    terrain.SetHeights(65, heights);
    // Plain references, not structured bindings: the lambda below captures them.
    const CutGround ground = Cut(terrain);
    const Mesh& grid = ground.grid;
    const std::set<Corner>& gridCorners = ground.corners;
    const std::vector<render::TerrainTile>& tiles = ground.tiles;
    const auto tileAt = [&](int column, int row) -> const render::TerrainTile& {
        return tiles[static_cast<std::size_t>(row * render::kTerrainTilesPerSide + column)];
    };
    int seamsChecked = 0;
    for (const render::TerrainTile& a : tiles) {
        for (const int across : {0, 2}) {
            const int column = a.column + (across == 0 ? 1 : 0), row = a.row + (across == 2 ? 1 : 0);
            if (column >= render::kTerrainTilesPerSide || row >= render::kTerrainTilesPerSide) {
                continue;
            }
            const render::TerrainTile& b = tileAt(column, row);
            const int sample = across == 0 ? a.lastColumn : a.lastRow;
            const float at = across == 0 ? grid.positions[static_cast<std::size_t>(sample)].x
                                         : grid.positions[static_cast<std::size_t>(sample * 65)].z;
            for (int la = 0; la < render::kTerrainLods; ++la) {
                for (int lb = 0; lb < render::kTerrainLods; ++lb) {
                    const EdgeProfile pa = ProfileOf(*a.lods[static_cast<std::size_t>(la)], gridCorners, across, at);
                    const EdgeProfile pb = ProfileOf(*b.lods[static_cast<std::size_t>(lb)], gridCorners, across, at);
                    ASSERT_FALSE(pa.top.empty() || pa.bottom.empty() || pb.top.empty() || pb.bottom.empty());
                    for (const auto& [along, height] : pa.top) {
                        const float ha = EdgeProfile::At(pa.top, along), hb = EdgeProfile::At(pb.top, along);
                        const float bottom =
                            ha >= hb ? EdgeProfile::At(pa.bottom, along) : EdgeProfile::At(pb.bottom, along);
                        EXPECT_LE(bottom, std::min(ha, hb) + 1e-4f) << "levels " << la << "/" << lb << " at " << along;
                    }
                    ++seamsChecked;
                }
            }
        }
    }
    EXPECT_EQ(seamsChecked, 2 * render::kTerrainTilesPerSide * (render::kTerrainTilesPerSide - 1) * 9);
}

TEST(TerrainTilesTest, AMeshThatIsNoGridGivesNoTiles) {
    Mesh odd;
    odd.positions.assign(10, Vector3::Zero());
    odd.normals.assign(10, Vector3::Up());
    std::vector<render::TerrainTile> tiles;
    render::SplitTerrainMesh(odd, tiles);
    EXPECT_TRUE(tiles.empty());
    render::SplitTerrainMesh(Mesh{}, tiles);
    EXPECT_TRUE(tiles.empty());
}

// The camera stands in the middle of a 200 m terrain looking along +z: the tiles behind it are
// culled one by one, and turning round swaps which are drawn.
TEST_F(RenderTest, TerrainTilesAreCulledOneByOne) {
    SceneObject& ground = scene.CreateObject("Ground");
    ground.transform().SetPosition({-100, -5, -100});
    Terrain& terrain = ground.AddComponent<Terrain>();
    MakeHills(terrain, 129, {200, 4, 200});
    world->RefreshTerrains();
    const auto drawnTiles = [&] {
        std::set<const Mesh*> meshes;
        for (const DrawBatch& batch : Build().batches) {
            EXPECT_FALSE(batch.castsShadows); // the ground casts no shadow
            meshes.insert(batch.mesh);
        }
        return meshes;
    };
    const std::set<const Mesh*> ahead = drawnTiles();
    const auto all = static_cast<std::size_t>(render::kTerrainTilesPerSide * render::kTerrainTilesPerSide);
    EXPECT_GT(ahead.size(), 4u);
    EXPECT_LT(ahead.size(), all / 2 + render::kTerrainTilesPerSide);
    EXPECT_EQ(list.stats.considered - list.stats.culled, static_cast<int>(ahead.size()));
    camera->transform().SetRotation(Quaternion::AngleAxis(180.0f, Vector3::Up()));
    const std::set<const Mesh*> behind = drawnTiles();
    EXPECT_GT(behind.size(), 4u);
    std::size_t both = 0;
    for (const Mesh* mesh : behind) {
        both += ahead.count(mesh);
    }
    // Only the row of tiles the camera stands on can be seen both ways.
    EXPECT_LE(both, static_cast<std::size_t>(render::kTerrainTilesPerSide) * 2);
}

} // namespace
} // namespace dino::test
