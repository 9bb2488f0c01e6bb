// Leaving a run and starting the next one on the shipped game scene: a new run never inherits a
// stopped clock, and the frame-rate display keeps measuring while the game is paused.
#include "GameTestSupport.h"
#include "Scripts/FPSCounter.h"
#include "Scripts/GameData/StoredKeys.h"
#include "platform/Widgets.h"

namespace dino::test {
namespace {

class RunRestartTest : public GameSceneTest {};

TEST_F(RunRestartTest, PlayingAgainFromThePausedPanelStartsTheNewRunWithTimeRunning) {
    Start();
    controller().ShowEndRunPanel();
    ASSERT_EQ(world->scene().time().timeScale(), 0.0f);
    controller().PlayAgain();
    Frames(2);

    EXPECT_EQ(world->scene().time().timeScale(), 1.0f);
    const double before = world->scene().time().time();
    Frames(10);
    EXPECT_GT(world->scene().time().time(), before);
    EXPECT_FALSE(controller().endRunPanel->activeSelf());
}

TEST_F(RunRestartTest, TheFrameRateLabelShowsTheRealRateWhileThePanelStopsGameTime) {
    Open();
    WriteStored(world->preferences(), keys::ShowFPS, 1);
    Start();
    Frames(40);
    controller().ShowEndRunPanel();
    Frames(40);

    const FPSCounter& counter = *controller().FPSCounter->GetComponent<FPSCounter>();
    EXPECT_EQ(counter.Text->text(), "60");
    controller().CloseEndRunPanel();
    Frames(40);
    EXPECT_EQ(counter.Text->text(), "60");
}

} // namespace
} // namespace dino::test
