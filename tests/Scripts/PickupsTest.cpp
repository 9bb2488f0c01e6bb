/*
 * Checks how food drifts toward the player's magnet and how food and power-ups are consumed during
 * a run. The drift tests use a bare scene in which one frame equals one physics step, so positions
 * can be followed step by step. The run tests build a stage on the fixture's store, run one frame
 * so the map fills, place an item and run on so that contacts take effect. Results are read from
 * the score, the player, the stored counters and the items left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GameDataTestSupport.h"
#include "RunStage.h"
#include "Scripts/Food.h"
#include "Scripts/FoodPickup.h"
#include "Scripts/GameData/StoredKeys.h"
#include "Scripts/PowerUp.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Scene.h"

namespace dino {
namespace {

// --- Food drifting toward the magnet ---------------------------------------------------------------

/// A food item and the player's magnet: a trigger on a kinematic body, as on the dinosaur.
struct MagnetStage {
    // The fixed time step is set to the frame length, which is what lets Step advance the physics
    // by exactly one step. The magnet has a reach of 3 and starts 50 units away, so no overlap
    // exists until a test moves it.
    explicit MagnetStage(float step = 0.02f) : step(step) {
        Log::SetQuiet(true);
        scene.time().SetFixedDeltaTime(step);
        PhysicsWorld::Install(scene);

        SceneObject& item = scene.CreateObject("Food");
        item.SetTag(Tag::Named("Food"));
        item.AddComponent<SphereCollider>().SetTrigger(true);
        food = &item.AddComponent<Food>();

        SceneObject& dino = scene.CreateObject("Dino");
        Rigidbody& body = dino.AddComponent<Rigidbody>();
        body.isKinematic = true;
        magnet = &scene.CreateObject("Magnet", &dino.transform());
        magnet->SetTag(Tag::Named("PlayerMagnet"));
        SphereCollider& reach = magnet->AddComponent<SphereCollider>();
        reach.SetTrigger(true);
        reach.SetRadius(3.0f);
        MoveMagnet({50.0f, 0.0f, 0.0f});
    }

    // Moves the dinosaur, not the magnet itself: the magnet rides as its child and has no body of
    // its own.
    void MoveMagnet(const Vector3& position) { magnet->transform().parent()->SetPosition(position); }
    Vector3 FoodPosition() const { return food->transform().position(); }
    /// One frame that runs exactly one physics step.
    void Step() { scene.RunFrame(step); }

    float step;
    Scene scene;
    Food* food = nullptr;
    SceneObject* magnet = nullptr;
};

TEST(Food, StaysWhereItIsUntilTheMagnetReachesIt) {
    MagnetStage stage;
    for (int i = 0; i < 10; ++i) {
        stage.Step();
    }
    EXPECT_FALSE(stage.food->pickedUp);
    EXPECT_EQ(stage.FoodPosition(), Vector3{});
}

TEST(Food, CoversFiveTimesTheStepLengthOfTheRemainingWayPerStep) {
    struct Case {
        float step;
        float fraction;
    };
    // Each fraction is 5 times the step: 5 × 0.02 = 0.1 and 5 × 0.0625 = 0.3125.
    const Case cases[] = {{0.02f, 0.1f}, {0.0625f, 0.3125f}, {0.25f, 1.0f} /* 1.25, limited to the whole way */};
    for (const Case& c : cases) {
        MagnetStage stage(c.step);
        const Vector3 target{2.0f, 0.0f, 0.0f};
        stage.MoveMagnet(target);
        stage.Step(); // first step of the overlap: entered
        stage.Step(); // staying: the target is taken
        ASSERT_TRUE(stage.food->pickedUp);
        EXPECT_EQ(stage.food->targetPos, target);
        // The gap shrinks geometrically, because a move covers a share of what is left and not a
        // fixed distance. From 2.0 with a fraction of 0.1 it goes 1.8, 1.62, 1.458, 1.3122; with a
        // fraction of 1 the first move closes it and the rest must stay put.
        float remaining = 2.0f;
        for (int i = 0; i < 4; ++i) {
            stage.Step();
            remaining *= 1.0f - c.fraction;
            EXPECT_NEAR(target.x - stage.FoodPosition().x, remaining, 1e-5f) << "step " << c.step << ", move " << i;
        }
    }
}

