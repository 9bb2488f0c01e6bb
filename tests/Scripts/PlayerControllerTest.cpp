/*
 * Drives a player controller in a small world and checks set-up, movement, progression, swings,
 * damage and death. PlayerWorld builds the scene from a few options, and the first frame lets the
 * controller set itself up, so the tests run one before calling actions on it. Actions such as
 * Attack, TakeDamage or Heal change the stats at once, while timers and movement advance only in
 * the frames run afterwards. The effect timers are checked just short of their limit and again
 * just past it, which pins the limit from both sides.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Scripts/PlayerController.h"
#include "tests/Scripts/PlayerTestSupport.h"

namespace dino {
namespace {

using test::kStep;
using test::PlayerWorld;
using test::PlayerWorldOptions;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Heading in degrees about the vertical axis: 0 along +z and growing toward +x, so a forward of
// (1, 0, 0) gives 90.
float Yaw(const Transform& transform) {
    const Vector3 f = transform.forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
}

// --- Set-up --------------------------------------------------------------------------------------

TEST(PlayerController, SetUpTakesTheStatsOfTheChosenDinosaur) {
    PlayerWorld w;
    w.Frame();
    PlayerController& p = *w.player;
    EXPECT_FLOAT_EQ(p.maxHealth, 15.0f); // MaxHealth × 1.5
    EXPECT_FLOAT_EQ(p.Health, 15.0f);
    EXPECT_FLOAT_EQ(w.healthBar->value(), 1.0f);
    EXPECT_FLOAT_EQ(p.AttackStat, test::kAttackPower);
    EXPECT_FLOAT_EQ(p.AttackRange, 2.5f); // the stat block's range + 0.5
    const BoxCollider& box = *w.attackRange->GetComponent<BoxCollider>();
    // The centre lies half the range ahead, so the box spans z from 0 to 2.5 and starts at the
    // dinosaur. Whatever changes the range has to move the centre along with the size.
    ExpectNear(box.center(), {0.0f, 0.0f, 1.25f});
    ExpectNear(box.size(), {2.5f, 1.0f, 2.5f});
    EXPECT_FLOAT_EQ(p.Speed, test::kMovementSpeed);
    EXPECT_FLOAT_EQ(p.agent->speed, test::kMovementSpeed);
    EXPECT_FLOAT_EQ(w.animator().GetFloat("animSpeed"), 1.5f);
    EXPECT_EQ(p.originalColor, test::kBodyColour);
}

TEST(PlayerController, SetUpGrowsTheDinosaurAndShowsTheLevelAfterTheRigHasSetUp) {
    struct Case {
        std::int32_t level;
        float scale; // the rig grows from half size (level 0) to full size (level 10)
        std::int32_t xpRequired;
    };
    // Scale is 0.5 plus 0.05 per level, so level 4 gives 0.7; level 12 would give 1.1 and shows
    // the cap at 1.
    for (const Case& c : {Case{0, 0.5f, 0}, Case{4, 0.7f, 2000}, Case{12, 1.0f, 20000}}) {
        PlayerWorld w({.level = c.level});
        w.Frame();
        EXPECT_NEAR(w.dinosaur().transform().localScale().x, c.scale, 1e-5f) << "level " << c.level;
        EXPECT_EQ(w.levelLabel->text(), std::to_string(c.level));
        EXPECT_EQ(w.player->xpRequiredForNextLevel, c.xpRequired);
        // Level 0 needs no experience: the bar shows empty instead of the ratio 0 / 0.
        EXPECT_EQ(w.xpBar->value(), 0.0f) << "level " << c.level;
    }
}

TEST(PlayerController, SetUpMovesTheAccessoriesOntoTheDinosaurAndMakesItABody) {
    PlayerWorld w;
    w.Frame();
    SceneObject& dino = w.dinosaur();
    for (SceneObject* part : {w.magnet, w.pickupFX, w.playerColliders, w.mouth, w.attackRange, w.player->levelUpFX,
                              w.player->speedUpFX, w.player->healFX}) {
        EXPECT_EQ(part->transform().parent(), &dino.transform()) << part->name();
    }
    // The effects stay hidden until a level-up, speed-up or heal switches them on, whereas the
    // attack box must be active from the start to notice enemies.
    EXPECT_FALSE(w.player->levelUpFX->activeSelf());
    EXPECT_FALSE(w.player->speedUpFX->activeSelf());
    EXPECT_FALSE(w.player->healFX->activeSelf());
    EXPECT_TRUE(w.attackRange->activeSelf());

    const BoxCollider& body = *dino.GetComponent<BoxCollider>();
    ExpectNear(body.size(), {2.0f, 2.0f, 3.0f});
    ExpectNear(body.center(), {0.0f, 1.0f, 0.0f});
    const Rigidbody& rigidbody = *dino.GetComponent<Rigidbody>();
    EXPECT_TRUE(rigidbody.isKinematic);
    EXPECT_FALSE(rigidbody.useGravity);
    EXPECT_TRUE(rigidbody.freezeRotationX && rigidbody.freezeRotationZ);
    EXPECT_FALSE(rigidbody.freezeRotationY);
    EXPECT_EQ(dino.layer(), w.scene.LayerNamed("Player"));
    EXPECT_TRUE(dino.CompareTag(Tag::Named("PlayerDinoTransform")));

    // The scene had no audio object, so the controller made one from its template.
    std::vector<SceneObject*> audio;
    w.scene.FindAllWithTag(Tag::Named("SFXController"), audio);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(w.player->sFXController, audio.front()->GetComponent<SFXController>());
    // Dynamic-camera mode: the rig rides on the dinosaur.
    EXPECT_EQ(w.camera->transform().parent(), &dino.transform());
}

// --- Movement ------------------------------------------------------------------------------------

TEST(PlayerController, FixedCameraModeAimsFourUnitsPerStickAxisPlusTheDrift) {
    PlayerWorld w({.fixedCamera = true, .navMesh = true});
    w.Frame();
    ASSERT_TRUE(w.player->agent->isOnNavMesh());
    // The stick acts on the world axes here, whichever way the dinosaur faces: {-0.5, 0.25} aims 2
    // units toward -x and 1 toward +z. The tiny 0.001 deflection shows that there is no dead zone
    // at that size, as it still counts as walking.
    const Vector2 sticks[] = {{1.0f, 0.0f}, {0.0f, -1.0f}, {0.001f, 0.0f}, {-0.5f, 0.25f}};
    for (const Vector2& stick : sticks) {
        w.joystick->SetInput(stick);
        // Taken before the frame, because the agent may walk during it and the target is reckoned
        // from where the dinosaur stood.
        const Vector3 p = w.dinosaur().transform().position();
        w.Frame();
        const Vector3 destination = w.player->agent->destination();
        EXPECT_NEAR(destination.x, p.x + 4.0f * stick.x + 0.0001f, 1e-5f) << stick.x << ", " << stick.y;
        EXPECT_NEAR(destination.z, p.z + 4.0f * stick.y + 0.0001f, 1e-5f) << stick.x << ", " << stick.y;
        EXPECT_FALSE(w.player->agent->isStopped);
        EXPECT_EQ(w.state(), 12);
    }
    w.joystick->Release();
    w.Frame();
    EXPECT_TRUE(w.player->agent->isStopped);
    EXPECT_EQ(w.state(), 0);
    // The rig keeps its offset from where the dinosaur walked to, and never turns.
    const Vector3 offset = Vector3{0.0f, 6.0f, -8.0f} - Vector3{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(w.camera->transform().parent(), &w.root->transform());
    ExpectNear(w.player->dinoCameraPosDiff, offset, 0.3f); // the agent stood on the mesh's height
    ExpectNear(w.camera->transform().position(), w.dinosaur().transform().position() + w.player->dinoCameraPosDiff);
    EXPECT_NEAR(Angle(w.camera->transform().rotation(), Quaternion::Identity()), 0.0f, 1e-3f);
}

TEST(PlayerController, DynamicCameraModeTurnsOnTheSpotAndNeverWalksBackwards) {
    PlayerWorld w({.navMesh = true});
    w.Frame();
    Transform& dino = w.dinosaur().transform();
    const Vector3 start = dino.position();

    // Straight back has no sideways part to turn by, and a backward pull gives no walking target,
    // so the dinosaur just stands.
    w.joystick->SetInput({0.0f, -1.0f});
    w.Run(0.2f);
    EXPECT_TRUE(w.player->agent->isStopped);
    EXPECT_FALSE(w.player->agent->hasPath());
    EXPECT_NEAR(Yaw(dino), 0.0f, 1e-3f);
    EXPECT_EQ(w.state(), 0);

    // Down and to the right: 180 degrees per second at full sideways deflection, standing still.
    w.joystick->SetInput({0.5f, -0.5f});
    w.Run(0.5f);
    // Half a second at 180 degrees per second and half deflection: 45 degrees.
    EXPECT_NEAR(Yaw(dino), 0.5f * 180.0f * 0.5f, 0.01f);
    EXPECT_NEAR(dino.position().x, start.x, 1e-4f);
    EXPECT_NEAR(dino.position().z, start.z, 1e-4f);
    EXPECT_EQ(w.state(), 0);

    w.joystick->SetInput({0.0f, 0.5f});
    const Vector3 p = dino.position();
    const Vector3 f = dino.forward();
    w.Frame();
    // Half of the 4 units of full deflection, along the dinosaur's own heading. At 45 degrees that
    // is about 1.41 on each axis.
    EXPECT_NEAR(w.player->agent->destination().x, p.x + 2.0f * f.x + 0.0001f, 1e-5f);
    EXPECT_NEAR(w.player->agent->destination().z, p.z + 2.0f * f.z + 0.0001f, 1e-5f);
    EXPECT_EQ(w.state(), 12);
}

TEST(PlayerController, DeathStopsMovementAndTheCooldownDisplay) {
    PlayerWorld w;
    w.Frame();
    w.player->Attack();
    w.player->TakeDamage(100.0f);
    // Kept to show that the display freezes at death: the 0.2 seconds run next would otherwise
    // change it. The stick is held fully sideways too, which would turn a living dinosaur by 36
    // degrees.
    const float fill = w.cooldownLeft->fillAmount();
    w.joystick->SetInput({1.0f, 1.0f});
    w.Run(0.2f);
    EXPECT_NEAR(Yaw(w.dinosaur().transform()), 0.0f, 1e-3f);
    EXPECT_EQ(w.cooldownLeft->fillAmount(), fill);
    EXPECT_EQ(w.state(), 6);
}

// --- Progression and power-ups -------------------------------------------------------------------

TEST(PlayerController, SpeedUpEndsInTheFirstFrameItsTimeIsBelowZero) {
    constexpr float frame = 0.25f; // exact in binary: 20 frames take the 5 seconds to exactly 0
    PlayerWorld w;
    w.Frame(frame);
    PlayerController& p = *w.player;
    p.TemporarySpeedUp();
    EXPECT_FLOAT_EQ(p.agent->speed, 12.0f); // Speed × 2 + 2
    EXPECT_FLOAT_EQ(w.animator().GetFloat("animSpeed"), 2.0f);
    w.Run(3.0f, frame);
    EXPECT_EQ(w.state(), 15); // the run state, standing still
    // A second speed-up 3 seconds in restarts the full 5 seconds and does not add to the 2 left.
    // The speed is worked out from the base Speed again; doubling the current 12 would give 26.
    p.TemporarySpeedUp();
    EXPECT_FLOAT_EQ(p.agent->speed, 12.0f);
    w.Run(5.0f, frame);
    // Zero is not yet below zero, so the boost is still on; the next frame takes the time to -0.25
    // and ends it. A frame length that is not exact in binary could land on either side.
    EXPECT_EQ(p.tempSpeedDurationLeft, 0.0f);
    EXPECT_TRUE(p.speedUpFX->activeSelf());
    EXPECT_FLOAT_EQ(p.agent->speed, 12.0f);

    w.Frame(frame);
    EXPECT_FALSE(p.isTempSpeedOn);
    EXPECT_FLOAT_EQ(p.agent->speed, test::kMovementSpeed);
    EXPECT_FALSE(p.speedUpFX->activeSelf());
    EXPECT_FLOAT_EQ(w.animator().GetFloat("animSpeed"), 1.5f);
    EXPECT_EQ(w.state(), 0);
}

TEST(PlayerController, AGainIsTestedOnceAndRaisesAtMostOneLevel) {
    enum class Gain { Food20, Food200, Kill };
    struct Case {
        std::int32_t startLevel;
        Gain gain;
        std::int32_t enemyLevel;
        std::int32_t level;
        std::int32_t xp;
        int pickedFood;
    };
    const Case cases[] = {
        {1, Gain::Kill, 9, 2, 0, 0},      // 900 against 400: one level, the rest dropped
        {0, Gain::Food20, 0, 1, 0, 1},    // level 0 needs nothing: any gain levels up
        {1, Gain::Food200, 0, 1, 200, 1}, // half of 400
        {10, Gain::Kill, 400, 11, 0, 0},  // 40000 against 20000
    };
    for (const Case& c : cases) {
        PlayerWorld w({.level = c.startLevel});
        w.Frame();
        PlayerController& p = *w.player;
        if (c.gain == Gain::Kill) {
            // A kill is worth 100 experience per enemy level, so level 9 gives 900.
            p.AddXPKilledEnemy(c.enemyLevel);
        } else {
            p.PickupFood(c.gain == Gain::Food20 ? GameController::PointsAction::FoodPickup
                                                : GameController::PointsAction::FoodLv3Pickup);
        }
        const int gained = c.level - c.startLevel;
        EXPECT_EQ(p.Level, c.level) << "from level " << c.startLevel;
        EXPECT_EQ(p.xpAmount, c.xp) << "from level " << c.startLevel;
        // The bar is the experience over what the new level needs: 200 / 400 fills half. Both are
        // cast because integer division would give 0.
        EXPECT_FLOAT_EQ(w.xpBar->value(), static_cast<float>(c.xp) / static_cast<float>(p.xpRequiredForNextLevel));
        EXPECT_EQ(w.StoredInt("StatLevelUp"), gained);
        EXPECT_EQ(w.StoredInt("StatPickedFood"), c.pickedFood);
        EXPECT_EQ(w.enemyCount(), gained);
    }
}

TEST(PlayerController, KillRewardGoesToTheScoreAndTheExperience) {
    PlayerWorld w({.level = 3});
    w.Frame();
    // Enters through the game controller, which has to pass the reward on to the player: 4 × 100
    // points, against the 1000 that level 3 needs, give 0.4.
    w.game->AddPointsKilledEnemy(4);
    EXPECT_EQ(w.game->scoreAmount(), 400);
    EXPECT_EQ(w.player->xpAmount, 400);
    EXPECT_FLOAT_EQ(w.xpBar->value(), 0.4f);
    EXPECT_EQ(w.StoredInt("StatPickedFood"), 0);
}

TEST(PlayerController, LevelUpRefillsHealthGrowsTheStatsAndBringsOneEnemy) {
    PlayerWorld w({.level = 2});
    w.Frame();
    PlayerController& p = *w.player;
    // Damage first, so that the refill shows: 15 - 6 leaves 9, a ratio of 0.6.
    p.TakeDamage(6.0f);
    ASSERT_FLOAT_EQ(w.healthBar->value(), 0.6f);
    p.PowerUpLevelUp();
    EXPECT_EQ(p.Level, 3);
    EXPECT_FLOAT_EQ(p.maxHealth, 18.0f);
    EXPECT_FLOAT_EQ(p.Health, 18.0f);
    EXPECT_FLOAT_EQ(w.healthBar->value(), 1.0f);
    EXPECT_FLOAT_EQ(p.AttackStat, test::kAttackPower + 2.0f);
    EXPECT_FLOAT_EQ(p.AttackRange, 3.0f);
    ExpectNear(w.attackRange->GetComponent<BoxCollider>()->size(), {3.0f, 1.0f, 3.0f});
    EXPECT_EQ(p.xpRequiredForNextLevel, 1000);
    EXPECT_EQ(w.levelLabel->text(), "3");
    EXPECT_NEAR(w.dinosaur().transform().localScale().x, 0.65f, 1e-5f);
    EXPECT_EQ(w.enemyCount(), 1);
    EXPECT_EQ(w.StoredInt("StatLevelUp"), 1);
    EXPECT_EQ(w.sound().sfxSourceHit->clip(), w.levelUpClip);
    EXPECT_TRUE(w.sound().sfxSourceHit->isPlaying());

    EXPECT_TRUE(p.levelUpFX->activeSelf());
    // The effect lasts 1 second: still on at 0.98, off at 1.02.
    w.Run(0.98f);
    EXPECT_TRUE(p.levelUpFX->activeSelf());
    w.Run(0.04f);
    EXPECT_FALSE(p.levelUpFX->activeSelf());
}

TEST(PlayerController, HealAtFullHealthStillShowsItsEffectForTwoSeconds) {
    PlayerWorld w;
    w.Frame();
    w.player->Heal();
    EXPECT_FLOAT_EQ(w.player->Health, 15.0f);
    EXPECT_TRUE(w.player->healFX->activeSelf());
    w.Run(1.98f);
    EXPECT_TRUE(w.player->healFX->activeSelf());
    w.Run(0.04f);
    EXPECT_FALSE(w.player->healFX->activeSelf());
}

// --- Swing ---------------------------------------------------------------------------------------

TEST(PlayerController, SwingWithNobodyInRangeStartsTheCooldownOnTheShownButton) {
    for (const int side : {0, 1}) {
        PlayerWorld w;
        // Stored before the first frame, so that it is in place when the controller sets up; 0
        // shows the left button and 1 the right.
        w.preferences->SetInt("AttackUISide", side);
        w.Frame();
        FillImage& shown = side == 0 ? *w.cooldownLeft : *w.cooldownRight;
        PlayerController& p = *w.player;
        p.AttackUI();
        EXPECT_FLOAT_EQ(p.attackCooldown, test::kAttackCooldown);
        EXPECT_EQ(w.sound().sfxSourceHit->clip(), w.hitClip);
        w.Frame();
        EXPECT_EQ(w.state(), 1);
        // The fill shows the share of the 1 second cooldown still to wait, so one step of 0.02
        // leaves 0.98.
        EXPECT_NEAR(shown.fillAmount(), 1.0f - kStep, 1e-5f);

        w.Run(0.5f);
        // The source is silenced so that a second swing, if it were let through, would be noticed
        // by starting it again.
        w.sound().sfxSourceHit->Stop();
        p.Attack(); // still cooling down: nothing at all
        EXPECT_FALSE(w.sound().sfxSourceHit->isPlaying());
        // One frame of 0.02 and the 0.5 run since make 0.52; the refused attack did not start the
        // time anew.
        EXPECT_NEAR(p.attackCooldown, 1.0f - 0.52f, 1e-4f);
        w.Run(0.5f);
        EXPECT_EQ(shown.fillAmount(), 0.0f);
        EXPECT_EQ(w.state(), 0);
        p.Attack();
        EXPECT_FLOAT_EQ(p.attackCooldown, test::kAttackCooldown);
    }
}

// Three enemies inside the attack box, listed in the order a, b, c, which is also the order in
// which a swing hits them. Health is set to 100 after the frame that lists them, so a hit of 4
// leaves 96 and an enemy dies only where a test lowers it.
struct ThreeEnemies {
    PlayerWorld w{{.level = 1}};
    Enemy* a = nullptr;
    Enemy* b = nullptr;
    Enemy* c = nullptr;

    ThreeEnemies() {
        w.Frame();
        a = &w.AddEnemy("A", {0.0f, 0.0f, 0.8f});
        b = &w.AddEnemy("B", {0.6f, 0.0f, 1.4f});
        c = &w.AddEnemy("C", {-0.6f, 0.0f, 2.0f});
        w.Frame();
        for (Enemy* enemy : {a, b, c}) {
            enemy->Health = 100.0f;
            enemy->level = 1; // a reward of 100 leaves the player at its level
        }
    }
    bool Listed(std::initializer_list<Enemy*> enemies) const {
        std::vector<PlayerController::InRangeEntry> expected;
        for (Enemy* enemy : enemies) {
            expected.emplace_back(&enemy->transform());
        }
        return w.player->enemiesInRange == expected;
    }
};

TEST(PlayerController, SwingThatKillsTheSecondOfThreeEnemiesHitsTheFirstTwoOnly) {
    ThreeEnemies t;
    ASSERT_TRUE(t.Listed({t.a, t.b, t.c}));
    // 3 is below the 4 a hit deals, so b dies. A kill ends the swing, which is why c keeps its
    // 100, and b is off the list before Attack returns.
    t.b->Health = 3.0f;
    t.w.CollectLog();
    t.w.player->Attack();
    EXPECT_FLOAT_EQ(t.a->Health, 96.0f);
    EXPECT_TRUE(t.b->isDead);
    EXPECT_FLOAT_EQ(t.c->Health, 100.0f);
    EXPECT_TRUE(t.Listed({t.a, t.c}));
    EXPECT_EQ(t.w.LogLines(),
              (std::vector<std::string>{"Player dealt 4 damage to enemy A", "Player dealt 4 damage to enemy B"}));
    // The next swing reaches the third.
    t.w.Run(1.02f);
    t.w.player->Attack();
    EXPECT_FLOAT_EQ(t.a->Health, 92.0f);
    EXPECT_FLOAT_EQ(t.c->Health, 96.0f);
}

TEST(PlayerController, AnEntryWhoseEnemyIsGoneEndsOneSwingAndIsDropped) {
    ThreeEnemies t;
    // Removed without leaving the box: its collider sends no exit event.
    t.w.scene.RemoveNow(t.b->transform().parent()->object());
    t.w.player->Attack();
    // The dead entry comes second: a is hit before it, and the swing stops there without reaching
    // c. The cooldown is spent all the same, so c has to wait for the next swing.
    EXPECT_FLOAT_EQ(t.a->Health, 96.0f);
    EXPECT_FLOAT_EQ(t.c->Health, 100.0f);
    EXPECT_FLOAT_EQ(t.w.player->attackCooldown, test::kAttackCooldown);
    EXPECT_TRUE(t.Listed({t.a, t.c}));
    t.w.Run(1.02f);
    t.w.player->Attack();
    EXPECT_FLOAT_EQ(t.c->Health, 96.0f);
}

TEST(PlayerController, AnEntryWithNoEnemyAboveItIsDroppedAndTheSwingGoesOn) {
    ThreeEnemies t;
    // The collider stays (it still counts as in range) but nothing above it is an enemy any more.
    SceneObject& middle = t.b->object();
    // Leaves t.b dangling, so the object is fetched from it beforehand. Only the component goes
    // and the object stays, which separates this entry from one whose object has been removed:
    // that one ends the swing, this one is passed over.
    t.w.scene.RemoveComponentNow(*t.b);
    t.w.player->Attack();
    EXPECT_FLOAT_EQ(t.a->Health, 96.0f);
    EXPECT_FLOAT_EQ(t.c->Health, 96.0f) << "the swing goes past the entry";
    std::vector<PlayerController::InRangeEntry> left;
    left.emplace_back(&t.a->transform());
    left.emplace_back(&t.c->transform());
    EXPECT_EQ(t.w.player->enemiesInRange, left) << "and the entry is gone for good";
    EXPECT_FALSE(middle.isRemoved());
}

TEST(PlayerController, AHitOnAnEnemyNotYetSetUpIsNotLoggedAsDealt) {
    PlayerWorld w{{.level = 1}};
    w.Frame();
    Enemy& fresh = w.AddEnemy("Fresh", {0.0f, 0.0f, 0.8f});
    // No frame runs after AddEnemy, so the enemy has not set up and no contact has been reported;
    // the entry is put in by hand.
    w.player->enemiesInRange.clear();
    w.player->enemiesInRange.emplace_back(&fresh.transform()); // reached before its set-up
    w.CollectLog();
    w.player->Attack();
    for (const std::string& line : w.LogLines()) {
        EXPECT_EQ(line.find("damage to enemy Fresh"), std::string::npos) << line;
    }
    EXPECT_FALSE(fresh.isDead);
}

// --- Damage and death ----------------------------------------------------------------------------

TEST(PlayerController, DamageFlashesEveryMeshAndRestoresTheFirstMeshColour) {
    PlayerWorld w;
    w.Frame();
    w.player->TakeDamage(1.0f);
    EXPECT_FLOAT_EQ(w.healthBar->value(), 14.0f / 15.0f);
    ASSERT_EQ(w.player->skinnedMeshRenderers.size(), 3u);
    for (SkinnedMeshRenderer* mesh : w.player->skinnedMeshRenderers) {
        EXPECT_EQ(mesh->material().color, (Color{1.0f, 0.0f, 0.0f, 1.0f}));
    }
    w.Frame();
    // Two different hurt states can follow a hit, and either is accepted.
    EXPECT_EQ(w.state() == 2 || w.state() == 7, true) << w.state();
    w.Run(0.1f);
    for (SkinnedMeshRenderer* mesh : w.player->skinnedMeshRenderers) {
        EXPECT_EQ(mesh->material().color, test::kBodyColour);
    }
    // The hurt flag clears after 0.3 seconds, and the frame after shows it.
    w.Run(0.24f);
    // By now 0.02 + 0.1 + 0.24 = 0.36 seconds have passed since the hit.
    EXPECT_EQ(w.state(), 0);
}

TEST(PlayerController, DeathRunsItsStepsOnceAndCountsTheRunOnce) {
    struct Case {
        const char* how;
        float health;
    };
    // The sign of the expected health picks the route. A bite of 20 against 15 leaves -5, which is
    // not raised to 0, while ending the run sets health to 0.
    for (const Case& c : {Case{"bite", -5.0f}, Case{"end run", 0.0f}}) {
        PlayerWorld w;
        w.Frame();
        if (c.health < 0.0f) {
            w.player->TakeDamage(20.0f);
        } else {
            w.game->EndRun();
        }
        PlayerController& p = *w.player;
        EXPECT_FLOAT_EQ(p.Health, c.health) << c.how;
        EXPECT_TRUE(p.IsDead());
        EXPECT_EQ(w.state(), 6);
        EXPECT_TRUE(w.deathPanel->activeSelf());
        EXPECT_EQ(w.StoredInt("StatPlayMatches"), 1);
        // The hurt sound, then the death sound on the same source.
        EXPECT_EQ(w.sound().sfxSourceHurt->clip(), w.deathClip);
        EXPECT_TRUE(w.sound().sfxSourceHurt->isPlaying());

        // Both ways of dying are tried again on the dead player; neither may change the health or
        // count a second match.
        w.game->EndRun();
        p.TakeDamage(3.0f);
        EXPECT_FLOAT_EQ(p.Health, c.health);
        EXPECT_EQ(w.StoredInt("StatPlayMatches"), 1) << c.how;
        w.Run(0.5f);
        EXPECT_EQ(w.state(), 6);
        // No cooldown is running here, so only the death can hold the attack back.
        p.Attack();
        EXPECT_FALSE(p.animAttacking);
    }
}

} // namespace
} // namespace dino
