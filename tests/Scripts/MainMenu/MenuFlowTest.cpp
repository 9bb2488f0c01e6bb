// The whole loop as a player meets it: menu, a run, death, back to the menu, again and again,
// with the buttons the player presses. Nothing may pile up on the way.
#include <vector>

#include "MenuSceneSupport.h"
#include "Scripts/GameController.h"
#include "Scripts/MainMenu/MusicController.h"
#include "Scripts/PlayerController.h"

namespace dino::test {
namespace {

class MenuFlowTest : public MenuSceneTest {
protected:
    int MusicPlayers() const {
        std::vector<MusicController*> players;
        world->scene().FindComponents(players, true);
        return static_cast<int>(players.size());
    }
    // Damage equal to the current health is enough to kill, whatever health the run began with.
    // The button is searched for under the death panel alone, so a button of the same name
    // elsewhere cannot be pressed by mistake.
    void DieAndPress(const char* button) {
        PlayerController& player = *GameController::instance->playerController;
        player.TakeDamage(player.Health);
        ASSERT_TRUE(Press(button, GameController::instance->deathPanel));
    }
};

TEST_F(MenuFlowTest, ThreeRoundsFromTheMenuToDeathAndBackLeaveTheWorldAsTheyFoundIt) {
    Start();
    Frames(2);
    // The baseline for each return to the menu. One object left behind per round already fails in
    // round 0.
    const int objects = world->scene().objectCount();
    ASSERT_EQ(MusicPlayers(), 1);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(Press("PlayButton"));
        FramesUntil("Game");
        Frames(30);
        EXPECT_EQ(MusicPlayers(), 1) << round;
        DieAndPress("MainMenuButton");
        FramesUntil("MainMenu");
        Frames(1);
        EXPECT_EQ(world->scene().objectCount(), objects) << round;
        EXPECT_EQ(MusicPlayers(), 1) << round;
        EXPECT_EQ(world->scene().time().timeScale(), 1.0f);
    }
    // Each round ends in one death and the data directory began empty, so three rounds store
    // exactly 3.
    EXPECT_EQ(ReadStored(store(), keys::StatPlayMatches), 3);
}

TEST_F(MenuFlowTest, PlayAgainFromTheDeathPanelStartsAFreshRunAndThePausedRunsMenuRunsTime) {
    Start();
    ASSERT_TRUE(Press("PlayButton"));
    FramesUntil("Game");
    // Kept only to compare addresses; it must not be dereferenced once the new run has replaced
    // this one.
    const GameController* first = GameController::instance;
    DieAndPress("PlayAgainButton");
    Frames(2);
    ASSERT_NE(GameController::instance, nullptr);
    EXPECT_NE(GameController::instance, first);
    EXPECT_FALSE(GameController::instance->playerController->IsDead());

    // Showing this panel stops time. The time scale outlives the scene, so LoadMainMenu has to set
    // it back to 1.
    GameController::instance->ShowEndRunPanel();
    ASSERT_EQ(world->scene().time().timeScale(), 0.0f);
    GameController::instance->LoadMainMenu();
    FramesUntil("MainMenu");
    EXPECT_EQ(world->scene().time().timeScale(), 1.0f) << "the turntable and the next run need time";
}

} // namespace
} // namespace dino::test