TEST(Food, FollowsAMovingMagnetAndComesToRestAtItsLastTarget) {
    MagnetStage stage;
    stage.MoveMagnet({2.0f, 0.0f, 0.0f});
    stage.Step();
    stage.Step();
    // The dinosaur walks on; the item keeps up while the magnet still overlaps it.
    for (int i = 1; i <= 10; ++i) {
        // The magnet moves before the step, and that same step must already bring the new target;
        // the z values run from 0.1 to 1.0.
        stage.MoveMagnet({2.0f, 0.0f, 0.1f * static_cast<float>(i)});
        stage.Step();
        EXPECT_NEAR(stage.food->targetPos.z, 0.1f * static_cast<float>(i), 1e-5f);
    }
    const Vector3 last = stage.magnet->transform().position();
    // With the overlap over, nothing refreshes the target, so the item heads for the last one it
    // was given, at (2, 0, 1). Each step keeps 0.9 of the gap, so after 200 steps it is far below
    // the tolerance.
    stage.MoveMagnet({60.0f, 0.0f, 0.0f});
    for (int i = 0; i < 200; ++i) {
        stage.Step();
    }
    EXPECT_TRUE(stage.food->pickedUp);
    EXPECT_EQ(stage.food->targetPos, last);
    EXPECT_NEAR(Distance(stage.FoodPosition(), last), 0.0f, 1e-4f);
}

TEST(Food, IgnoresVolumesOtherThanTheMagnet) {
    MagnetStage stage;
    // Only the tag changes. At distance 1 the volume still overlaps the item, well within its
    // radius of 3, so a pick-up here could come only from ignoring the tag.
    stage.magnet->SetTag(Tag::Named("PlayerColliders"));
    stage.MoveMagnet({1.0f, 0.0f, 0.0f});
    for (int i = 0; i < 10; ++i) {
        stage.Step();
    }
    EXPECT_FALSE(stage.food->pickedUp);
    EXPECT_EQ(stage.FoodPosition(), Vector3{});
}

// --- Eating and collecting in a run -----------------------------------------------------------------

constexpr float kFrame = 0.125f;

// Shared helpers for the run tests. The store belongs to the fixture, so counters written by one
// stage are still there for the next stage built in the same test.
class PickupsTest : public test::StoreFixture {
protected:
    /// Puts a pickup from `source` at `position`, under `holder` as the run controller would.
    static SceneObject& Place(test::RunStage& run, const ObjectTemplate& source, const Vector3& position,
                              Transform* holder) {
        return run.scene.Instantiate(source, position, Quaternion::Identity(), holder);
    }
    static int PowerUpsOfType(const test::RunStage& run, PowerUpType type) {
        std::vector<PowerUp*> all;
        run.scene.FindComponents(all);
        return static_cast<int>(
            std::count_if(all.begin(), all.end(), [type](const PowerUp* p) { return p->type == type; }));
    }
    std::int32_t Stored(const IntKey& key) const { return ReadStored(*store, key); }
};

TEST_F(PickupsTest, TheMouthEatsFoodWorthItsPointsAndOneReplacementKeepsTheMapFull) {
    struct Case {
        int level;
        std::int32_t points;
    };
    const Case cases[] = {{0, 20}, {1, 60}, {2, 200}};
    for (const Case& c : cases) {
        test::RunStage run(*store);
        run.scene.RunFrame(kFrame);
        ASSERT_EQ(run.Count<Food>(), 10);
        // Read afresh in each round, because the stages of this loop write to one store and the
        // counter carries on from the round before.
        const std::int32_t eatenBefore = Stored(keys::StatPickedFood);
        SceneObject& item = Place(run, *run.foodTemplates[c.level], run.mouth->transform().position(),
                                  &run.runController->foodParent->transform());
        // The handle is taken before the frame, since the reference is of no use once the object
        // is gone; the handle then resolves to null.
        const ObjectHandle eaten = item.handle();

        run.scene.RunFrame(kFrame);

        EXPECT_EQ(run.scene.Resolve(eaten), nullptr);
        EXPECT_EQ(run.Count<Food>(), 11) << "eaten at the end of the frame, replaced at once";
        EXPECT_EQ(run.runController->scoreAmount(), c.points);
        // At most 200 experience, below the 400 that level 1 asks for, so no level-up resets the
        // amount.
        EXPECT_EQ(run.player->xpAmount, c.points);
        EXPECT_EQ(Stored(keys::StatPickedFood), eatenBefore + 1);
        EXPECT_GT(run.sounds->pitchIncreaseCooldown, 0.0f) << "the pickup sound played";
    }
}

