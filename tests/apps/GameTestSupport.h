/*
 * Start opens a world over the test's own data folder unless one is already open, loads the game
 * scene and runs a single frame, after which the map is filled. controller() and player() go
 * through GameController::instance without checking it, so they may be used only once the scene is
 * loaded. The counting helpers search the whole scene on each call and keep nothing, so their
 * results hold only until the next frame or change.
 */
#pragma once
// A real game world on the built assets with a throw-away data dir, for tests that play the
// game scene.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Scripts/Enemy.h"
#include "Scripts/Food.h"
#include "Scripts/GameController.h"
#include "Scripts/PlayerController.h"
#include "Scripts/PowerUp.h"
#include "Scripts/SpawnManager.h"
#include "apps/dinogrove/GameWorld.h"
#include "platform/Log.h"

namespace dino::test {

inline std::filesystem::path FreshDataDir() {
    // The generator is seeded from the random device once per process, so test programs running
    // side by side are very unlikely to pick the same folder.
    static std::mt19937_64 names(std::random_device{}());
    const auto dir = std::filesystem::temp_directory_path() / ("dinogrove-test-" + std::to_string(names()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        dataDir = FreshDataDir();
    }
    void TearDown() override {
        // The world works on files in dataDir, so it is destroyed before the folder is removed.
        world.reset();
        std::filesystem::remove_all(dataDir);
        Log::SetQuiet(false);
    }

    /// Opens the world; `beforeLoad` may write preferences the scene reads at creation.
    void Open(std::uint64_t seed = 1) {
        std::vector<std::string> problems;
        world = app::GameWorld::Open(DINOGROVE_ASSETS_DIR, dataDir, seed, problems);
        ASSERT_NE(world, nullptr) << (problems.empty() ? "" : problems.front());
    }
    void Start(std::uint64_t seed = 1) {
        // A world opened earlier is kept, with any preferences already written to it, and `seed`
        // then has no effect.
        if (world == nullptr) {
            Open(seed);
        }
        ASSERT_TRUE(world->Load("Game"));
        world->scene().RunFrame(kDt); // set-ups: the map fills, the player is set up
    }
    void Frames(int count, float dt = kDt) {
        for (int i = 0; i < count; ++i) {
            world->scene().RunFrame(dt);
        }
    }

    GameController& controller() const { return *GameController::instance; }
    PlayerController& player() const { return *GameController::instance->playerController; }

    int FoodOnMap() const {
        std::vector<Food*> food;
        world->scene().FindComponents<Food>(food);
        return static_cast<int>(food.size());
    }
    std::array<int, 3> PowerUpsOnMap() const {
        std::vector<PowerUp*> powerUps;
        world->scene().FindComponents<PowerUp>(powerUps);
        std::array<int, 3> counts{};
        for (const PowerUp* powerUp : powerUps) {
            // The type's number is used directly as the index, so the values must stay within 0 to
            // 2 and in the order the tests expect.
            ++counts[static_cast<std::size_t>(powerUp->type)];
        }
        return counts;
    }
    int EnemiesAlive() const {
        std::vector<Enemy*> enemies;
        world->scene().FindComponents<Enemy>(enemies);
        int alive = 0;
        for (const Enemy* enemy : enemies) {
            // A dead enemy can still be in the scene, so counting the components alone could give
            // too many.
            alive += enemy->isDead ? 0 : 1;
        }
        return alive;
    }

    static constexpr float kDt = 1.0f / 60.0f;
    std::filesystem::path dataDir;
    std::unique_ptr<app::GameWorld> world;
};

} // namespace dino::test
