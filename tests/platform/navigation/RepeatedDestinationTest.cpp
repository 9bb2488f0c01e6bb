// Behaviours give their agent a destination every frame, mostly the same one. Giving an agent the
// destination it is walking to, or the one it stands on, changes nothing; any other destination is
// walked to as before.
#include <gtest/gtest.h>

#include "NavigationTestSupport.h"

namespace dino::test {
namespace {

// The trunk stands at the origin, on the straight line between the starts near x = -8 and the
// goals at x = 8, so those walks have to go round it. It is added before the bake so that the
// baked surface takes it into account.
struct TrunkWorld : NavWorld {
    TrunkWorld() {
        StaticCapsule({0.0f, 0.0f, 0.0f}, 1.5f, 4.0f);
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(builder->Bake()) << builder->lastError();
    }
};

TEST(RepeatedDestination, GivenEveryFrameItWalksExactlyAsGivenOnce) {
    TrunkWorld once;
    TrunkWorld everyFrame;
    NavigationAgent& a = once.Agent({-8.0f, 0.0f, 0.3f});
    NavigationAgent& b = everyFrame.Agent({-8.0f, 0.0f, 0.3f});
    const Vector3 goal{8.0f, 0.0f, 0.0f};
    ASSERT_TRUE(a.SetDestination(goal));
    // 600 frames are 10 s, or 35 m at the default speed of 3.5, ample for 16 m and the detour.
    for (int frame = 0; frame < 600; ++frame) {
        ASSERT_TRUE(b.SetDestination(goal));
        once.scene.RunFrame(kFrame);
        everyFrame.scene.RunFrame(kFrame);
        // Compared exactly and on every frame, so even a slight change of path caused by the
        // repeated call shows up at the frame where it starts.
        ASSERT_EQ(a.transform().position(), b.transform().position()) << "frame " << frame;
    }
    EXPECT_LE(HorizontalDistance(b.transform().position(), goal), 0.1f);
}

TEST(RepeatedDestination, ANewDestinationWhileWalkingTurnsTheAgentToIt) {
    TrunkWorld world;
    NavigationAgent& agent = world.Agent({-8.0f, 0.0f, 0.0f});
    ASSERT_TRUE(agent.SetDestination({8.0f, 0.0f, 0.0f}));
    // At 3.5 m/s this covers at most about 1.75 m, so the agent is still under way, short of the
    // trunk, when the goal changes.
    world.Run(0.5f);
    const Vector3 turnedTo{-8.0f, 0.0f, 8.0f};
    ASSERT_TRUE(agent.SetDestination(turnedTo));
    EXPECT_TRUE(
        world.RunUntil([&] { return HorizontalDistance(agent.transform().position(), turnedTo) < 0.2f; }, 10.0f));
}

TEST(RepeatedDestination, AnAgentOnItsDestinationStaysPutAndWalksBackWhenMovedAway) {
    TrunkWorld world;
    NavigationAgent& agent = world.Agent({-8.0f, 0.0f, 0.0f});
    const Vector3 spot = agent.transform().position();
    ASSERT_TRUE(agent.SetDestination(spot));
    world.Run(0.2f);
    for (int frame = 0; frame < 60; ++frame) {
        ASSERT_TRUE(agent.SetDestination(spot));
        world.scene.RunFrame(kFrame);
        ASSERT_LE(HorizontalDistance(agent.transform().position(), spot), 0.05f);
        ASSERT_EQ(agent.velocity().Length(), 0.0f);
    }
    agent.transform().SetPosition(spot + Vector3{0.0f, 0.0f, 1.5f}); // pushed off by code
    // One frame passes with the agent displaced before the destination is given again, so the same
    // destination must now count as one to walk to.
    world.scene.RunFrame(kFrame);
    EXPECT_TRUE(world.RunUntil(
        [&] {
            agent.SetDestination(spot);
            return HorizontalDistance(agent.transform().position(), spot) < 0.1f;
        },
        5.0f))
        << "told its destination again, it walks back to it";
}

} // namespace
} // namespace dino::test
