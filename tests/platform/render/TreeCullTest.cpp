/*
 * Checks that culling trees by grid cells draws the same trees as testing each one alone. A flat
 * 300 by 300 terrain gets a grove of posts, and CollectTreeDraws supplies a sphere and a matrix
 * for each tree. For each camera pose the test builds the draw list, works out the expected trees
 * from those spheres, and compares them by world position with the instances in the batches.
 * Quality level and camera have to be set before Build, because the list is read straight after
 * it.
 */
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Lighting.h"
#include "platform/ObjectTemplate.h"
#include "platform/Terrain.h"
#include "platform/internal/render/RenderMath.h"
#include "platform/internal/render/TreeDraws.h"
#include "tests/platform/render/RenderTestScene.h"

namespace dino::test {
namespace {

struct Pose {
    const char* name;
    Vector3 eye;
    float yaw;   // degrees about +y
    float pitch; // degrees, down
    // Index into world->qualityLevels(). The same number goes to SetQualityLevel, so the build and
    // the expected reach use one draw distance.
    int level;
};

using Spot = std::tuple<float, float, float>;

// Takes the translation from elements 12 to 14. A tuple brings the ordering that the sorts need
// and an exact comparison without tolerance.
Spot SpotOf(const Matrix4x4& world) {
    return {world.m[12], world.m[13], world.m[14]};
}

// Trees are culled by cells of a grid before one by one: whatever the cells cull or keep
// untested, the trees drawn in the view must be the ones whose own sphere the view test keeps,
// and the counts must be those of one test per tree.
TEST_F(RenderTest, TreesCulledByCellsAreTheOnesTheirOwnSpheresCull) {
    SceneObject& sun = scene.CreateObject("Sun");
    sun.transform().SetRotation(Quaternion::Euler({50, 30, 0}));
    sun.AddComponent<DirectionalLight>().shadows = true;
    SceneObject& ground = scene.CreateObject("Ground");
    ground.transform().SetPosition({-150, 0, -150});
    Terrain& terrain = ground.AddComponent<Terrain>();
    terrain.size = {300, 10, 300};
    terrain.SetHeights(2, {0, 0, 0, 0});
    ObjectTemplate post("templates/trees/Post", "Post");
    post.root().AddComponent<MeshRenderer>().SetPrimitive(PrimitiveType::Cube, Color::White());
    post.root().transform().SetLocalScale({1.5f, 4.0f, 1.5f});
    terrain.prototypeTemplates = {&post};
    terrain.RefreshPrototypes();
    // 45 * 45 = 2025 trees, about 300 / 45 = 6.7 units apart. The sine moves x by at most 0.3 of a
    // step, so positions stay between 0 and 1.
    std::vector<TreeInstance> trees;
    for (int row = 0; row < 45; ++row) {
        for (int column = 0; column < 45; ++column) {
            TreeInstance tree;
            // A little off the grid, so trees straddle cell edges.
            tree.position = {(static_cast<float>(column) + 0.5f + 0.3f * std::sin(static_cast<float>(row))) / 45.0f,
                             0.0f, (static_cast<float>(row) + 0.5f) / 45.0f};
            tree.rotation = 0.1f * static_cast<float>(column);
            trees.push_back(tree);
        }
    }
    terrain.SetTreeInstances(trees);
    world->RefreshTerrains();
    std::vector<render::TreeDraw> draws;
    render::CollectTreeDraws(terrain, draws);
    // Has to end the test on failure, since draws.front() below needs an entry.
    ASSERT_EQ(draws.size(), trees.size());

    const Pose poses[] = {
        {"in the middle, looking along +z", {0, 2, 0}, 0, 10, 1},
        {"in the middle, turned half about", {0, 2, 0}, 190, 10, 1},
        {"at a corner, looking across the grove", {-140, 30, -140}, 45, 20, 1},
        {"high above, looking down", {0, 120, -20}, 0, 80, 1},
        {"outside the grove, looking away", {0, 5, -200}, 180, 0, 1},
        {"close range without shadows", {20, 2, 30}, 300, 5, 0},
    };
    for (const Pose& pose : poses) {
        SCOPED_TRACE(pose.name);
        Application::Of(scene)->quality().SetQualityLevel(pose.level);
        camera->transform().SetPosition(pose.eye);
        camera->transform().SetRotation(Quaternion::Euler({pose.pitch, pose.yaw, 0}));
        Build();

        const render::Frustum frustum(render::ToGlm(list.view.viewProjection));
        const float reach = world->qualityLevels()[static_cast<std::size_t>(pose.level)].drawDistance;
        std::vector<Spot> expected;
        for (const render::TreeDraw& draw : draws) {
            // Distance to the near side of the sphere: a centre 10 away with radius 3 counts as 7,
            // and an eye inside the sphere as 0.
            const float distance = std::max(Distance(list.view.position, draw.center) - draw.radius, 0.0f);
            if (distance <= reach && frustum.OverlapsSphere(draw.center, draw.radius)) {
                expected.push_back(SpotOf(draw.world));
            }
        }
        std::vector<Spot> drawn;
        for (const DrawBatch& batch : list.batches) {
            if (batch.mesh != draws.front().mesh) {
                continue;
            }
            // A negative viewCount means the whole batch is in view. Otherwise only the first
            // viewCount instances are, and the rest must not be taken as drawn.
            const auto inView =
                static_cast<std::size_t>(batch.viewCount < 0 ? batch.instances.size() : batch.viewCount);
            for (std::size_t i = 0; i < inView; ++i) {
                drawn.push_back(SpotOf(batch.instances[i].world));
            }
        }
        // Order carries no meaning here, but a tree missed or drawn twice still makes the lists
        // differ.
        std::sort(expected.begin(), expected.end());
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, expected);
        // Guards against a pose that sees the whole grove and so proves nothing about culling.
        EXPECT_GT(trees.size(), expected.size());
        if (pose.yaw == 0.0f || pose.yaw == 45.0f) {
            EXPECT_FALSE(expected.empty());
        }
        // One consideration per tree, and every tree out of the view counted as culled.
        EXPECT_GE(list.stats.considered, static_cast<std::int32_t>(trees.size()));
        EXPECT_GE(list.stats.culled, static_cast<std::int32_t>(trees.size() - expected.size()));
    }
}

} // namespace
} // namespace dino::test
