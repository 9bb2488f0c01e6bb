/*
 * Checks that baking turns terrain and static colliders into a mesh, refuses unusable input, gives
 * repeatable bytes, and that the mesh reaches the scene's navigation service. Most cases bake a
 * small world and ask the service for the mesh point nearest to an obstacle; the distance to it
 * shows whether the ground there was cut away. The later cases vary the order in which service,
 * builder and agents come together, and check that mesh and agents find each other either way and
 * part when the builder goes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "NavigationTestSupport.h"
#include "platform/ObjectTemplate.h"
#include "platform/internal/navigation/NavMeshBaker.h"
#include "platform/internal/navigation/NavMeshData.h"
#include "platform/internal/navigation/NavMeshFile.h"
#include "platform/internal/navigation/NavMeshGeometry.h"

namespace dino::test {
namespace {

/// How far the nearest mesh point to `p` lies from it across the ground.
float PushedOut(const NavigationService& service, const Vector3& p) {
    // If no point is found the test is marked as failed but goes on, and the distance returned
    // then means nothing. Height is left out of the distance, so a point above the ground is not
    // counted as pushed away.
    Vector3 onMesh;
    EXPECT_TRUE(service.SamplePosition(p, onMesh));
    return HorizontalDistance(onMesh, p);
}

TEST(NavigationSurfaceBuilder, BakesTheTerrainAndCarvesAStaticCapsule) {
    NavWorld world;
    world.StaticCapsule({0.0f, 0.0f, 0.0f}, 1.0f, 3.0f);
    ASSERT_TRUE(world.builder->Bake()) << world.builder->lastError();
    EXPECT_TRUE(world.builder->hasNavMesh());
    EXPECT_TRUE(world.service->hasNavMesh());
    // Blocked out to the trunk plus the agent radius (0.5), within a cell or so.
    EXPECT_NEAR(PushedOut(*world.service, {0.0f, 0.0f, 0.0f}), 1.5f, 0.35f);
    // Open ground lies on the mesh itself, so the nearest point is almost the point asked for.
    // Close to the edge the agent's radius is taken off, as it is around an obstacle.
    EXPECT_LT(PushedOut(*world.service, {6.0f, 0.0f, 6.0f}), 0.01f);
    EXPECT_GT(PushedOut(*world.service, {19.9f, 0.0f, 0.0f}), 0.3f) << "the map's edge is eroded too";
}

TEST(NavigationSurfaceBuilder, BakesOnlySolidCollidersOnActiveStaticObjects) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> make;
        bool isStatic;
        bool blocks;
    };
    // Each shape is built at the origin, the point probed below. The last four cases keep a
    // collider on a static object but take away one other condition, and the moving box lacks just
    // the static flag, so a wrong result points at a single rule.
    const std::vector<Case> cases = {
        {"static sphere", [](SceneObject& o) { o.AddComponent<SphereCollider>().SetRadius(1.0f); }, true, true},
        {"static box",
         [](SceneObject& o) {
             o.AddComponent<BoxCollider>().SetSize({2.0f, 2.0f, 2.0f});
         },
         true, true},
        {"scaled static capsule",
         [](SceneObject& o) {
             o.AddComponent<CapsuleCollider>();
             o.transform().SetLocalScale({2.0f, 2.0f, 2.0f});
         },
         true, true},
        {"tilted static capsule",
         [](SceneObject& o) {
             o.AddComponent<CapsuleCollider>().SetRadius(1.0f);
             // Lays the capsule on its side along x, so the bake has to follow the object's
             // rotation and cannot assume an upright trunk.
             o.transform().SetEulerAngles({0.0f, 0.0f, 90.0f});
         },
         true, true},
        {"moving box",
         [](SceneObject& o) {
             o.AddComponent<BoxCollider>().SetSize({2.0f, 2.0f, 2.0f});
         },
         false, false},
        {"static trigger",
         [](SceneObject& o) {
             auto& b = o.AddComponent<BoxCollider>();
             b.SetSize({2.0f, 2.0f, 2.0f});
             // A trigger has a shape but is not solid, so agents may walk through it.
             b.SetTrigger(true);
         },
         true, false},
        {"disabled collider", [](SceneObject& o) { o.AddComponent<SphereCollider>().SetEnabled(false); }, true, false},
        {"inactive object",
         [](SceneObject& o) {
             o.AddComponent<SphereCollider>().SetRadius(1.0f);
             o.SetActive(false);
         },
         true, false},
        {"high above the ground",
         [](SceneObject& o) {
             o.AddComponent<SphereCollider>().SetRadius(1.0f);
             // The sphere's underside is at 5 m, which leaves room to walk beneath it.
             o.transform().SetPosition({0.0f, 6.0f, 0.0f});
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavWorld world;
        SceneObject& object = world.scene.CreateObject(c.name);
        object.SetStatic(c.isStatic);
        c.make(object);
        // The bake must succeed even where nothing blocks; an ignored collider is not an error.
        ASSERT_TRUE(world.builder->Bake()) << world.builder->lastError();
        // A blocking shape of radius 1 pushes the nearest point out to about 1.5 m with the
        // agent's 0.5 added, while free ground gives about 0. A threshold of 1 separates the two,
        // and comparing with `blocks` tests both directions.
        EXPECT_EQ(PushedOut(*world.service, {0.0f, 0.0f, 0.0f}) > 1.0f, c.blocks);
    }
}

TEST(NavigationSurfaceBuilder, ObstaclesThinnerThanACellStillBlock) {
    for (const bool box : {false, true}) {
        SCOPED_TRACE(box ? "box" : "capsule");
        NavWorld world;
        world.builder->cellSize = 0.5f;
        // On a cell corner, where no cell centre lies within the trunk.
        SceneObject& trunk = world.scene.CreateObject("Trunk");
        // With 0.5 m cells the nearest centres are 0.25 m away on both axes, about 0.35 m in all.
        // The capsule reaches 0.1 m and the box about 0.14 m at its corners, so testing cell
        // centres alone would miss them.
        trunk.transform().SetPosition({5.0f, 0.0f, 5.0f});
        trunk.SetStatic(true);
        if (box) {
            trunk.AddComponent<BoxCollider>().SetSize({0.2f, 2.0f, 0.2f});
        } else {
            trunk.AddComponent<CapsuleCollider>().SetRadius(0.1f);
        }
        ASSERT_TRUE(world.builder->Bake());
        EXPECT_GT(PushedOut(*world.service, {5.0f, 0.0f, 5.0f}), 0.5f);
    }
}

TEST(NavigationSurfaceBuilder, RefusesWhatItCannotBake) {
    struct Case {
        const char* name;
        std::function<void(NavWorld&)> spoil;
        const char* message;
    };
    // NaN is worth its own case because every ordered comparison with it is false, so a plain "not
    // above zero" test would let it through. The 40 m capsule covers the whole map and leaves
    // valid input with an empty result, which must count as a failure too.
    const std::vector<Case> cases = {
        {"no terrain", [](NavWorld& w) { w.scene.RemoveComponentNow(*w.terrain); }, "no terrain"},
        {"no heights", [](NavWorld& w) { w.terrain->SetHeights(0, {}); }, "has no heights"},
        {"a vertical slope limit", [](NavWorld& w) { w.builder->agentMaxSlope = 90.0f; }, "agentMaxSlope"},
        {"a negative radius", [](NavWorld& w) { w.builder->agentRadius = -1.0f; }, "agentRadius"},
        {"a cell of NaN", [](NavWorld& w) { w.builder->cellSize = std::nanf(""); }, "cellSize"},
        {"everything blocked", [](NavWorld& w) { w.StaticCapsule({}, 40.0f, 4.0f); }, "no walkable ground"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavWorld world;
        // Spoiled before the first bake, so the world has no earlier mesh and hasNavMesh must stay
        // false.
        c.spoil(world);
        EXPECT_FALSE(world.builder->Bake());
        EXPECT_NE(world.builder->lastError().find(c.message), std::string::npos) << world.builder->lastError();
        EXPECT_FALSE(world.builder->hasNavMesh());
    }
}

TEST(NavigationSurfaceBuilder, SameInputGivesTheSameBytes) {
    const auto bake = [](std::int32_t threads) {
        // The world is built afresh for each bake, so equal bytes cover gathering the geometry,
        // baking and saving, not just a repeated call on the same objects.
        NavWorld world(60.0f, 61,
                       [](float x, float z) { return 0.1f + 0.05f * std::sin(x * 0.3f) * std::cos(z * 0.2f); });
        for (int i = 0; i < 12; ++i) {
            // Spreads twelve trunks of varied size without random numbers. For i = 7 the centre is
            // x = 4.5, z = 0 and the radius 0.5.
            world.StaticCapsule({-20.0f + 3.5f * i, 0.0f, 2.0f * (i % 5) - 4.0f}, 0.4f + 0.1f * (i % 3), 2.0f);
        }
        EXPECT_TRUE(world.builder->Bake());
        const std::string path = TempPath("determinism-" + std::to_string(threads) + ".navmesh");
        EXPECT_TRUE(world.builder->Save(path));
        return ReadAll(path);
    };
    const std::vector<char> first = bake(0);
    // Two failed reads would both be empty and compare equal, so the first result is checked for
    // content.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, bake(0));
}

TEST(NavigationSurfaceBuilder, ThreadCountDoesNotChangeTheBake) {
    NavWorld world(60.0f, 61, [](float x, float) { return 0.02f * x; });
    world.StaticCapsule({3.0f, 0.0f, 3.0f}, 1.0f, 2.0f);
    world.StaticCapsule({-10.0f, 0.0f, 7.0f}, 0.5f, 2.0f);
    // The input is gathered once and handed to both bakers, so the thread count is the one thing
    // that differs between them.
    NavMeshBakeInput input;
    ASSERT_TRUE(AddTerrainGround(*world.terrain, input).empty());
    AddStaticObstacles(world.scene, input);
    // Makes sure both trunks arrived; comparing bakes of bare terrain would test less.
    ASSERT_EQ(input.capsules.size(), 2u);
    const NavMeshBakeResult alone = NavMeshBaker({}, 1).Bake(input);
    const NavMeshBakeResult many = NavMeshBaker({}, 7).Bake(input);
    ASSERT_TRUE(alone.Ok()) << alone.error;
    // With a single tile there would be no work to divide, and the comparison below would prove
    // nothing about threads.
    EXPECT_GT(alone.navMesh.tiles.size(), 1u) << "the map should span several tiles";
    // Comparing the encoded bytes also catches tiles that come out in a different order.
    EXPECT_EQ(EncodeNavMesh(alone.navMesh), EncodeNavMesh(many.navMesh));
}

TEST(NavigationSurfaceBuilder, AMeshLoadedIntoATemplateComesWithEveryInstance) {
    NavWorld baked;
    ASSERT_TRUE(baked.builder->Bake());
    const std::string path = TempPath("template.navmesh");
    ASSERT_TRUE(baked.builder->Save(path));

    ObjectTemplate level("level", "Level");
    auto& builder = level.root().AddComponent<NavigationSurfaceBuilder>();
    // Loaded while no scene or service is involved; the mesh is held by the template's own
    // builder.
    ASSERT_TRUE(builder.Load(path));
    Scene scene;
    NavigationService& service = InstallNavigation(scene);
    // The template is not part of the scene, so its mesh must not show up until an instance is
    // made.
    EXPECT_FALSE(service.hasNavMesh());
    scene.Instantiate(level);
    EXPECT_TRUE(service.hasNavMesh());
    SceneObject& walker = scene.CreateObject("Walker");
    auto& agent = walker.AddComponent<NavigationAgent>();
    // A destination can be set only if the instance's mesh really reached the service and the
    // agent was placed on it.
    EXPECT_TRUE(agent.SetDestination({5.0f, 0.0f, 5.0f}));
}

TEST(NavigationSurfaceBuilder, InstallingTheServiceLaterPicksUpMeshAndAgents) {
    Scene scene;
    // This second world exists just to produce the file; the scene under test has no navigation
    // service yet.
    NavWorld baked;
    ASSERT_TRUE(baked.builder->Bake());
    const std::string path = TempPath("late.navmesh");
    ASSERT_TRUE(baked.builder->Save(path));
    SceneObject& level = scene.CreateObject("Level");
    // The builder gets its mesh, and the agent below is added, before there is a service to report
    // to. Installing it must therefore search the scene for both.
    ASSERT_TRUE(level.AddComponent<NavigationSurfaceBuilder>().Load(path));
    SceneObject& walker = scene.CreateObject("Walker");
    auto& agent = walker.AddComponent<NavigationAgent>();
    EXPECT_FALSE(agent.isOnNavMesh());
    NavigationService& service = InstallNavigation(scene);
    // The repeated call must not enter the agent a second time either, which the count of 1 below
    // confirms.
    EXPECT_EQ(&InstallNavigation(scene), &service) << "installing twice gives the same service";
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_EQ(service.agentCount(), 1);
}

TEST(NavigationSurfaceBuilder, RemovingTheBuilderTakesTheMeshAway) {
    NavWorld world;
    ASSERT_TRUE(world.builder->Bake());
    NavigationAgent& agent = world.Agent({2.0f, 0.0f, 2.0f});
    ASSERT_TRUE(agent.isOnNavMesh());
    // Destroys the builder, so `world.builder` must not be used after this line. Service and agent
    // have to lose the mesh at once, before another frame runs.
    world.scene.RemoveComponentNow(*world.builder);
    EXPECT_FALSE(world.service->hasNavMesh());
    EXPECT_FALSE(agent.isOnNavMesh());
    // Lets frames pass with an agent whose mesh is gone, then checks that a new request is
    // refused.
    world.Run(0.1f);
    EXPECT_FALSE(agent.SetDestination({0.0f, 0.0f, 0.0f}));
}

} // namespace
} // namespace dino::test
