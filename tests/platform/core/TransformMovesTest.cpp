// Moves marked down a hierarchy: a move stops at children that are already out of date, so these
// cases pin down what must still reach every descendant (pose versions, watched objects, poses).
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "platform/Scene.h"

namespace dino {
namespace {

// Compares by component within a tolerance, because world poses pass through rounded products of
// rotations and scales.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Three objects in a line, root over middle over leaf. Members are initialised in the order they
// are declared, so the scene must come first and each parent before its child.
struct Chain {
    Scene scene;
    SceneObject& root = scene.CreateObject("root");
    SceneObject& middle = scene.CreateObject("middle", &root.transform());
    SceneObject& leaf = scene.CreateObject("leaf", &middle.transform());
};

TEST(TransformMoves, EveryMoveOfAnAncestorChangesTheLeafsVersionEvenUnread) {
    Chain chain;
    // Collects the versions seen so far. insert(...).second is false when a version is already in
    // the set, so a repeated one fails the check.
    std::set<std::uint32_t> seen{chain.leaf.transform().poseVersion()};
    for (int i = 1; i <= 5; ++i) {
        // Nothing reads the leaf's pose inside this loop, so from the second move on the objects
        // below root are already out of date when the move reaches them. The version must change
        // all the same.
        chain.root.transform().SetPosition({static_cast<float>(i), 0, 0});
        EXPECT_TRUE(seen.insert(chain.leaf.transform().poseVersion()).second) << "move " << i;
    }
    chain.middle.transform().SetLocalPosition({0, 1, 0});
    EXPECT_TRUE(seen.insert(chain.leaf.transform().poseVersion()).second);
    // The x of 5 comes from root's last move and the y of 1 from middle's.
    ExpectNear(chain.leaf.transform().position(), {5, 1, 0});
}

TEST(TransformMoves, AReparentedObjectNeverRepeatsAnEarlierVersion) {
    Chain chain;
    // Has never moved, unlike root with its four moves. A version built merely from the parent's
    // count of moves could fall back to an earlier value here.
    SceneObject& fresh = chain.scene.CreateObject("fresh");
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 4; ++i) {
        chain.root.transform().Translate({1, 0, 0});
        seen.insert(chain.leaf.transform().poseVersion());
    }
    ASSERT_TRUE(chain.middle.transform().SetParent(&fresh.transform()));
    EXPECT_TRUE(seen.insert(chain.leaf.transform().poseVersion()).second) << "under a parent with fewer moves";
    ASSERT_TRUE(chain.middle.transform().SetParent(nullptr));
    EXPECT_TRUE(seen.insert(chain.leaf.transform().poseVersion()).second) << "back to a root";
    // SetParent keeps the world placement unless told otherwise, so the four steps of root stay
    // with the leaf through both changes of parent.
    ExpectNear(chain.leaf.transform().position(), {4, 0, 0});
}

TEST(TransformMoves, AWatchedLeafIsNotedOnceUnderAnOutOfDateParent) {
    Chain chain;
    // The leaf is watched but the moves are made on root, two levels up.
    chain.scene.WatchMoves(chain.leaf);
    chain.root.transform().SetPosition({1, 0, 0}); // middle and leaf are out of date from here on
    ASSERT_EQ(chain.scene.movedObjects().size(), 1u);
    // Empties the list without reading a pose, so middle and leaf remain out of date for the next
    // move. That is the case in which stopping early could lose the notice.
    chain.scene.ClearMovedObjects();
    chain.root.transform().SetPosition({2, 0, 0});
    ASSERT_EQ(chain.scene.movedObjects().size(), 1u) << "noted again although nothing read its pose";
    EXPECT_EQ(chain.scene.movedObjects().front(), chain.leaf.handle());
    chain.root.transform().SetPosition({3, 0, 0});
    EXPECT_EQ(chain.scene.movedObjects().size(), 1u) << "once until cleared";
    ExpectNear(chain.leaf.transform().position(), {3, 0, 0});
}

TEST(TransformMoves, AWatchedObjectMovedUnderANewParentIsNotedWhenThatParentMoves) {
    Chain chain;
    SceneObject& watched = chain.scene.CreateObject("watched");
    chain.scene.WatchMoves(watched);
    // Leaves the chain out of date before the watched object joins it, so the new parent is one
    // that a later move could stop short of.
    chain.root.transform().SetPosition({1, 0, 0});
    // With false the local position is kept. It is zero, so the watched object lands exactly on
    // the leaf and ends at (5, 0, 0) below.
    ASSERT_TRUE(watched.transform().SetParent(&chain.leaf.transform(), false));
    // Changing parent may itself count as a move. Clearing here makes sure the one entry below
    // comes from root's move.
    chain.scene.ClearMovedObjects();
    chain.root.transform().SetPosition({5, 0, 0});
    ASSERT_EQ(chain.scene.movedObjects().size(), 1u);
    EXPECT_EQ(chain.scene.movedObjects().front(), watched.handle());
    ExpectNear(watched.transform().position(), {5, 0, 0});
}

TEST(TransformMoves, SettingPositionAndRotationTogetherMatchesSettingThemInTurn) {
    Scene scene;
    SceneObject& parent = scene.CreateObject("parent");
    // The parent is shifted, turned and scaled, so turning a world pose into a local one has to
    // undo all three.
    parent.transform().SetPosition({3, 1, -2});
    parent.transform().SetEulerAngles({0, 40, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    SceneObject& together = scene.CreateObject("together", &parent.transform());
    SceneObject& inTurn = scene.CreateObject("inTurn", &parent.transform());
    const Vector3 at{7, 2, 5};
    const Quaternion facing = Quaternion::Euler({0, -75, 0});
    const std::uint32_t before = together.transform().poseVersion();
    together.transform().SetPositionAndRotation(at, facing);
    inTurn.transform().SetPosition(at);
    inTurn.transform().SetRotation(facing);
    EXPECT_NE(together.transform().poseVersion(), before);
    // The local values are compared without a tolerance of the test's own: both ways must arrive
    // at the same numbers. The world position below goes through the parent again and gets one.
    EXPECT_EQ(together.transform().localPosition(), inTurn.transform().localPosition());
    EXPECT_EQ(together.transform().localRotation(), inTurn.transform().localRotation());
    ExpectNear(together.transform().position(), at);
}

// Keeps the notices of a placement listener.
struct CountingListener final : PlacementListener {
    // One call as it was heard: whose placement changed, which transform the move was made on, and
    // whether that move was a turn alone.
    struct Notice {
        Transform* transform = nullptr;
        const Transform* origin = nullptr;
        bool turnedOnly = false;
    };
    void PlacementChanged(Transform& transform, const Move& move) override {
        told.push_back({&transform, move.origin, move.turnedOnly});
    }
    std::vector<Notice> told;
};

TEST(TransformMoves, AListenerHearsEveryMoveWithWhereItCameFromAndWhetherItOnlyTurned) {
    Chain chain;
    CountingListener listener;
    Transform& leaf = chain.leaf.transform();
    leaf.SetPlacementListener(&listener);
    // One row is a move and the notice it must cause. The rows run in order on the same chain and
    // build on each other, with no pose read by the test in between, so later rows meet transforms
    // that are already out of date.
    struct Step {
        const char* name;
        std::function<void()> move;
        const Transform* origin;
        bool turnedOnly;
    };
    SceneObject& other = chain.scene.CreateObject("other");
    const std::vector<Step> steps = {
        {"its own move",
         [&] {
             leaf.SetLocalPosition({1, 0, 0});
         },
         &leaf, false},
        {"again, unread",
         [&] {
             leaf.SetLocalPosition({2, 0, 0});
         },
         &leaf, false},
        {"an ancestor's move, unread",
         [&] {
             chain.root.transform().SetPosition({0, 3, 0});
         },
         &chain.root.transform(), false},
        {"its parent turned",
         [&] {
             // The flag speaks of the move at its origin, not of its effect on the listener's
             // transform. The leaf sits at local x = 2, so this turn swings it to another world
             // position and turnedOnly is still true.
             chain.middle.transform().SetLocalRotation(Quaternion::Euler({0, 30, 0}));
         },
         &chain.middle.transform(), true},
        {"an ancestor turned on its own axes",
         [&] {
             chain.root.transform().Rotate({0, 10, 0});
         },
         &chain.root.transform(), true},
        {"its own world rotation set",
         [&] {
             leaf.SetRotation(Quaternion::Euler({5, 0, 0}));
         },
         &leaf, true},
        {"moved and turned at once",
         [&] {
             // One call changes both parts and must give one notice, not two, with turnedOnly
             // false.
             chain.middle.transform().SetPositionAndRotation({1, 1, 1}, Quaternion::Identity());
         },
         &chain.middle.transform(), false},
        {"a new parent", [&] { chain.middle.transform().SetParent(&other.transform(), false); },
         &chain.middle.transform(), false},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        steps[i].move();
        // Exactly one notice for a step: i + 1 in total after step i. It is an assertion because
        // back() below needs an entry to look at.
        ASSERT_EQ(listener.told.size(), i + 1);
        EXPECT_EQ(listener.told.back().transform, &leaf);
        EXPECT_EQ(listener.told.back().origin, steps[i].origin);
        EXPECT_EQ(listener.told.back().turnedOnly, steps[i].turnedOnly);
    }
    // Reading brings the leaf up to date, so the move below is a fresh one that a listener still
    // in place would hear about.
    leaf.position();
    leaf.SetPlacementListener(nullptr);
    leaf.SetLocalPosition({9, 0, 0});
    EXPECT_EQ(listener.told.size(), steps.size()) << "told after it left";
}

TEST(TransformMoves, AListenerUnderAnUnreadAncestorIsToldOfTheAncestorsMove) {
    Chain chain;
    CountingListener listener;
    chain.middle.transform().SetLocalPosition({1, 0, 0}); // middle and leaf out of date, unread
    chain.leaf.transform().position();                    // the leaf (and so middle) read again
    // Set after the first move and the read, so the single notice expected below belongs to the
    // move to x = 2.
    chain.leaf.transform().SetPlacementListener(&listener);
    chain.middle.transform().SetLocalPosition({2, 0, 0});
    EXPECT_EQ(listener.told.size(), 1u);
}

} // namespace
} // namespace dino
