// The game scene as it ships: the run controller's map, score, panels and high score, played on
// the built assets through the real loader, physics and navigation.
#include <cmath>

#include "GameTestSupport.h"
#include "Scripts/DinoControll.h"
#include "Scripts/GameData/DinoStats.h"
#include "Scripts/GameData/StoredKeys.h"
#include "Scripts/MainMenu/LeaderboardManager.h"
#include "platform/Widgets.h"

namespace dino::test {
namespace {

TEST_F(GameSceneTest, TheMapStartsWithFiveHundredFoodEighteenPowerUpsAndTheSpawnersEnemies) {
    Start();
    EXPECT_EQ(FoodOnMap(), 500);
    EXPECT_EQ(PowerUpsOnMap(), (std::array<int, 3>{8, 8, 2})); // speed, heal, level-up
    // The expected number is read from the spawner itself, so changing that setting in the scene
    // does not break the test.
    EXPECT_EQ(EnemiesAlive(), controller().spawnManager->numberOfEnemiesToSpawn);
    EXPECT_EQ(world->scene().time().targetFrameRate(), 120);
    EXPECT_EQ(world->scene().time().vSyncCount(), 0);
    for (const Transform* food : controller().foodParent->transform().children()) {
        // The height is compared exactly and the other two axes by range: food is scattered over
        // 10 to 190 but lies at one fixed height.
        const Vector3 at = food->position();
        ASSERT_TRUE(at.x >= 10 && at.x <= 190 && at.z >= 10 && at.z <= 190 && at.y == 2.0f);
    }
    for (const Transform* powerUp : controller().powerUpParent->children()) {
        ASSERT_EQ(powerUp->position().y, 3.5f);
    }
}

TEST_F(GameSceneTest, FoodLevelsFollowTheirOdds) {
    Start();
    Transform& foods = controller().foodParent->transform();
    const int before = foods.childCount();
    // 20400 is 400 times 51, so the odds of 46, 4 and 1 in 51 predict 18400, 1600 and 400 pieces.
    // The tolerances below allow roughly 143, 122 and 82 pieces either way, which is between three
    // and just over four standard deviations. Start uses a fixed seed, so the outcome does not
    // change from one run to the next.
    constexpr int kSpawns = 20400;
    for (int i = 0; i < kSpawns; ++i) {
        controller().SpawnNewFood();
    }
    std::array<int, 3> byLevel{};
    // No frame runs during the spawning, so nothing can be eaten, and the children from index
    // `before` onward are exactly the new pieces.
    for (int i = before; i < foods.childCount(); ++i) {
        switch (foods.child(i).object().GetComponent<Food>()->foodPoints) {
        case GameController::PointsAction::FoodPickup:
            ++byLevel[0];
            break;
        case GameController::PointsAction::FoodLv2Pickup:
            ++byLevel[1];
            break;
        default:
            ++byLevel[2];
            break;
        }
    }
    EXPECT_NEAR(byLevel[0] / double(kSpawns), 46.0 / 51.0, 0.007);
    EXPECT_NEAR(byLevel[1] / double(kSpawns), 4.0 / 51.0, 0.006);
    EXPECT_NEAR(byLevel[2] / double(kSpawns), 1.0 / 51.0, 0.004);
}

TEST_F(GameSceneTest, TheScoreLabelPulsesAndSettlesNearOnePointOne) {
    Start();
    world->scene().RemoveNow(*controller().foodParent); // nothing may be eaten while we watch
    Transform& label = controller().scorePoints->transform();
    // Food may already have been eaten in the first frame and enlarged the label, so the scale is
    // set to a known 1. One small pickup then has to bring it to 1.15.
    label.SetLocalScale(Vector3::One());
    controller().AddPoints(GameController::PointsAction::FoodPickup, 1);
    EXPECT_NEAR(label.localScale().x, 1.15f, 1e-5f);
    Frames(8); // an eighth of a second
    // Eight frames at 1/60 s last about 0.133 s, in which the label must shrink by at least 0.05,
    // from 1.15 to 1.1 or less.
    EXPECT_LE(label.localScale().x, 1.1f);
    const float rested = label.localScale().x;
    Frames(60);
    EXPECT_EQ(label.localScale().x, rested) << "the decay stops at the first frame at or below 1.1";
    for (int i = 0; i < 10; ++i) {
        controller().AddPoints(GameController::PointsAction::FoodLv3Pickup, 1);
    }
    // Ten pickups with no frame between them leave no time for decay, so this shows the limit at
    // which growth stops.
    EXPECT_FLOAT_EQ(label.localScale().x, 1.5f);
}

TEST_F(GameSceneTest, TheEndRunPanelPausesTheGameAndHidesTheJoystick) {
    Start();
    controller().ShowEndRunPanel();
    EXPECT_EQ(world->scene().time().timeScale(), 0.0f);
    EXPECT_FALSE(controller().joystickHolderObject->activeSelf());
    EXPECT_FALSE(controller().endRunOpenButton->activeSelf());
    Transform& label = controller().scorePoints->transform();
    // 1.4 is well above the 1.1 at which the label rests, so a decay that ignored the pause would
    // show in the frames below.
    label.SetLocalScale({1.4f, 1.4f, 1.4f});
    const double before = world->scene().time().time();
    // The frames still receive their normal time step; only the time scale of 0 keeps the game
    // clock where it is.
    Frames(30);
    EXPECT_EQ(world->scene().time().time(), before);
    EXPECT_EQ(label.localScale().x, 1.4f) << "the pulse does not decay while paused";
    controller().CloseEndRunPanel();
    EXPECT_EQ(world->scene().time().timeScale(), 1.0f);
    EXPECT_TRUE(controller().joystickHolderObject->activeSelf());
}

TEST_F(GameSceneTest, EndingARunOnAFreshInstallCountsAsANewHighScoreOfZero) {
    Start();
    world->scene().RemoveNow(*controller().foodParent);
    // The player may have eaten on the first frame; start the comparison from a clean score.
    ASSERT_EQ(controller().scoreAmount(), 0);
    // Opening the panel first sets the time scale to 0, so the check after EndRun proves that
    // ending the run restores it to 1.
    controller().ShowEndRunPanel();
    controller().EndRun();
    EXPECT_EQ(world->scene().time().timeScale(), 1.0f);
    EXPECT_TRUE(player().IsDead());
    EXPECT_EQ(player().Health, 0.0f);
    EXPECT_TRUE(controller().deathPanel->activeSelf());
    // No high score has been stored in this new data folder, and a score of 0 still counts as
    // reaching it, so the submit panel appears.
    EXPECT_TRUE(controller().submitHighScorePanel->activeSelf());
    EXPECT_EQ(controller().submitHighScorePanelScoreValue->text(), "Scored: 0");
    EXPECT_EQ(controller().deathHighScoreValue->text(), "0");
    EXPECT_EQ(ReadStored(world->preferences(), keys::HighScore), 0);
    EXPECT_EQ(ReadStored(world->preferences(), keys::StatPlayMatches), 1);

    // A second end of run on a dead dinosaur is not a second match.
    controller().EndRun();
    EXPECT_EQ(ReadStored(world->preferences(), keys::StatPlayMatches), 1);
}

TEST_F(GameSceneTest, TheDeathPanelsLeaderboardButtonOpensTheBoardWithTheScoreAtTheClick) {
    Start();
    world->scene().RemoveNow(*controller().foodParent);
    controller().AddPoints(GameController::PointsAction::FoodLv2Pickup, 1);
    controller().EndRun();
    controller().AddPoints(GameController::PointsAction::FoodPickup, 1); // after death, before the click
    const int score = controller().scoreAmount();
    LeaderboardManager& board = *LeaderboardManager::Instance;
    EXPECT_FALSE(board.leaderboardPanel->activeSelf());
    // The click goes through the Button component, so the test covers the button's wiring to the
    // leaderboard and not just the board itself.
    controller().leaderboardButton->GetComponent<Button>()->Click();
    EXPECT_TRUE(board.leaderboardPanel->activeSelf());
    // `score` includes the points added after death, so a board that had taken the score when the
    // run ended would show too little here.
    EXPECT_EQ(board.Score, score);
    EXPECT_EQ(board.playerScoreText->text(), "You scored " + std::to_string(score) + "!");
    EXPECT_EQ(board.scoreTexts.size(), 10u);
}

TEST_F(GameSceneTest, TheHighScoreIsKeptOrBeatenAtDeath) {
    struct Case {
        int storedAboveScore; // stored high score minus the run's score
        bool submitShown;
    };
    // A tie counts as a new high score, one point short does not, and beating the old one by 20
    // does. For a run scoring 30, the stored values would be 30, 31 and 10, and the best
    // afterwards 30, 31 and 30.
    for (const Case& c : std::vector<Case>{{0, true}, {1, false}, {-20, true}}) {
        // Start keeps a world that is already open, so the old one must be dropped to get a new
        // one for this case. It goes before its folder is deleted, and the folder is then made
        // again empty.
        world.reset();
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        Start();
        world->scene().RemoveNow(*controller().foodParent);
        controller().AddPoints(GameController::PointsAction::FoodLv2Pickup, 1);
        const int score = controller().scoreAmount();
        // The high score is written after the scene has loaded, so EndRun has to read the stored
        // value at death. A copy taken when the scene was created would still be that of an empty
        // store.
        WriteStored(world->preferences(), keys::HighScore, score + c.storedAboveScore);
        controller().EndRun();
        EXPECT_EQ(controller().submitHighScorePanel->activeSelf(), c.submitShown) << c.storedAboveScore;
        const int best = std::max(score, score + c.storedAboveScore);
        EXPECT_EQ(controller().deathHighScoreValue->text(), std::to_string(best));
        EXPECT_EQ(ReadStored(world->preferences(), keys::HighScore), best);
        EXPECT_EQ(controller().deathScoreValue->text(), std::to_string(score));
    }
}

TEST_F(GameSceneTest, StoredSettingsChooseTheAttackButtonTheCounterAndTheDinosaur) {
    struct Case {
        int attackSide;
        int showFps;
        int selected;
        bool rightButton;
        bool fpsShown;
        const char* dinosaur;
    };
    // Besides the plain values, the table holds odd ones: an attack side of 5 counts as right, a
    // counter setting of 2 counts as off, and a selection of -1 gives the first dinosaur just as
    // 99 does.
    const std::vector<Case> cases = {
        {0, 0, 0, false, false, "Raptor"},     {5, 1, 5, true, true, "Tyrannosaurus"},
        {1, 2, 2, true, false, "Triceratops"}, {0, 1, 99, false, true, "Raptor"}, // outside the list: the first
        {0, 0, -1, false, false, "Raptor"},
    };
    for (const Case& c : cases) {
        world.reset();
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        // The world is opened without loading the scene, because these settings must be stored
        // before the scene reads them. The Start further down finds this world open and only loads
        // and runs it.
        Open();
        WriteStored(world->preferences(), keys::AttackUISide, c.attackSide);
        WriteStored(world->preferences(), keys::ShowFPS, c.showFps);
        WriteStored(world->preferences(), keys::SelectedDino, c.selected);
        Start();
        EXPECT_EQ(controller().attackButtonRight->activeSelf(), c.rightButton);
        EXPECT_EQ(controller().attackButtonLeft->activeSelf(), !c.rightButton);
        EXPECT_EQ(controller().FPSCounter->activeSelf(), c.fpsShown);
        std::vector<DinoControll*> rigs;
        controller().playerParent->object().GetComponentsInDescendants<DinoControll>(rigs);
        ASSERT_EQ(rigs.size(), 1u) << "only the chosen dinosaur is under the player root";
        EXPECT_EQ(rigs.front()->object().GetComponent<DinoStats>()->Name, c.dinosaur) << c.selected;
    }
}

// A candidate that is too close moves 5 units along its own direction, height included. (3, 2.25,
// 0) has length 3.75 and direction (0.8, 0.6, 0), so it gains (4, 3, 0) and ends at (7, 5.25, 0).
// Directly above the origin the whole move is upward. (4, 2.25, 3), which is 5 away measured on
// the ground, already stays where it is.
TEST(SpawnManager, CandidatesNearTheOriginMoveOutward) {
    struct Case {
        Vector3 candidate;
        Vector3 expected;
    };
    for (const Case& c : std::vector<Case>{{{3, 2.25f, 0}, {7, 5.25f, 0}},
                                           {{0, 2.25f, 0}, {0, 7.25f, 0}},
                                           {{4, 2.25f, 3}, {4, 2.25f, 3}},
                                           {{100, 2.25f, 100}, {100, 2.25f, 100}}}) {
        const Vector3 moved = SpawnManager::KeepAwayFromOrigin(c.candidate);
        EXPECT_NEAR(moved.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(moved.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(moved.z, c.expected.z, 1e-5f);
    }
}

TEST_F(GameSceneTest, EveryLevelUpBringsOneMoreEnemy) {
    Start();
    const int before = EnemiesAlive();
    player().PowerUpLevelUp();
    // The enemies are counted after one more frame, so the new one has to be in the scene by then.
    Frames(1);
    EXPECT_EQ(EnemiesAlive(), before + 1);
}

} // namespace
} // namespace dino::test
