/*
 * Runs enemies through small simulated stages and checks their levels, stats, bites, damage,
 * death, patrol and chase. Each test builds a RunStage over the fixture's store, spawns enemies
 * and steps time in frames of kFrame; the first frame after a spawn sets the enemy up, so most
 * tests run it before they hit or inspect one. Results are read from the enemy, the player, the
 * score and the counters kept in the store. That store outlives a single stage, so tests that
 * build several stages in a loop carry its counters along.
 */
#include "Scripts/Enemy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "GameDataTestSupport.h"
#include "RunStage.h"
#include "Scripts/GameData/StoredKeys.h"

namespace dino {
namespace {

using test::RunOptions;
using test::RunStage;

// Frames of an exact binary length, so that waits end on predictable frames.
constexpr float kFrame = 0.125f;

// The inherited store is handed to each RunStage, so Stored sees what the stage's enemies wrote
// during the test.
class EnemyTest : public test::StoreFixture {
protected:
    std::int32_t Stored(const IntKey& key) const { return ReadStored(*store, key); }
};

/// A level-10 player: no kill reward reaches the 20000 experience its level needs, so a kill
/// brings no level-up (and no extra enemy with it).
RunOptions Veteran() {
    RunOptions options;
    options.playerLevel = 10;
    return options;
}

// Reads the animator's state number. The tests below meet 12 while an enemy walks or chases, 1
// while it bites, 6 once it is dead and 0 while it is passive.
std::int32_t State(const Enemy& enemy) {
    return enemy.dinoAnimator->GetInteger(AnimatorParameters::State);
}

/// Enemies far from the player and from each other's business, set up.
std::vector<Enemy*> SpawnCrowd(RunStage& run, int count) {
    std::vector<Enemy*> enemies;
    for (int i = 0; i < count; ++i) {
        // Lays the enemies out in rows of 20, three units apart, starting at (100, 0, 100). Enemy
        // 25 has i % 20 = 5 and i / 20 = 1, so it stands at (115, 0, 103).
        enemies.push_back(&run.SpawnEnemyAt(
            {100.0f + 3.0f * static_cast<float>(i % 20), 0.0f, 100.0f + 3.0f * static_cast<float>(i / 20)}));
    }
    // This frame performs the set-up, so on return the enemies have their level and health and the
    // scene's clock has moved on by 0.125 s.
    run.scene.RunFrame(kFrame);
    return enemies;
}

TEST_F(EnemyTest, LevelsRangeFromFiveBelowToEightAboveThePlayersLevelAndNeverBelowOne) {
    struct Case {
        std::int32_t playerLevel;
        std::int32_t lowest;
        std::int32_t highest;
    };
    // The range is the player's level minus 5 to plus 8, with the low end held at 1. Level 10
    // gives 5 to 18; level 4 would start at -1, so it gives 1 to 12.
    const Case cases[] = {{1, 1, 9}, {10, 5, 18}, {4, 1, 12}};
    for (const Case& c : cases) {
        RunOptions options;
        options.playerLevel = c.playerLevel;
        RunStage run(*store, options);
        // The map is sorted by level, so its first and last keys are the extremes. Its size then
        // shows that no level between them is missing: for player level 10 it must be 18 - 5 + 1 =
        // 14. With 200 enemies each level gets many chances to turn up.
        std::map<std::int32_t, int> seen;
        for (const Enemy* enemy : SpawnCrowd(run, 200)) {
            ++seen[enemy->level];
        }
        EXPECT_EQ(seen.begin()->first, c.lowest) << "player level " << c.playerLevel;
        EXPECT_EQ(seen.rbegin()->first, c.highest) << "player level " << c.playerLevel;
        EXPECT_EQ(static_cast<std::int32_t>(seen.size()), c.highest - c.lowest + 1) << "every level in between";
    }
}

TEST_F(EnemyTest, HealthBiteAndRangesComeFromTheDinosaurAndTheLevel) {
    RunStage run(*store);
    bool sawLevelFour = false;
    for (const Enemy* enemy : SpawnCrowd(run, 60)) {
        const auto level = static_cast<float>(enemy->level);
        EXPECT_FLOAT_EQ(enemy->MaxHealth, 20.0f + 2.0f * level);
        EXPECT_FLOAT_EQ(enemy->Health, enemy->MaxHealth);
        EXPECT_FLOAT_EQ(enemy->AttackDamage, level * 1.1f + 3.0f);
        EXPECT_FLOAT_EQ(enemy->AttackRange, 3.0f);
        EXPECT_FLOAT_EQ(enemy->sightRange, 8.0f);
        EXPECT_FLOAT_EQ(enemy->healthBar->value(), 1.0f);
        EXPECT_EQ(enemy->levelTextUI->text(), std::to_string(enemy->level));
        // Level 4 is also checked against plain numbers, 20 + 2 * 4 = 28 health and 4 * 1.1 + 3 =
        // 7.4 damage, so the test does not rest only on formulas repeated from the code.
        if (enemy->level == 4) {
            sawLevelFour = true;
            EXPECT_FLOAT_EQ(enemy->Health, 28.0f);
            EXPECT_FLOAT_EQ(enemy->AttackDamage, 7.4f);
        }
    }
    // Without this, a crowd with no level-4 enemy would skip the literal checks unnoticed.
    EXPECT_TRUE(sawLevelFour);
}

// Set-up at 0.125 s plus the 0.2 s wait ends at 0.325 s, which lies between the frames at 0.25 s
// and 0.375 s. The first must still show the starting scale of 2, the second the grown one.
TEST_F(EnemyTest, GrowsToItsLevelAFifthOfASecondAfterItsSetUp) {
    RunStage run(*store);
    const std::vector<Enemy*> enemies = SpawnCrowd(run, 60); // set up at 0.125 s
    run.scene.RunFrame(kFrame);                              // 0.25 s: still waiting
    for (const Enemy* enemy : enemies) {
        EXPECT_FLOAT_EQ(enemy->dinoControl->transform().localScale().x, 2.0f);
    }
    run.scene.RunFrame(kFrame); // 0.375 s
    for (const Enemy* enemy : enemies) {
        // Growth stops at level 10: level 4 ends at scale 1.4, while levels 10 and 18 both end at
        // 2.0.
        const float growth = static_cast<float>(std::min(enemy->level, 10)) * 0.1f;
        EXPECT_NEAR(enemy->dinoControl->transform().localScale().x, 1.0f + growth, 1e-5f) << enemy->level;
    }
}

TEST_F(EnemyTest, BitesOnItsFirstFrameInRangeThenOnTheFirstFrameAfterEachCooldown) {
    RunStage run(*store);
    Enemy& enemy = run.SpawnEnemyAt({2.0f, 0.0f, 0.0f});
    std::vector<double> bites;
    run.scene.RunFrame(kFrame); // the set-up frame
    // The set-up frame can already bring a bite, and no earlier reading exists to compare with, so
    // the first check measures against full health. The loop then compares each frame with the one
    // before.
    if (run.player->Health < run.player->maxHealth) {
        bites.push_back(run.scene.time().time());
    }
    float health = run.player->Health;
    while (run.scene.time().time() < 7.0) {
        run.scene.RunFrame(kFrame);
        if (run.player->Health < health) {
            bites.push_back(run.scene.time().time());
            EXPECT_NEAR(health - run.player->Health, enemy.AttackDamage, 1e-4f);
        }
        health = run.player->Health;
    }
    // AttackCooldown 2 gives 3 seconds between bites; a cooldown ends after its frame's handlers,
    // so the next bite comes one frame later.
    EXPECT_EQ(bites, (std::vector<double>{0.125, 3.25, 6.375}));
    EXPECT_NEAR(run.player->maxHealth - run.player->Health, 3.0f * enemy.AttackDamage, 1e-3f);
    EXPECT_TRUE(enemy.playerInSightRange);
    EXPECT_TRUE(enemy.playerInAttackRange);
    EXPECT_EQ(State(enemy), 1);
}

TEST_F(EnemyTest, AHitThatLeavesExactlyZeroHealthKills) {
    struct Case {
        float shortOfHealth;
        bool dies;
    };
    // The hit is the enemy's health minus this amount: 0 leaves exactly zero health, 0.5 leaves
    // half a point, and -10 overshoots by ten.
    const Case cases[] = {{0.0f, true}, {0.5f, false}, {-10.0f, true}};
    for (const Case& c : cases) {
        RunStage run(*store);
        Enemy& enemy = *SpawnCrowd(run, 1).front();
        enemy.TakeDamage(enemy.Health - c.shortOfHealth);
        EXPECT_EQ(enemy.isDead, c.dies) << c.shortOfHealth;
        EXPECT_EQ(State(enemy) == 6, c.dies) << c.shortOfHealth;
    }
}

TEST_F(EnemyTest, TheKillingHitRewardsThePlayerAndCountsTheKillAndItsDamage) {
    RunStage run(*store, Veteran());
    Enemy& enemy = *SpawnCrowd(run, 1).front();
    const std::int32_t level = enemy.level;
    // Must be read before the hits, which lower Health. Health starts at 20 + 2 * level, a whole
    // number, so the cast loses nothing.
    const auto health = static_cast<std::int32_t>(enemy.Health);
    enemy.TakeDamage(3.0f);
    // Deals exactly what the first hit left, so the two hits together add up to the starting
    // health and the damage counter can be compared with it.
    enemy.TakeDamage(enemy.Health);

    EXPECT_TRUE(enemy.isDead);
    EXPECT_EQ(run.runController->scoreAmount(), 100 * level);
    // The reward shows up whole because no level-up takes place: even the highest level a level-10
    // player can meet, 18, brings 1800 experience.
    EXPECT_EQ(run.player->xpAmount, 100 * level);
    EXPECT_EQ(Stored(keys::StatEliminateDinos), 1);
    EXPECT_EQ(Stored(keys::StatDealDamage), health);
    EXPECT_FALSE(enemy.object().GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(enemy.transform().FindChild("Jaw")->object().GetComponent<SphereCollider>()->enabled());
    EXPECT_LE(enemy.healthBar->value(), 0.0f);
}

TEST_F(EnemyTest, KillingSpawnsExactlyOneReplacementAndRemovesTheBodyFiveSecondsLater) {
    RunStage run(*store, Veteran());
    Enemy& enemy = *SpawnCrowd(run, 3).front();
    // A handle is kept because the body will be removed, and a handle can still be resolved
    // afterwards, giving null. It names the parent object, which goes together with the enemy
    // below it.
    const ObjectHandle body = enemy.transform().parent()->object().handle();
    enemy.TakeDamage(1000.0f);
    EXPECT_EQ(run.Enemies().size(), 4u) << "the replacement comes at once; the dead one lingers";
    EXPECT_EQ(run.spawner->transform().childCount(), 4);

    // Stops at 4.875 s, 4.75 s after the kill, so the body must still be there. The two frames
    // that follow reach 5.125 s, exactly five seconds after it.
    run.Run(4.875f - kFrame, kFrame); // killed at 0.125 s
    EXPECT_NE(run.scene.Resolve(body), nullptr);
    // The enemy may be read only up to here, since the next run removes its object and leaves the
    // reference dangling.
    EXPECT_EQ(State(enemy), 6);
    run.Run(2.0f * kFrame, kFrame);
    EXPECT_EQ(run.scene.Resolve(body), nullptr);
    EXPECT_EQ(run.Enemies().size(), 3u);
}

TEST_F(EnemyTest, AHitOnADeadEnemyChangesNothing) {
    RunStage run(*store, Veteran());
    Enemy& enemy = *SpawnCrowd(run, 1).front();
    enemy.TakeDamage(1000.0f);
    // Letting the red flash of the killing hit end first matters: while the skin was still red, a
    // second flash could not be told from the first.
    run.Run(0.5f, kFrame); // the flash is over
    const float health = enemy.Health;
    const std::int32_t dealt = Stored(keys::StatDealDamage);
    const std::int32_t score = run.runController->scoreAmount();
    const Color colour = enemy.skinnedMeshRenderers.front()->material().color;

    enemy.TakeDamage(7.0f);

    EXPECT_EQ(enemy.Health, health);
    EXPECT_EQ(Stored(keys::StatDealDamage), dealt);
    EXPECT_EQ(Stored(keys::StatEliminateDinos), 1);
    EXPECT_EQ(run.runController->scoreAmount(), score);
    // The dead body and its single replacement. A second kill would have spawned a third enemy.
    EXPECT_EQ(run.Enemies().size(), 2u);
    EXPECT_EQ(enemy.skinnedMeshRenderers.front()->material().color, colour);
}

TEST_F(EnemyTest, FractionalDamageCountsItsWholePart) {
    struct Case {
        float damage;
        std::int32_t counted;
    };
    const Case cases[] = {{5.0f, 5}, {2.7f, 2}, {0.9f, 0}, {7.4f, 7}};
    for (const Case& c : cases) {
        // Resets the counter, which the previous case raised in the shared store. Starting from 10
        // also shows that damage is added to the stored total: a hit of 2.7 gives 12, and one of
        // 0.9 leaves it at 10.
        WriteStored(*store, keys::StatDealDamage, 10);
        RunStage run(*store);
        Enemy& enemy = *SpawnCrowd(run, 1).front();
        enemy.TakeDamage(c.damage);
        EXPECT_EQ(Stored(keys::StatDealDamage), 10 + c.counted) << c.damage;
        // Only the counter drops the fraction; health loses the full damage.
        EXPECT_FLOAT_EQ(enemy.Health, enemy.MaxHealth - c.damage);
        EXPECT_FLOAT_EQ(enemy.healthBar->value(), enemy.Health / enemy.MaxHealth);
    }
}

TEST_F(EnemyTest, AHitFlashesItsOwnRenderersRedForATenthOfASecond) {
    RunStage run(*store);
    const std::vector<Enemy*> enemies = SpawnCrowd(run, 2);
    Enemy& hit = *enemies[0];
    ASSERT_EQ(hit.skinnedMeshRenderers.size(), 3u);
    // The expected colour is taken from the template's body, so it does not depend on the enemy
    // under test having stored its original colour correctly.
    const Color body = run.enemyDinoTemplate->root()
                           .transform()
                           .FindChild("Body")
                           ->object()
                           .GetComponent<SkinnedMeshRenderer>()
                           ->material()
                           .color;
    EXPECT_EQ(hit.originalColor, body);

    hit.TakeDamage(1.0f);
    for (const SkinnedMeshRenderer* renderer : hit.skinnedMeshRenderers) {
        EXPECT_EQ(renderer->material().color, (Color{1.0f, 0.0f, 0.0f, 1.0f}));
    }
    // The second enemy keeps its colour, which shows that the flash does not reach a material
    // shared between enemies.
    EXPECT_EQ(enemies[1]->skinnedMeshRenderers.front()->material().color, body);

    // One frame of 0.125 s is longer than the 0.1 s flash, so the colour is back after it.
    run.scene.RunFrame(kFrame);
    // Every renderer takes the first one's colour back, the eyes included.
    for (const SkinnedMeshRenderer* renderer : hit.skinnedMeshRenderers) {
        EXPECT_EQ(renderer->material().color, body);
    }
}

TEST_F(EnemyTest, TheSwingThatKillsTakesTheEnemyOutOfThePlayersReach) {
    RunStage run(*store);
    Enemy& enemy = run.SpawnEnemyAt({0.0f, 0.0f, 2.0f}, 180.0f);
    run.scene.RunFrame(kFrame);
    run.scene.RunFrame(kFrame);
    // The swing needs the enemy in the player's list, so the test stops here if the two frames did
    // not put it there.
    ASSERT_EQ(run.player->enemiesInRange.size(), 1u);
    run.player->AttackStat = 1000.0f;

    run.player->Attack();

    EXPECT_TRUE(enemy.isDead);
    // The list is already empty when Attack returns, with no frame in between, so the kill itself
    // has to take the enemy out.
    EXPECT_TRUE(run.player->enemiesInRange.empty());
    // The full 1000 of the swing is counted, not just the health the enemy had left.
    EXPECT_EQ(Stored(keys::StatDealDamage), 1000);
}

TEST_F(EnemyTest, EveryEnemyStandsDownOnceThePlayerIsDead) {
    RunStage run(*store);
    Enemy& enemy = run.SpawnEnemyAt({2.0f, 0.0f, 0.0f});
    run.scene.RunFrame(kFrame);
    // The bite on the first frame started the cooldown, which the checks after the player's death
    // depend on.
    ASSERT_TRUE(enemy.alreadyAttacked);
    run.player->TakeDamage(run.player->Health);
    ASSERT_TRUE(run.player->IsDead());

    // Four seconds outlast the 3 s cooldown, which ends at 3.125 s. A further bite would come at
    // 3.25 s and hold alreadyAttacked true until after the run ends at 4.125 s, so finding it
    // false proves that none came.
    run.Run(4.0f, kFrame);

    EXPECT_FALSE(enemy.playerInSightRange);
    EXPECT_FALSE(enemy.playerInAttackRange);
    EXPECT_FALSE(enemy.alreadyAttacked) << "the cooldown ran out and no bite followed";
    EXPECT_FALSE(enemy.walkPointSet);
}

TEST_F(EnemyTest, AnEnemyInReachNeverBitesWhileGameTimeIsStoppedAndBitesOnceItRunsAgain) {
    RunStage run(*store);
    Enemy& enemy = run.SpawnEnemyAt({2.0f, 0.0f, 0.0f});
    // Time has to stop before the first frame, because an enemy this close would otherwise bite
    // during it.
    run.scene.time().SetTimeScale(0.0f); // the end-run panel is open
    for (int i = 0; i < 20; ++i) {
        run.scene.RunFrame(kFrame);
    }
    EXPECT_FLOAT_EQ(run.player->Health, run.player->maxHealth);
    EXPECT_FALSE(enemy.alreadyAttacked);

    run.scene.time().SetTimeScale(1.0f);
    run.scene.RunFrame(kFrame);
    EXPECT_NEAR(run.player->maxHealth - run.player->Health, enemy.AttackDamage, 1e-4f);
}

TEST_F(EnemyTest, APassiveEnemyNeverActsButCanBeKilledForTheFullReward) {
    RunStage run(*store, Veteran());
    Enemy& enemy = run.SpawnEnemyAt({2.0f, 0.0f, 0.0f});
    // Set before any frame runs; an ordinary enemy at this distance bites on its first one.
    enemy.IsPassive = true;
    run.Run(4.0f, kFrame);

    EXPECT_FLOAT_EQ(run.player->Health, run.player->maxHealth);
    EXPECT_TRUE(enemy.playerInAttackRange) << "the flags are still measured";
    EXPECT_FALSE(enemy.walkPointSet);
    EXPECT_EQ(enemy.idleCooldown, 0.0f);
    EXPECT_EQ(State(enemy), 0);

    enemy.TakeDamage(1000.0f);
    EXPECT_EQ(run.runController->scoreAmount(), 100 * enemy.level);
    EXPECT_EQ(run.Enemies().size(), 2u);
}

TEST_F(EnemyTest, PatrolTargetsNeedGroundWithinTwoUnitsBelowThem) {
    RunOptions options;
    // The player stands 300 units from the enemies, far beyond their sight range of 8, so they
    // patrol and do not chase.
    options.playerPosition = {-300.0f, 0.0f, 0.0f};
    RunStage run(*store, options);
    run.AddSlab({-50.0f, -0.5f, 0.0f}, {100.0f, 1.0f, 400.0f}); // top at 0 for x < 0
    run.AddSlab({50.0f, -3.5f, 0.0f}, {100.0f, 1.0f, 400.0f});  // a drop of 3 for x > 0
    std::vector<Enemy*> enemies;
    for (int i = 0; i < 40; ++i) {
        // The enemies stand on the seam at x = 0, from z = -80 to 76, so their candidates can fall
        // on either slab. With x below 0 the ground lies at their feet; with x above 0 it is 3
        // units down, past the limit of 2.
        enemies.push_back(&run.SpawnEnemyAt({0.0f, 0.0f, 4.0f * static_cast<float>(i) - 80.0f}));
    }
    run.Run(3.0f, kFrame);

    int accepted = 0;
    int rejected = 0;
    int idle = 0;
    for (const Enemy* enemy : enemies) {
        if (enemy->walkPointSet) {
            ++accepted;
            EXPECT_LT(enemy->walkPoint.x, 0.0f);
            EXPECT_EQ(State(*enemy), 12);
        } else if (enemy->walkPoint.x > 0.0f) {
            ++rejected; // a candidate is kept even when it is turned down
        }
        if (enemy->idleCooldown > 0.0f) {
            ++idle;
            EXPECT_LE(enemy->idleCooldown, 5.0f);
        }
    }
    // Walk points and idling vary from enemy to enemy, so the test asks only that each outcome
    // occurs at least once among the 40.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(rejected, 0);
    EXPECT_GT(idle, 0);
}

TEST_F(EnemyTest, APatrollingEnemyGivesUpItsWalkPointWithinOneUnitInThreeDimensions) {
    struct Case {
        Vector3 offset;
        bool givenUp;
    };
    // The limit is on the straight-line distance. An offset of (0.6, 0, 0.6) is about 0.85 away
    // and given up, (0.8, 0, 0.8) is about 1.13 and kept. The cases with height matter most: (0.8,
    // 0.8, 0) would count as reached if only the ground distance were measured.
    const Case cases[] = {
        {{0.9f, 0.0f, 0.0f}, true},  {{0.0f, 0.9f, 0.0f}, true},  {{0.6f, 0.0f, 0.6f}, true},
        {{0.0f, 1.1f, 0.0f}, false}, {{0.8f, 0.0f, 0.8f}, false}, {{0.8f, 0.8f, 0.0f}, false},
    };
    RunOptions options;
    options.playerPosition = {-300.0f, 0.0f, 0.0f};
    for (const Case& c : cases) {
        RunStage run(*store, options);
        Enemy& enemy = *SpawnCrowd(run, 1).front();
        run.Run(0.5f, kFrame); // grown, so the enemy object stands still
        // The patrol state is set by hand, with no idling left, so the next frame judges exactly
        // this walk point. The position must be read after the growth, just before that frame.
        enemy.idleCooldown = 0.0f;
        enemy.walkPointSet = true;
        enemy.walkPoint = enemy.transform().position() + c.offset;
        run.scene.RunFrame(kFrame);
        EXPECT_EQ(enemy.walkPointSet, !c.givenUp) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    }
}

TEST_F(EnemyTest, ChasesThePlayerInSightAndHaltsToBiteInReach) {
    RunStage run(*store);
    run.AddGround();
    // Seven units lies between the attack range of 3 and the sight range of 8, so the enemy starts
    // by chasing.
    Enemy& enemy = run.SpawnEnemyAt({7.0f, 0.0f, 0.0f});
    run.scene.RunFrame(kFrame);
    ASSERT_TRUE(enemy.agent->isOnNavMesh());
    ASSERT_TRUE(enemy.playerInSightRange);
    ASSERT_FALSE(enemy.playerInAttackRange);
    const Vector3 target = run.PlayerDino().transform().position();
    // Only x and z are compared, so a difference in height between the agent's target and the
    // player does not matter.
    EXPECT_LT(std::hypot(enemy.agent->destination().x - target.x, enemy.agent->destination().z - target.z), 0.1f);
    EXPECT_EQ(State(enemy), 12);

    const float start = run.player->Health;
    run.Run(4.0f, kFrame);
    EXPECT_LT(run.player->Health, start) << "it came close enough to bite";
    EXPECT_TRUE(enemy.playerInAttackRange);
    const Vector3 self = enemy.transform().position();
    // Once in reach, the destination is the enemy's own place, which is how it halts. Still
    // heading for the player would leave it farther off.
    EXPECT_LT(std::hypot(enemy.agent->destination().x - self.x, enemy.agent->destination().z - self.z), 0.5f);
}

} // namespace
} // namespace dino

namespace dino {
namespace {

// An enemy spawned during a physics step (a level-up from a meal) can be swung at before the next
// frame's set-ups; it must not be hurt, killed or counted before it has its health and its rig.
TEST_F(EnemyTest, AHitBeforeTheSetUpLeavesTheNewEnemyAlone) {
    RunStage run(*store);
    // No frame runs between the spawn and the hit, so the hit lands before the set-up.
    Enemy& fresh = run.SpawnEnemyAt({120.0f, 0.0f, 120.0f});
    fresh.TakeDamage(1000.0f);
    EXPECT_FALSE(fresh.isDead);
    EXPECT_EQ(ReadStored(*store, keys::StatDealDamage), 0);
    run.scene.RunFrame(kFrame);
    EXPECT_EQ(fresh.Health, fresh.MaxHealth) << "set up with full health";
    // A second hit after the set-up shows that the enemy was shielded only until then and takes
    // damage normally from now on.
    fresh.TakeDamage(1.0f);
    EXPECT_EQ(fresh.Health, fresh.MaxHealth - 1.0f);
}

} // namespace
} // namespace dino
