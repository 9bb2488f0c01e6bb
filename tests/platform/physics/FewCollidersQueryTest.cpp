// Sphere checks whose mask names only a few colliders test those directly and bring only those up
// to date; these cases pin down that they still see every move, layer change and switch, and that
// the colliders they leave for later are right at the next step and the next query.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace dino::test {
namespace {

// A layer is a bit position in a mask: 1u << kPlayer is 8 and 1u << kFood is 16, so the mask for
// both is 24.
constexpr Layer kPlayer = 3;
constexpr Layer kFood = 4;

TEST_F(PhysicsTest, AFewColliderCheckSeesAMoveMadeThisFrame) {
    SceneObject& player = Object("player", {0, 0, 0});
    player.SetLayer(kPlayer);
    Sphere(player, 0.5f);
    EXPECT_TRUE(world.CheckSphere({0, 0, 0}, 1.0f, LayerMask::Of(kPlayer)));
    player.transform().SetPosition({20, 0, 0});
    // No step runs after the move, so the query itself has to notice the new position.
    EXPECT_FALSE(world.CheckSphere({0, 0, 0}, 1.0f, LayerMask::Of(kPlayer)));
    EXPECT_TRUE(world.CheckSphere({20, 0, 1}, 1.0f, LayerMask::Of(kPlayer)));
}

TEST_F(PhysicsTest, AFewColliderCheckFollowsALayerChange) {
    SceneObject& thing = Object("thing", {0, 0, 0});
    thing.SetLayer(kFood);
    Sphere(thing, 0.5f);
    EXPECT_TRUE(world.CheckSphere({}, 1.0f, LayerMask::Of(kFood)));
    EXPECT_FALSE(world.CheckSphere({}, 1.0f, LayerMask::Of(kPlayer)));
    // Only the layer changes here, not the position, so the change of layer alone must move the
    // collider from one mask's answers to the other's.
    thing.SetLayer(kPlayer);
    EXPECT_FALSE(world.CheckSphere({}, 1.0f, LayerMask::Of(kFood)));
    EXPECT_TRUE(world.CheckSphere({}, 1.0f, LayerMask::Of(kPlayer)));
    EXPECT_TRUE(world.CheckSphere({}, 1.0f, LayerMask{(1u << kPlayer) | (1u << kFood)}));
}

TEST_F(PhysicsTest, AFewColliderCheckSkipsDisabledCollidersAndSeesThemBack) {
    SceneObject& player = Object("player");
    player.SetLayer(kPlayer);
    SphereCollider& sphere = Sphere(player, 0.5f);
    sphere.SetEnabled(false);
    EXPECT_FALSE(world.CheckSphere({}, 1.0f, LayerMask::Of(kPlayer)));
    sphere.SetEnabled(true);
    EXPECT_TRUE(world.CheckSphere({}, 1.0f, LayerMask::Of(kPlayer)));
    // The second way out: the collider stays enabled, but its object is no longer active.
    player.SetActive(false);
    EXPECT_FALSE(world.CheckSphere({}, 1.0f, LayerMask::Of(kPlayer)));
}

TEST_F(PhysicsTest, CollidersLeftForLaterAreUpToDateForOtherQueriesAndTheStep) {
    SceneObject& player = Object("player", {0, 0, 0});
    player.SetLayer(kPlayer);
    Sphere(player, 0.5f);
    SceneObject& food = Object("food", {0, 0, 0});
    food.SetLayer(kFood);
    Sphere(food, 0.5f, true);
    Log(food);
    Body(player);
    // Only the food carries a log, so the pair gives one note, seen from the food's side.
    EXPECT_EQ(Step(), (Journal{"food+player"}));
    food.transform().SetPosition({10, 0, 0});
    player.transform().SetPosition({0, 0, 1});
    // Only the player is brought up to date here; the food waits.
    EXPECT_TRUE(world.CheckSphere({0, 0, 1}, 0.6f, LayerMask::Of(kPlayer)));
    EXPECT_TRUE(world.CheckSphere({10, 0, 0}, 0.6f, LayerMask::Of(kFood)));
    // The food's old place must be empty too, or it would have been found at both ends of its
    // move.
    EXPECT_FALSE(world.CheckSphere({0, 0, 0}, 0.4f, LayerMask::Of(kFood)));
    // Back within reach of the food before any step has run: the centres are 0.5 apart and the
    // radii add up to 1.
    player.transform().SetPosition({10, 0, 0.5f});
    EXPECT_TRUE(world.CheckSphere({10, 0, 0.5f}, 0.1f, LayerMask::Of(kPlayer)));
    std::vector<Collider*> near;
    world.OverlapSphere({10, 0, 0}, 0.6f, near, LayerMask::Of(kFood));
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(&near.front()->object(), &food);
    // The two were apart only between steps. Contacts are compared from step to step, so this one
    // counts as staying, with no exit or new entry.
    EXPECT_EQ(Step(), (Journal{"food=player"})) << "the food moved onto the player again";
}

TEST_F(PhysicsTest, ARayOnOneLayerSeesItsMovesAndPassesOverStaleCollidersOfOthers) {
    SceneObject& wall = Object("wall", {0, 0, 5});
    wall.SetLayer(kFood);
    Box(wall, {4, 4, 1});
    SceneObject& blocker = Object("blocker", {0, 0, 20});
    blocker.SetLayer(kPlayer);
    Box(blocker, {4, 4, 1});
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({}, {0, 0, 1}, hit, 100.0f, LayerMask::Of(kFood)));
    // The box is 1 deep and centred on z = 5, so its near face is at 4.5; after the move to 30 it
    // is at 29.5.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    wall.transform().SetPosition({0, 0, 30});
    blocker.transform().SetPosition({0, 0, 2}); // left stale by the next ray, which does not look at it
    ASSERT_TRUE(world.Raycast({}, {0, 0, 1}, hit, 100.0f, LayerMask::Of(kFood)));
    EXPECT_EQ(&hit.collider->object(), &wall);
    EXPECT_NEAR(hit.distance, 29.5f, 1e-3f);
    // Without a mask the ray looks at every layer, so the blocker must be brought up to date now.
    // Its near face is at 1.5; a stale one would still be at 19.5.
    ASSERT_TRUE(world.Raycast({}, {0, 0, 1}, hit, 100.0f));
    EXPECT_EQ(&hit.collider->object(), &blocker);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
}

TEST_F(PhysicsTest, ACheckOverManyCollidersOnTheMaskGivesTheSameAnswers) {
    // Sixty spheres stand 3 apart from x = 0 to 177, all on one layer, so a check with that mask
    // has many colliders to consider but at most one within reach.
    for (int i = 0; i < 60; ++i) {
        SceneObject& food = Object("food", {static_cast<float>(i) * 3.0f, 0, 0});
        food.SetLayer(kFood);
        Sphere(food, 0.5f);
    }
    EXPECT_TRUE(world.CheckSphere({30, 0, 0}, 0.6f, LayerMask::Of(kFood)));
    // Halfway between the spheres at 30 and 33, each centre is 1.5 away while the radii add up to
    // 1.4, so the check misses both by 0.1.
    EXPECT_FALSE(world.CheckSphere({31.5f, 0, 0}, 0.9f, LayerMask::Of(kFood)));
    EXPECT_FALSE(world.CheckSphere({30, 0, 0}, 0.6f, LayerMask::Of(kPlayer)));
}

} // namespace
} // namespace dino::test
