/*
 * Checks the mesh built from a terrain's height samples: its normals, winding and size, the grid
 * step that caps its triangles, its ground colours, and when its tiles are rebuilt. The geometry
 * and rebuild tests share one ramp, whose slope and corner heights are known exactly. The limit
 * and colour tests call the render functions directly, without a scene.
 */
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "platform/Terrain.h"
#include "platform/internal/render/TerrainMesh.h"
#include "tests/platform/render/RenderTestScene.h"

namespace dino::test {
namespace {

// A ramp rising along x: 45° when size.x equals size.y.
void MakeRamp(Terrain& terrain, int resolution) {
    terrain.size = {10, 10, 10};
    std::vector<float> heights;
    for (int row = 0; row < resolution; ++row) {
        for (int column = 0; column < resolution; ++column) {
            heights.push_back(static_cast<float>(column) / static_cast<float>(resolution - 1));
        }
    }
    // Heights are fractions of size.y, row by row: with 9 samples, column 4 is 4/8 = 0.5, so 5 m
    // up.
    terrain.SetHeights(resolution, heights);
}

TEST(TerrainMeshTest, NormalsOnASlopeLeanAgainstTheRise) {
    Scene scene;
    Terrain& terrain = scene.CreateObject("Ground").AddComponent<Terrain>();
    MakeRamp(terrain, 9);
    Mesh mesh;
    render::BuildTerrainMesh(terrain, mesh);
    ASSERT_EQ(mesh.positions.size(), 81u);
    ASSERT_EQ(mesh.indices.size(), 8u * 8u * 6u);
    // The ramp climbs 10 m over 10 m, so its unit normal is (-1, 1, 0) / √2.
    const float half = std::sqrt(0.5f);
    for (std::size_t i : {0u, 40u, 80u}) { // an edge, the middle, the far corner
        EXPECT_NEAR(mesh.normals[i].x, -half, 1e-5f);
        EXPECT_NEAR(mesh.normals[i].y, half, 1e-5f);
        EXPECT_NEAR(mesh.normals[i].z, 0.0f, 1e-5f);
    }
    // Triangles face up: cross(b − a, c − a) agrees with the normals.
    const Vector3 a = mesh.positions[mesh.indices[0]];
    const Vector3 b = mesh.positions[mesh.indices[1]];
    const Vector3 c = mesh.positions[mesh.indices[2]];
    EXPECT_GT(Dot(Cross(b - a, c - a), mesh.normals[0]), 0.0f);
    // The far corner is the top of the ramp.
    EXPECT_NEAR(mesh.positions[80].x, 10.0f, 1e-5f);
    EXPECT_NEAR(mesh.positions[80].y, 10.0f, 1e-5f);
}

TEST(TerrainMeshTest, LargeGridsStayUnderTheTriangleLimit) {
    for (int resolution : {2, 257, 513, 1025, 4097}) {
        SCOPED_TRACE(resolution);
        const std::int64_t step = render::TerrainGridStep(resolution);
        // Rounds up, so a last partial cell counts too: 256 intervals at step 3 give 86 cells.
        const std::int64_t cells = (resolution - 1 + step - 1) / step;
        EXPECT_LE(cells * cells * 2, render::kMaxTerrainTriangles);
        if (resolution > 400) { // and not needlessly coarse
            // Halving the step at most quadruples the triangles, so a count within a quarter of
            // the limit would mean a finer step still fitted.
            EXPECT_GT(cells * cells * 2, render::kMaxTerrainTriangles / 4);
        }
    }
}

TEST(TerrainMeshTest, SteepGroundIsRockAndFlatLowGroundIsGrass) {
    const Color grass = render::GroundColor(0.1f, 1.0f);
    const Color rock = render::GroundColor(0.1f, 0.3f);
    EXPECT_GT(grass.g, grass.r);
    EXPECT_NEAR(rock.r, rock.g, 0.05f); // grey
}

TEST_F(RenderTest, TheTerrainTilesAreRebuiltOnlyWhenTheirDataChanges) {
    SceneObject& ground = scene.CreateObject("Ground");
    // Puts the 10 m ramp ahead of the camera, over x -5 to 5 and z 5 to 15.
    ground.transform().SetPosition({-5, -5, 5});
    Terrain& terrain = ground.AddComponent<Terrain>();
    MakeRamp(terrain, 9);
    world->RefreshTerrains();
    const auto tileMeshes = [&] {
        std::set<const Mesh*> meshes;
        for (const DrawBatch& batch : Build().batches) {
            meshes.insert(batch.mesh);
        }
        return meshes;
    };
    const std::set<const Mesh*> first = tileMeshes();
    ASSERT_FALSE(first.empty());
    // Meshes are compared by address, so an equal set means the tiles were kept.
    EXPECT_EQ(tileMeshes(), first);
    // No RefreshTerrains call follows: the next Build alone has to show the new heights.
    MakeRamp(terrain, 5);
    const std::set<const Mesh*> second = tileMeshes();
    ASSERT_FALSE(second.empty());
    for (const Mesh* mesh : second) {
        EXPECT_EQ(first.count(mesh), 0u);
    }
}

} // namespace
} // namespace dino::test