TEST_F(PickupsTest, AnItemTouchingTwoMouthsIsEatenOnce) {
    test::RunStage run(*store);
    run.scene.RunFrame(kFrame);
    SceneObject& second = run.scene.CreateObject("Second mouth", &run.PlayerDino().transform());
    SphereCollider& lips = second.AddComponent<SphereCollider>();
    lips.SetTrigger(true);
    second.AddComponent<FoodPickup>();
    run.scene.RunFrame(kFrame);

    // The item meets both mouths in one frame. Eaten twice, it would give 40 points, a count of 2
    // and 12 items on the map.
    Place(run, *run.foodTemplates[0], run.mouth->transform().position(), &run.runController->foodParent->transform());
    run.scene.RunFrame(kFrame);

    EXPECT_EQ(run.runController->scoreAmount(), 20);
    EXPECT_EQ(Stored(keys::StatPickedFood), 1);
    EXPECT_EQ(run.Count<Food>(), 11);
}

TEST_F(PickupsTest, TheMouthLeavesEverythingButFoodAlone) {
    test::RunStage run(*store);
    run.scene.RunFrame(kFrame);
    SceneObject& stone = run.scene.CreateObject("Stone");
    stone.transform().SetPosition(run.mouth->transform().position());
    stone.AddComponent<SphereCollider>().SetTrigger(true);
    run.scene.RunFrame(kFrame);

    EXPECT_NE(run.scene.Resolve(stone.handle()), nullptr);
    EXPECT_EQ(run.runController->scoreAmount(), 0);
    EXPECT_EQ(run.Count<Food>(), 10);
}

TEST_F(PickupsTest, APowerUpAppliesItsEffectAndIsReplacedByOneOfItsType) {
    struct Case {
        PowerUpType type;
        std::function<void(test::RunStage&)> prepare;
        std::function<void(test::RunStage&)> check;
    };
    // prepare runs before the item is placed and check after it is consumed. Healing needs damage
    // first or it would show nothing, and the 100 points must leave the dinosaur alive, because a
    // fallen one collects nothing.
    const Case cases[] = {
        {PowerUpType::TemporarySpeed, [](test::RunStage&) {},
         [](test::RunStage& run) {
             EXPECT_TRUE(run.player->isTempSpeedOn);
             EXPECT_FLOAT_EQ(run.player->agent->speed, run.player->Speed * 2.0f + 2.0f);
             EXPECT_EQ(run.player->Level, 1);
         }},
        {PowerUpType::Heal, [](test::RunStage& run) { run.player->TakeDamage(100.0f); },
         [](test::RunStage& run) {
             EXPECT_FLOAT_EQ(run.player->Health, run.player->maxHealth);
             EXPECT_FALSE(run.player->isTempSpeedOn);
         }},
        {PowerUpType::LevelUp, [](test::RunStage&) {},
         [](test::RunStage& run) {
             EXPECT_EQ(run.player->Level, 2);
             // Read through the scene's preferences because these lambdas capture nothing and
             // cannot reach the fixture's store.
             EXPECT_EQ(ReadStored(run.scene.preferences(), keys::StatLevelUp), 1);
             EXPECT_EQ(run.Enemies().size(), 1u) << "a level-up brings one more enemy";
         }},
    };
    for (const Case& c : cases) {
        test::RunStage run(*store);
        run.scene.RunFrame(kFrame);
        c.prepare(run);
        ASSERT_EQ(PowerUpsOfType(run, PowerUpType::Heal), 8);
        ASSERT_EQ(PowerUpsOfType(run, PowerUpType::TemporarySpeed), 8);
        ASSERT_EQ(PowerUpsOfType(run, PowerUpType::LevelUp), 2);
        // The enum value doubles as the index into the templates, so the two must keep the same
        // order.
        const ObjectHandle item = Place(run, *run.powerUpTemplates[static_cast<int>(c.type)],
                                        run.PlayerDino().transform().position(), run.runController->powerUpParent)
                                      .handle();
        // Taken after placing, so the item itself counts: for Heal that is 8 + 1 = 9. Consuming it
        // and adding one of the same type returns to 9, while a replacement of another type would
        // upset two of the three counts.
        const int heal = PowerUpsOfType(run, PowerUpType::Heal);
        const int speed = PowerUpsOfType(run, PowerUpType::TemporarySpeed);
        const int levelUp = PowerUpsOfType(run, PowerUpType::LevelUp);

        run.scene.RunFrame(kFrame);

        EXPECT_EQ(run.scene.Resolve(item), nullptr);
        EXPECT_EQ(PowerUpsOfType(run, PowerUpType::Heal), heal);
        EXPECT_EQ(PowerUpsOfType(run, PowerUpType::TemporarySpeed), speed);
        EXPECT_EQ(PowerUpsOfType(run, PowerUpType::LevelUp), levelUp);
        c.check(run);
    }
}

