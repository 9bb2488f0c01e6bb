// The whole game, headless, with the bot playing: one frame of the game scene (bot input, set-ups,
// physics steps, every behaviour, navigation, animation) at 120 frames per second of game time.
// Goals: a frame under 80 µs with 20 enemies and 500 food, under 250 µs with 100 enemies, under
// 2.5 ms with 500 enemies and 5,000 food; the scene's load to its first frame under 60 ms; a peak
// resident memory under 60 MB over a 30-minute run at 60 fps, flat after its first minute.
//
// The memory figure is the process's peak, so its benchmark is registered first and is best run
// alone: --benchmark_filter=BM_Memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "Scripts/Enemy.h"
#include "Scripts/GameController.h"
#include "Scripts/PlayerController.h"
#include "Scripts/SpawnManager.h"
#include "apps/dinogrove/Bot.h"
#include "apps/dinogrove/GameWorld.h"
#include "bench/common/ScratchDataDir.h"
#include "platform/Log.h"
#include "platform/Model.h"
#include "platform/Scene.h"

namespace dino {
namespace {

constexpr float kFrame120 = 1.0f / 120.0f;
constexpr float kFrame60 = 1.0f / 60.0f;
constexpr double kWarmUpSeconds = 5.0;
// The scene's own count, 500 food and 15 enemies at the start.
constexpr std::int32_t kSceneCount = -1;

struct Counts {
    std::int32_t enemies = kSceneCount;
    std::int32_t food = kSceneCount;
};

// One game on the game scene, opened as the game opens it, with the bot at the controls.
class BotGame {
public:
    explicit BotGame(std::uint64_t seed) {
        Log::SetQuiet(true);
        std::vector<std::string> problems;
        world_ = app::GameWorld::Open(DINOGROVE_ASSETS_DIR, dataDir_.path(), seed, problems);
        for (const std::string& problem : problems) {
            error_ += problem + "\n";
        }
        if (world_ == nullptr && error_.empty()) {
            error_ = "the game's world could not be opened";
        }
    }

    const std::string& error() const { return error_; }

    /// Loads the game scene and sets the counts its run controller and spawner read at set-up.
    bool Load(const Counts& counts) {
        if (world_ == nullptr) {
            return false;
        }
        if (!world_->Load("Game") || GameController::instance == nullptr) {
            error_ = "the game scene did not load";
            return false;
        }
        GameController& controller = *GameController::instance;
        if (counts.food != kSceneCount) {
            controller.foodAmount = counts.food;
        }
        if (counts.enemies != kSceneCount && controller.spawnManager != nullptr) {
            controller.spawnManager->numberOfEnemiesToSpawn = counts.enemies;
        }
        return true;
    }

    /// One frame as the headless game runs it: the bot's input, then the scene's frame.
    void Frame(float dt) {
        bot_.Act(world_->scene());
        world_->scene().RunFrame(dt);
    }

    /// The same frame, adding the bot's share of it to `botSeconds`.
    void Frame(float dt, double& botSeconds) {
        const auto begin = std::chrono::steady_clock::now();
        bot_.Act(world_->scene());
        botSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        world_->scene().RunFrame(dt);
    }

    /// The harness, not the game, keeps the player alive: a dead player ends the enemies' chase and
    /// the run, and the figures are of a game being played at the stated enemy count.
    void RefillPlayerHealth() {
        PlayerController* player = GameController::instance->playerController;
        if (player != nullptr && !player->IsDead()) {
            player->Health = player->maxHealth;
        }
    }

    void PlayFor(double seconds, float dt) {
        const double until = world_->scene().time().time() + seconds;
        while (world_->scene().time().time() < until - 1e-6) {
            RefillPlayerHealth();
            Frame(dt);
        }
    }

    int EnemiesAlive() const {
        const SpawnManager* spawner = GameController::instance->spawnManager;
        int alive = 0;
        for (const Transform* child : spawner->transform().children()) {
            const Enemy* enemy = child->object().GetComponentInDescendants<Enemy>();
            alive += enemy != nullptr && !enemy->isDead && !child->object().isRemoved() ? 1 : 0;
        }
        return alive;
    }

    int FoodOnMap() const {
        int food = 0;
        for (const Transform* child : GameController::instance->foodParent->transform().children()) {
            food += child->object().isRemoved() ? 0 : 1;
        }
        return food;
    }

private:
    bench::ScratchDataDir dataDir_;
    std::unique_ptr<app::GameWorld> world_;
    app::Bot bot_;
    std::string error_;
};

long MaxResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// --- Memory (first: ru_maxrss is the process's peak) --------------------------------------------

void BM_MemoryOfThirtyMinuteRun(benchmark::State& state) {
    for (auto _ : state) {
        BotGame game(3);
        if (!game.Load({})) {
            state.SkipWithError(game.error().c_str());
            return;
        }
        game.PlayFor(60.0, kFrame60);
        const long peakAtOneMinute = MaxResidentKilobytes();
        const long residentAtOneMinute = ResidentKilobytes();
        game.PlayFor(29.0 * 60.0, kFrame60);
        state.counters["maxrss_1min_MB"] = static_cast<double>(peakAtOneMinute) / 1024.0;
        state.counters["maxrss_30min_MB"] = static_cast<double>(MaxResidentKilobytes()) / 1024.0;
        state.counters["rss_1min_MB"] = static_cast<double>(residentAtOneMinute) / 1024.0;
        state.counters["rss_30min_MB"] = static_cast<double>(ResidentKilobytes()) / 1024.0;
        state.counters["enemies"] = game.EnemiesAlive();
    }
}
BENCHMARK(BM_MemoryOfThirtyMinuteRun)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// --- Frame ----------------------------------------------------------------------------------------

// A fixed frame count after a fixed warm-up, so every run measures the same stretch of the same game.
void RunFrames(benchmark::State& state, const Counts& counts) {
    BotGame game(3);
    if (!game.Load(counts)) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    game.PlayFor(kWarmUpSeconds, kFrame120);
    const int enemiesBefore = game.EnemiesAlive();
    double botSeconds = 0.0;
    for (auto _ : state) {
        game.RefillPlayerHealth();
        game.Frame(kFrame120, botSeconds);
    }
    // The bot stands in for the player's hands; its share of the frame is shown on its own.
    state.counters["bot_us"] = botSeconds * 1e6 / static_cast<double>(state.iterations());
    state.counters["enemies_start"] = enemiesBefore;
    state.counters["enemies_end"] = game.EnemiesAlive();
    state.counters["food"] = game.FoodOnMap();
}

void BM_Frame20Enemies500Food(benchmark::State& state) {
    RunFrames(state, {20, 500});
}
BENCHMARK(BM_Frame20Enemies500Food)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(3600);

void BM_Frame100Enemies(benchmark::State& state) {
    RunFrames(state, {100, kSceneCount});
}
BENCHMARK(BM_Frame100Enemies)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(3600);

void BM_Frame500Enemies5000Food(benchmark::State& state) {
    RunFrames(state, {500, 5000});
}
BENCHMARK(BM_Frame500Enemies5000Food)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1200);

// --- Load ---------------------------------------------------------------------------------------

// Load("Game") and the first frame, which sets up the map (food, power-ups, enemies). Each run
// opens a new world and forgets the loaded models, so files are read and parsed every time.
void BM_LoadToFirstFrame(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        ClearModelCache();
        BotGame game(3);
        const auto begin = Clock::now();
        if (!game.Load({})) {
            state.SkipWithError(game.error().c_str());
            return;
        }
        game.Frame(kFrame120);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
}
BENCHMARK(BM_LoadToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
} // namespace dino
