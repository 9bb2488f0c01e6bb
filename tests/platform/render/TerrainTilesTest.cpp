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
        Mesh grid;
        render::BuildTerrainMesh(terrain, grid);
        std::set<Corner> gridCorners;
        for (const Vector3& p : grid.positions) {
            gridCorners.insert({p.x, p.y, p.z});
        }
        std::vector<render::TerrainTile> tiles;
        render::SplitTerrainMesh(grid, tiles);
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
    Mesh grid;
    render::BuildTerrainMesh(terrain, grid);
    std::vector<render::TerrainTile> tiles;
    render::SplitTerrainMesh(grid, tiles);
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
    EXPECT_EQ(render::TerrainLodFor(0.0f), 0);
    EXPECT_EQ(render::TerrainLodFor(1000.0f), render::kTerrainLods - 1);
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