TEST_F(PickupsTest, APowerUpWaitsForTheDinosaurItself) {
    test::RunStage run(*store);
    run.scene.RunFrame(kFrame);
    // Inside the magnet's reach, clear of the dinosaur's body and mouth.
    const Vector3 beside = run.PlayerDino().transform().position() + Vector3{2.5f, 1.0f, 0.0f};
    SceneObject& item = Place(run, *run.powerUpTemplates[2], beside, run.runController->powerUpParent);
    run.Run(0.5f, kFrame);

    EXPECT_NE(run.scene.Resolve(item.handle()), nullptr);
    EXPECT_EQ(run.player->Level, 1);
    EXPECT_EQ(PowerUpsOfType(run, PowerUpType::LevelUp), 3);
}

TEST_F(PickupsTest, APowerUpTouchingTwoOfTheDinosaursCollidersWorksOnce) {
    test::RunStage run(*store);
    run.scene.RunFrame(kFrame);
    run.PlayerDino().AddComponent<SphereCollider>().SetRadius(1.0f);
    Place(run, *run.powerUpTemplates[2], run.PlayerDino().transform().position(), run.runController->powerUpParent);
    run.scene.RunFrame(kFrame);

    // Applied once per collider, the item would have given level 3 and, with two replacements, 4
    // level-up items.
    EXPECT_EQ(run.player->Level, 2);
    EXPECT_EQ(PowerUpsOfType(run, PowerUpType::LevelUp), 3);
}

TEST_F(PickupsTest, AFallenDinosaurNeitherEatsNorCollectsAndTheItemsStayOnTheMap) {
    test::RunStage run(*store);
    run.scene.RunFrame(kFrame);
    // Damage equal to the remaining health is enough to kill. Score and counter are read after the
    // death, so the later checks cover only what the items could add.
    run.player->TakeDamage(run.player->Health);
    ASSERT_TRUE(run.player->IsDead());
    const std::int32_t score = run.runController->scoreAmount();
    const std::int32_t eaten = Stored(keys::StatPickedFood);

    const ObjectHandle food = Place(run, *run.foodTemplates[2], run.mouth->transform().position(),
                                    &run.runController->foodParent->transform())
                                  .handle();
    const ObjectHandle levelUp = Place(run, *run.powerUpTemplates[static_cast<int>(PowerUpType::LevelUp)],
                                       run.PlayerDino().transform().position(), run.runController->powerUpParent)
                                     .handle();
    run.Run(0.5f, kFrame);

    EXPECT_NE(run.scene.Resolve(food), nullptr);
    EXPECT_NE(run.scene.Resolve(levelUp), nullptr);
    EXPECT_EQ(run.runController->scoreAmount(), score);
    EXPECT_EQ(Stored(keys::StatPickedFood), eaten);
    EXPECT_EQ(run.player->Level, 1);
}

} // namespace
} // namespace dino
