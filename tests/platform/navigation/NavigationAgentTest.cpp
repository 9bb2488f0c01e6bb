/*
 * Checks how navigation agents walk, turn, stop and stay on the mesh, by stepping a small world
 * and looking at their transforms. A case usually bakes the ground, creates an agent, gives it a
 * destination and runs frames until a time or a condition is reached. The mesh normally has to
 * exist before a destination is set, because requests fail without one. Other cases change
 * something midway, such as the object's position, the time scale, the number of agents or the
 * mesh itself, and check that the agent copes. Positions are mostly compared across the ground,
 * since the mesh follows the terrain's height only approximately.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "NavigationTestSupport.h"

namespace dino::test {
namespace {

// Heading in degrees from the forward vector: 0 along +z, 90 along +x, -90 along -x. Taking x
// before z in atan2 is what puts zero at +z.
float Yaw(const Transform& transform) {
    const Vector3 f = transform.forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
}

// A baked world with one trunk at the origin, right on the straight line between many of the
// starts and goals below. The capsule has to be added before the bake, or the mesh would run
// through it. EXPECT is used because gtest's ASSERT macros return from the function and cannot be
// used in a constructor.
struct ObstacleWorld : NavWorld {
    static constexpr float kTrunk = 1.5f;
    ObstacleWorld() {
        StaticCapsule({0.0f, 0.0f, 0.0f}, kTrunk, 4.0f);
        EXPECT_TRUE(builder->Bake()) << builder->lastError();
    }
};

TEST(NavigationAgent, IsPlacedOnTheNearestMeshPointWhenCreated) {
    ObstacleWorld world;
    NavigationAgent& agent = world.Agent({-8.0f, 3.0f, 0.5f});
    EXPECT_TRUE(agent.isOnNavMesh());
    const Vector3 p = agent.transform().position();
    EXPECT_NEAR(p.x, -8.0f, 0.05f);
    EXPECT_NEAR(p.z, 0.5f, 0.05f);
    // The height gets a looser tolerance than x and z because Recast rounds heights to its cells,
    // so the mesh lies near the ground and not exactly on it.
    EXPECT_NEAR(p.y, 0.0f, 0.25f) << "dropped from 3 m up onto the ground";
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
}

TEST(NavigationAgent, WalksAroundTheObstacleAndStopsWithinStoppingDistance) {
    struct Case {
        float stoppingDistance;
        bool autoBraking;
    };
    // Runs both stopping distances with and without braking, as the agent must come to rest in
    // either mode.
    for (const Case c : {Case{0.0f, true}, Case{1.5f, true}, Case{0.0f, false}, Case{1.5f, false}}) {
        SCOPED_TRACE(testing::Message() << c.stoppingDistance << (c.autoBraking ? " braking" : " not braking"));
        const float stoppingDistance = c.stoppingDistance;
        ObstacleWorld world;
        NavigationAgent& agent = world.Agent({-8.0f, 0.0f, 0.0f});
        agent.stoppingDistance = stoppingDistance;
        agent.autoBraking = c.autoBraking;
        const Vector3 goal{8.0f, 0.0f, 0.0f};
        ASSERT_TRUE(agent.SetDestination(goal));
        EXPECT_TRUE(agent.hasPath());
        float closestToTrunk = std::numeric_limits<float>::infinity();
        const bool settled = world.RunUntil(
            [&] {
                // The condition doubles as a probe: each time it is evaluated it also records the
                // nearest approach to the trunk's centre.
                closestToTrunk = std::min(closestToTrunk, HorizontalDistance(agent.transform().position(), {}));
                // The velocity is also zero before the agent sets off, so without the one-second
                // minimum the run could end at the start.
                return world.scene.time().time() > 1.0f && agent.velocity().Length() == 0.0f;
            },
            20.0f);
        ASSERT_TRUE(settled) << "the agent never came to rest";
        const float left = HorizontalDistance(agent.transform().position(), goal);
        // For a stopping distance of 1.5 the agent has to rest between 1.0 and 1.6 m from the
        // goal; for 0 it has to come within 0.1 m.
        EXPECT_LE(left, stoppingDistance + 0.1f);
        if (stoppingDistance > 0.0f) {
            EXPECT_GE(left, stoppingDistance - 0.5f) << "it should stop short, not run to the goal";
        }
        EXPECT_GE(closestToTrunk, ObstacleWorld::kTrunk) << "it cut through the obstacle";
        EXPECT_TRUE(agent.hasPath()) << "arriving keeps the destination";
        EXPECT_LE(agent.remainingDistance(), stoppingDistance + 0.1f);
    }
}

TEST(NavigationAgent, RemainingDistanceFollowsThePathAroundTheObstacle) {
    ObstacleWorld world;
    NavigationAgent& agent = world.Agent({-6.0f, 0.0f, 0.0f});
    ASSERT_TRUE(agent.SetDestination({6.0f, 0.0f, 0.0f}));
    world.scene.RunFrame(kFrame);
    const float remaining = agent.remainingDistance();
    // The straight line is 12 m. Keeping 2 m from the centre (trunk 1.5 plus a radius of 0.5), the
    // shortest way round has two tangents of about 5.66 m and an arc of about 1.36 m, roughly 12.7
    // m. A result of 12 or less would mean the straight distance was reported.
    EXPECT_GT(remaining, 12.0f) << "the straight line crosses the obstacle";
    EXPECT_LT(remaining, 12.0f + 4.0f);
}

TEST(NavigationAgent, IsStoppedHaltsAtOnceAndClearingItWalksOn) {
    ObstacleWorld world;
    // The lane at z = 6 passes well clear of the trunk, so nothing but the stop flag should hold
    // the agent up.
    NavigationAgent& agent = world.Agent({-8.0f, 0.0f, 6.0f});
    const Vector3 goal{8.0f, 0.0f, 6.0f};
    ASSERT_TRUE(agent.SetDestination(goal));
    world.Run(1.0f);
    // The agent must really be walking here, or the halt below would prove nothing.
    ASSERT_GT(agent.velocity().Length(), 1.0f);

    agent.isStopped = true;
    world.scene.RunFrame(kFrame);
    const Vector3 haltedAt = agent.transform().position();
    // Exactly zero after a single frame: stopping does not brake gradually. The path survives,
    // which is why clearing the flag is enough to walk on without a new SetDestination.
    EXPECT_EQ(agent.velocity().Length(), 0.0f);
    world.Run(1.0f);
    EXPECT_LT(Distance(agent.transform().position(), haltedAt), 1e-3f);
    EXPECT_TRUE(agent.hasPath());

    agent.isStopped = false;
    EXPECT_TRUE(world.RunUntil([&] { return HorizontalDistance(agent.transform().position(), goal) < 0.1f; }, 10.0f));
}

TEST(NavigationAgent, TurnsTowardItsVelocityAtItsAngularSpeed) {
    NavWorld world;
    ASSERT_TRUE(world.builder->Bake());
    NavigationAgent& agent = world.Agent({-5.0f, 0.0f, 0.0f});
    agent.angularSpeed = 90.0f;
    // A high acceleration makes the velocity point at the goal from the first step, so the turn
    // rate alone decides the heading.
    agent.acceleration = 100.0f;
    ASSERT_TRUE(agent.SetDestination({10.0f, 0.0f, 0.0f})); // along +x: yaw +90 in a left-handed world
    world.scene.RunFrame(0.1f);
    EXPECT_NEAR(Yaw(agent.transform()), 9.0f, 0.01f) << "one 0.1 s frame at 90 degrees per second";
    // Another second would allow 90 more degrees, 99 in total, but the turn has to end at the
    // direction of travel and not overshoot it.
    world.Run(1.0f);
    EXPECT_NEAR(Yaw(agent.transform()), 90.0f, 0.5f);
    EXPECT_NEAR(agent.transform().forward().x, 1.0f, 0.01f);

    agent.updateRotation = false;
    agent.transform().SetEulerAngles({0.0f, 10.0f, 0.0f});
    world.Run(0.2f);
    EXPECT_NEAR(Yaw(agent.transform()), 10.0f, 0.01f) << "without updateRotation the heading is left alone";
}

TEST(NavigationAgent, FollowsMovesMadeByCodeAndKeepsItsDestination) {
    struct Case {
        const char* name;
        Vector3 moveTo;
    };
    // The first move covers 1 m, the second about 8.5 m (8 along x, 3 along z). Both must end the
    // same way: the agent accepts the new place and still knows its goal.
    const Case cases[] = {{"a short move slides", {-7.0f, 0.0f, 5.0f}}, {"a long move jumps", {0.0f, 0.0f, 8.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObstacleWorld world;
        NavigationAgent& agent = world.Agent({-8.0f, 0.0f, 5.0f});
        const Vector3 goal{8.0f, 0.0f, 5.0f};
        ASSERT_TRUE(agent.SetDestination(goal));
        // Stopped while it is moved, so that its own walking cannot blur the position compared
        // below.
        agent.isStopped = true;
        world.scene.RunFrame(kFrame);
        agent.transform().SetPosition(c.moveTo);
        // The agent takes over a position set from outside during a frame, so one has to run
        // before the check.
        world.scene.RunFrame(kFrame);
        EXPECT_LT(HorizontalDistance(agent.transform().position(), c.moveTo), 0.05f)
            << "the agent stays where code put it";
        agent.isStopped = false;
        EXPECT_TRUE(
            world.RunUntil([&] { return HorizontalDistance(agent.transform().position(), goal) < 0.1f; }, 10.0f));
    }
}

TEST(NavigationAgent, MovingAParentCarriesTheAgentAlong) {
    NavWorld world;
    ASSERT_TRUE(world.builder->Bake());
    SceneObject& root = world.scene.CreateObject("Root");
    SceneObject& body = world.scene.CreateObject("Body", &root.transform());
    auto& agent = body.AddComponent<NavigationAgent>();
    ASSERT_TRUE(agent.isOnNavMesh());
    // Only the parent's transform is written; the agent's world position changes through the
    // hierarchy. It has no destination, so if it held on to its old place the next frame would
    // pull the body back.
    root.transform().SetPosition({6.0f, 0.0f, -3.0f});
    world.scene.RunFrame(kFrame);
    EXPECT_LT(HorizontalDistance(body.transform().position(), {6.0f, 0.0f, -3.0f}), 0.05f);
}

TEST(NavigationAgent, MoveSlidesAlongTheObstacleInsteadOfEnteringIt) {
    ObstacleWorld world;
    NavigationAgent& agent = world.Agent({-4.0f, 0.0f, 0.0f});
    // Forty steps of 0.1 m add up to 4 m, which would end exactly at the trunk's centre. No frame
    // runs in between, so Move has to act on the transform at once.
    for (int i = 0; i < 40; ++i) {
        agent.Move({0.1f, 0.0f, 0.0f});
    }
    EXPECT_GE(HorizontalDistance(agent.transform().position(), {}), ObstacleWorld::kTrunk);
    // Still on the near side: the agent neither passed through the trunk nor slipped round it.
    EXPECT_LT(agent.transform().position().x, -ObstacleWorld::kTrunk + 0.01f);
}

TEST(NavigationAgent, WarpJumpsToTheMeshAndForgetsTheDestination) {
    ObstacleWorld world;
    NavigationAgent& agent = world.Agent({-8.0f, 0.0f, 0.0f});
    ASSERT_TRUE(agent.SetDestination({8.0f, 0.0f, 0.0f}));
    world.Run(0.5f);
    // The target lies 2 m above the ground and is brought down to the mesh, hence the comparison
    // across the ground only.
    ASSERT_TRUE(agent.Warp({5.0f, 2.0f, -5.0f}));
    EXPECT_LT(HorizontalDistance(agent.transform().position(), {5.0f, 0.0f, -5.0f}), 0.05f);
    EXPECT_FALSE(agent.hasPath());
    // Half a second is enough for a kept destination to show itself as movement.
    world.Run(0.5f);
    EXPECT_LT(HorizontalDistance(agent.transform().position(), {5.0f, 0.0f, -5.0f}), 0.05f)
        << "no destination, no walk";
    EXPECT_FALSE(agent.Warp({500.0f, 0.0f, 0.0f})) << "nowhere near the mesh";
}

TEST(NavigationAgent, FollowsTheGroundUpARamp) {
    // The ground rises 2 m over 40 m along +x.
    NavWorld world(40.0f, 41, [](float x, float) { return (x + 20.0f) / 40.0f * 0.4f; });
    ASSERT_TRUE(world.builder->Bake()) << world.builder->lastError();
    NavigationAgent& agent = world.Agent({-15.0f, 0.0f, 0.0f});
    ASSERT_TRUE(agent.SetDestination({15.0f, 0.0f, 0.0f}));
    world.Run(4.0f);
    const Vector3 p = agent.transform().position();
    // More than 10 m along the ramp, so the height below is tested well away from the start.
    EXPECT_GT(p.x, -5.0f);
    // Compared with the terrain's own height at the agent's position, so the check needs no
    // knowledge of the slope.
    EXPECT_NEAR(p.y, world.terrain->SampleHeight(p), 0.25f);
}

TEST(NavigationAgent, SpeedChangesApplyFromTheNextStep) {
    NavWorld world;
    ASSERT_TRUE(world.builder->Bake());
    NavigationAgent& agent = world.Agent({-15.0f, 0.0f, 0.0f}, 2.0f);
    // At this rate reaching 2 m/s takes 2 ms and going on to 6 m/s takes 4 ms, so the measured
    // velocity shows the speed limit and not the run-up. The agent covers little more than 2 m of
    // its 30 m, far from where it would brake.
    agent.acceleration = 1000.0f;
    ASSERT_TRUE(agent.SetDestination({15.0f, 0.0f, 0.0f}));
    world.Run(0.5f);
    EXPECT_NEAR(agent.velocity().Length(), 2.0f, 0.05f);
    agent.speed = 6.0f;
    world.Run(0.2f);
    EXPECT_NEAR(agent.velocity().Length(), 6.0f, 0.05f);
}

TEST(NavigationAgent, WithoutAMeshNothingMovesAndRequestsFail) {
    NavWorld world; // never baked
    NavigationAgent& agent = world.Agent({1.0f, 2.0f, 3.0f});
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.SetDestination({5.0f, 0.0f, 5.0f}));
    world.Run(0.5f);
    // Exact equality is meant: without a mesh the agent must not be dropped to the ground or
    // nudged at all.
    EXPECT_EQ(agent.transform().position(), (Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(agent.velocity(), Vector3{});

    // The agent was created before any mesh existed; baking has to place it without its being
    // added again.
    ASSERT_TRUE(world.builder->Bake());
    EXPECT_TRUE(agent.isOnNavMesh()) << "a new mesh picks up the waiting agents";
}

TEST(NavigationAgent, LeavesTheMeshWhileDisabledAndComesBackWhereItsObjectIs) {
    NavWorld world;
    ASSERT_TRUE(world.builder->Bake());
    NavigationAgent& agent = world.Agent({0.0f, 0.0f, 0.0f});
    agent.SetEnabled(false);
    EXPECT_FALSE(agent.isOnNavMesh());
    // Moved while off the mesh. Enabling must start from this new position, not from the place
    // where the agent left.
    agent.transform().SetPosition({4.0f, 1.0f, 4.0f});
    agent.SetEnabled(true);
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_LT(HorizontalDistance(agent.transform().position(), {4.0f, 0.0f, 4.0f}), 0.05f);
}

TEST(NavigationAgent, FrozenTimeFreezesAgents) {
    NavWorld world;
    ASSERT_TRUE(world.builder->Bake());
    NavigationAgent& agent = world.Agent({-5.0f, 0.0f, 0.0f});
    ASSERT_TRUE(agent.SetDestination({5.0f, 0.0f, 0.0f}));
    // Gets the agent walking first, so that standing still afterwards is due to the time scale.
    world.Run(0.5f);
    world.scene.time().SetTimeScale(0.0f);
    const Vector3 before = agent.transform().position();
    world.Run(0.5f);
    EXPECT_EQ(agent.transform().position(), before);
}

TEST(NavigationAgent, RemovedAgentsFreeTheirPlaceForNewOnes) {
    NavWorld world;
    ASSERT_TRUE(world.builder->Bake());
    NavigationAgent& first = world.Agent({0.0f, 0.0f, 0.0f});
    // This destroys the object at once, so `first` must not be touched from here on. The count
    // drops without a frame being run.
    world.scene.RemoveNow(first.object());
    EXPECT_EQ(world.service->agentCount(), 0);
    NavigationAgent& second = world.Agent({3.0f, 0.0f, 0.0f});
    EXPECT_TRUE(second.SetDestination({6.0f, 0.0f, 0.0f}));
    world.scene.RunFrame(kFrame);
    EXPECT_EQ(world.service->agentCount(), 1);
}

TEST(NavigationAgent, TheCrowdGrowsForManyAgentsAndKeepsTheirDestinations) {
    NavWorld world;
    ASSERT_TRUE(world.builder->Bake());
    NavigationAgent& first = world.Agent({-15.0f, 0.0f, -15.0f});
    ASSERT_TRUE(first.SetDestination({15.0f, 0.0f, -15.0f}));
    std::vector<NavigationAgent*> agents;
    for (int i = 0; i < 300; ++i) {
        // Twenty agents to a row, 1.4 m apart: i = 299 is column 19 of row 14, at x = 12.6, z =
        // 9.6. The block begins at z = -10, which leaves the first agent's lane at z = -15 free.
        agents.push_back(&world.Agent({-14.0f + (i % 20) * 1.4f, 0.0f, -10.0f + (i / 20) * 1.4f}));
    }
    for (NavigationAgent* agent : agents) {
        EXPECT_TRUE(agent->isOnNavMesh());
    }
    // The first agent got its path before the other 300 arrived, so growing the crowd must carry
    // its request over.
    EXPECT_TRUE(first.hasPath());
    EXPECT_TRUE(world.RunUntil(
        [&] {
            return HorizontalDistance(first.transform().position(), {15.0f, 0.0f, -15.0f}) < 0.1f;
        },
        20.0f))
        << "the first agent still walks to its destination after the crowd grew";
}

TEST(NavigationAgent, AgentsWalkingHeadOnPassEachOtherWithoutOverlapping) {
    NavWorld world;
    ASSERT_TRUE(world.builder->Bake());
    // Both walk the line z = 0 in opposite directions and would meet in the middle if neither gave
    // way.
    NavigationAgent& east = world.Agent({-8.0f, 0.0f, 0.0f});
    NavigationAgent& west = world.Agent({8.0f, 0.0f, 0.0f});
    ASSERT_TRUE(east.SetDestination({8.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(west.SetDestination({-8.0f, 0.0f, 0.0f}));
    float closest = std::numeric_limits<float>::infinity();
    const bool arrived = world.RunUntil(
        [&] {
            closest = std::min(closest, HorizontalDistance(east.transform().position(), west.transform().position()));
            return HorizontalDistance(east.transform().position(), {8.0f, 0.0f, 0.0f}) < 0.1f &&
                   HorizontalDistance(west.transform().position(), {-8.0f, 0.0f, 0.0f}) < 0.1f;
        },
        20.0f);
    EXPECT_TRUE(arrived);
    // Centres may come no closer than the two radii together, less 0.1 m of tolerance.
    EXPECT_GE(closest, east.radius + west.radius - 0.1f);
}

TEST(NavigationAgent, KeepsWalkingToItsDestinationAfterARebake) {
    NavWorld world;
    ASSERT_TRUE(world.builder->Bake());
    NavigationAgent& agent = world.Agent({-10.0f, 0.0f, 0.0f});
    const Vector3 goal{10.0f, 0.0f, 0.0f};
    ASSERT_TRUE(agent.SetDestination(goal));
    world.Run(0.5f);
    // The trunk appears on the agent's remaining route while it is already walking. SetDestination
    // is not called again, so the goal must outlive the change of mesh and the path must be found
    // anew.
    world.StaticCapsule({0.0f, 0.0f, 0.0f}, 1.5f, 4.0f);
    ASSERT_TRUE(world.builder->Bake());
    float closestToTrunk = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(world.RunUntil(
        [&] {
            closestToTrunk = std::min(closestToTrunk, HorizontalDistance(agent.transform().position(), {}));
            return HorizontalDistance(agent.transform().position(), goal) < 0.1f;
        },
        20.0f));
    EXPECT_GE(closestToTrunk, 1.5f) << "the new mesh's obstacle is walked around";
}

} // namespace
} // namespace dino::test
