/*
 * Checks how tagged colliders entering and leaving the player's attack box change the list that a
 * swing works through. Positions are changed directly, and a frame then has to run before the
 * contact reaches the list.
 */
#include <gtest/gtest.h>

#include "Scripts/PlayerAttackCollider.h"
#include "tests/Scripts/PlayerTestSupport.h"

namespace dino {
namespace {

using test::PlayerWorld;

constexpr Vector3 kInside{0.0f, 0.0f, 1.0f};
constexpr Vector3 kOutside{0.0f, 0.0f, 6.0f};

TEST(PlayerAttackCollider, ListsEnemiesThatEnterAndLeavingRemovesOneEntry) {
    PlayerWorld w;
    w.Frame();
    // Collecting starts after the set-up frame, so the log holds the list messages alone.
    w.CollectLog();
    Enemy& enemy = w.AddEnemy("Rex", kInside);
    // A collider without the enemy tag is no target.
    SceneObject& rock = w.scene.CreateObject("Rock");
    rock.transform().SetPosition(kInside);
    rock.AddComponent<BoxCollider>().SetTrigger(true);
    w.Frame();
    std::vector<PlayerController::InRangeEntry>& list = w.player->enemiesInRange;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().Resolve(w.scene), &enemy.transform());

    // The collider sits on a child, so the enemy is moved by its parent.
    Transform& body = *enemy.transform().parent();
    body.SetPosition(kOutside);
    w.Frame();
    EXPECT_TRUE(list.empty());
    body.SetPosition(kInside);
    w.Frame();
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(w.LogLines(), (std::vector<std::string>{"Enemy Rex added to the in range list",
                                                      "Enemy Rex removed from the in range list",
                                                      "Enemy Rex added to the in range list"}));
}

TEST(PlayerAttackCollider, TwoTaggedCollidersOfOneEnemyMakeTwoEntriesAndTwoHits) {
    PlayerWorld w({.level = 1});
    w.Frame();
    Enemy& enemy = w.AddEnemy("Rex", kInside);
    SceneObject& head = w.scene.CreateObject("Head", &enemy.transform());
    head.SetTag(Tag::Named("Enemy"));
    head.AddComponent<SphereCollider>().SetRadius(0.2f);
    // A small offset from the enemy keeps the head inside the box as well, so both colliders
    // enter.
    head.transform().SetLocalPosition({0.0f, 0.5f, 0.3f});
    w.Frame();
    ASSERT_EQ(w.player->enemiesInRange.size(), 2u);
    // Set high enough to survive both hits of 4, which leave 92.
    enemy.Health = 100.0f;
    w.player->Attack();
    EXPECT_FLOAT_EQ(enemy.Health, 100.0f - 2.0f * test::kAttackPower);

    // Out of the box: each collider takes its own entry out.
    enemy.transform().parent()->SetPosition(kOutside);
    w.Frame();
    EXPECT_TRUE(w.player->enemiesInRange.empty());
}

} // namespace
} // namespace dino
