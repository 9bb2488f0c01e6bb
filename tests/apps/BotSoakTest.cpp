// Thirty minutes of game time played by the bot, checking every second that the run keeps its
// shape: the map stays stocked, every kill is replaced, every level-up brings one more enemy, and
// nothing leaks or turns to NaN. When the bot's dinosaur dies it plays again, as a person would
// from the death panel, so the soak also loads the game scene over and over.
#include <cmath>

#include "GameTestSupport.h"
#include "apps/dinogrove/Bot.h"
#include "platform/Widgets.h"

namespace dino::test {
namespace {

TEST_F(GameSceneTest, ABotPlaysThirtyMinutesAndTheRunKeepsItsShape) {
    Start(7);
    app::Bot bot;
    const int startEnemies = controller().spawnManager->numberOfEnemiesToSpawn;
    int startLevel = player().Level;
    int lastScore = 0;
    int mostObjects = 0;
    int runs = 1;
    int totalScore = 0;
    constexpr float kDt = 1.0f / 30.0f;
    constexpr int kSeconds = 30 * 60;
    for (int second = 0; second < kSeconds; ++second) {
        if (player().IsDead()) {
            totalScore += controller().scoreAmount();
            controller().PlayAgain(); // the death panel's button: a fresh run next frame
            world->scene().RunFrame(kDt);
            world->scene().RunFrame(kDt); // its set-ups
            ASSERT_NE(GameController::instance, nullptr);
            ASSERT_FALSE(player().IsDead());
            startLevel = player().Level;
            lastScore = controller().scoreAmount();
            ++runs;
        }
        for (int frame = 0; frame < 30; ++frame) {
            bot.Act(world->scene());
            world->scene().RunFrame(kDt);
        }
        ASSERT_EQ(FoodOnMap(), 500) << "at " << second << " s";
        ASSERT_EQ(PowerUpsOnMap(), (std::array<int, 3>{8, 8, 2})) << "at " << second << " s";
        if (!player().IsDead()) {
            ASSERT_EQ(EnemiesAlive(), startEnemies + (player().Level - startLevel)) << "at " << second << " s";
            ASSERT_LE(player().Health, player().maxHealth);
        }
        ASSERT_GE(controller().scoreAmount(), lastScore);
        lastScore = controller().scoreAmount();
        const Vector3 at = player().dinoTransform->position();
        ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        ASSERT_TRUE(at.x > -1 && at.x < 201 && at.z > -1 && at.z < 201) << "the player stays on the map";
        ASSERT_TRUE(std::isfinite(controller().xpBar->value()));
        mostObjects = std::max(mostObjects, world->scene().objectCount());
    }
    // The world grows by one enemy per level and by nothing else, run after run.
    EXPECT_LT(mostObjects, 600 + 60 * (startEnemies + 30)) << "objects pile up";
    totalScore += controller().scoreAmount();
    EXPECT_GT(totalScore, 1000) << "the bot eats, over " << runs << " runs";
    EXPECT_GT(bot.powerUpsTaken(), 0);
}

} // namespace
} // namespace dino::test
