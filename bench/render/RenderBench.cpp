// CPU time of one render world build on the game scene, the bot playing, at the quality level
// the project starts with. Goals: a build under 150 µs with 100 enemies and 500 food, under
// 600 µs with 500 enemies and 5,000 food. The draw-call count at 20 enemies is reported too
// (goal: 40 or fewer).
//
// Each iteration plays one frame of the game (not timed) and then builds its draw list (timed, in
// the thread's CPU time). The first build after the load is made before the timing starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/GameController.h"
#include "Scripts/PlayerController.h"
#include "Scripts/SpawnManager.h"
#include "apps/dinogrove/Bot.h"
#include "apps/dinogrove/GameWorld.h"
#include "bench/common/ScratchDataDir.h"
#include "platform/DrawList.h"
#include "platform/Log.h"
#include "platform/RenderWorld.h"
#include "platform/Scene.h"

namespace dino {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr double kWarmUpSeconds = 5.0;
constexpr float kAspect = 16.0f / 9.0f;

// The game scene with the render world installed before it loads, as a window run has it.
class DrawnGame {
public:
    bool Open(std::int32_t enemies, std::int32_t food) {
        Log::SetQuiet(true);
        std::vector<std::string> problems;
        world_ = app::GameWorld::Open(DINOGROVE_ASSETS_DIR, dataDir_.path(), 3, problems);
        if (world_ == nullptr) {
            error_ = problems.empty() ? "the game's world could not be opened" : problems.front();
            return false;
        }
        render_ = &InstallRenderWorld(world_->scene(), world_->settings().qualityLevelSettings);
        if (!world_->Load("Game") || GameController::instance == nullptr) {
            error_ = "the game scene did not load";
            return false;
        }
        GameController& controller = *GameController::instance;
        controller.foodAmount = food;
        if (controller.spawnManager != nullptr) {
            controller.spawnManager->numberOfEnemiesToSpawn = enemies;
        }
        const double until = kWarmUpSeconds;
        while (world_->scene().time().time() < until) {
            Frame();
        }
        return true;
    }

    void Frame() {
        if (PlayerController* player = GameController::instance->playerController; player && !player->IsDead()) {
            player->Health = player->maxHealth;
        }
        bot_.Act(world_->scene());
        world_->scene().RunFrame(kFrame);
    }

    void Build() { render_->Build(world_->scene(), kAspect, list_); }
    const DrawList& list() const { return list_; }
    const std::string& error() const { return error_; }

private:
    bench::ScratchDataDir dataDir_;
    std::unique_ptr<app::GameWorld> world_;
    RenderWorld* render_ = nullptr;
    app::Bot bot_;
    DrawList list_;
    std::string error_;
};

// The build's own CPU time: on a machine shared with other work, wall time also counts the moments
// the thread waited for a core, which moved single runs by a factor of two.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void RunBuilds(benchmark::State& state, std::int32_t enemies, std::int32_t food) {
    DrawnGame game;
    if (!game.Open(enemies, food)) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    // The first build after a load also makes the ground's meshes and reads every renderer in
    // full: a part of loading, which would otherwise weigh on the mean of the builds timed.
    game.Frame();
    game.Build();
    double drawCalls = 0.0;
    double instances = 0.0;
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        game.Frame();
        const double begin = ThreadCpuSeconds();
        game.Build();
        const double seconds = ThreadCpuSeconds() - begin;
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        drawCalls += game.list().stats.drawCalls;
        for (const DrawBatch& batch : game.list().batches) {
            instances += static_cast<double>(batch.instances.size());
        }
    }
    const auto n = static_cast<double>(state.iterations());
    // The median build, in µs: a build that another process's work slowed (a lost core, a flushed
    // cache) moves the mean a lot and the median little.
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    state.counters["median_us"] = times.empty() ? 0.0 : times[times.size() / 2] * 1e6;
    state.counters["draw_calls"] = drawCalls / n;
    state.counters["instances"] = instances / n;
    state.counters["considered"] = game.list().stats.considered;
    state.counters["culled"] = game.list().stats.culled;
    state.counters["skinned"] = static_cast<double>(game.list().skinned.size());
    state.counters["particles"] = static_cast<double>(game.list().particles.size());
    double joints = 0.0;
    for (const SkinnedDraw& draw : game.list().skinned) {
        joints += static_cast<double>(draw.skinMatrices.size());
    }
    state.counters["skin_matrices"] = joints;
}

void BM_Build20Enemies500Food(benchmark::State& state) {
    RunBuilds(state, 20, 500);
}
BENCHMARK(BM_Build20Enemies500Food)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1200);

void BM_Build100Enemies500Food(benchmark::State& state) {
    RunBuilds(state, 100, 500);
}
BENCHMARK(BM_Build100Enemies500Food)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1200);

void BM_Build500Enemies5000Food(benchmark::State& state) {
    RunBuilds(state, 500, 5000);
}
BENCHMARK(BM_Build500Enemies5000Food)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(600);

} // namespace
} // namespace dino
