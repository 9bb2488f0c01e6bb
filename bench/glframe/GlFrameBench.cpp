// The whole rendered frame of the game on this machine's GL at 1280×720: the game scene with 20
// enemies and the bot playing, one frame of play, the render world's draw list, and the GL
// backend's submission, presentation and finish. Goals at quality level 2 (Medium): 60 frames a
// second or more, 40 draw calls or fewer, 64 MB of GPU memory or less. Needs a display (run under
// xvfb-run -a); without one it reports an error instead of a figure.
//
// The frame rate counts everything a frame costs on the frame thread (play, build, draw); the
// gl_ms counter is the backend's part (draw, present, finish) alone.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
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
#include "platform/Application.h"
#include "platform/DrawList.h"
#include "platform/GraphicsBackend.h"
#include "platform/Log.h"
#include "platform/RenderWorld.h"
#include "platform/Scene.h"
#include "platform/Window.h"

namespace dino {
namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;
constexpr double kWarmUpSeconds = 5.0;

// The game scene with the render world installed after the scene's services, as a window run has it.
class DrawnGame {
public:
    bool Open(std::int32_t enemies, std::int32_t qualityLevel) {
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
        if (Application* application = Application::Of(world_->scene())) {
            application->quality().SetQualityLevel(qualityLevel);
        }
        if (SpawnManager* spawns = GameController::instance->spawnManager) {
            spawns->numberOfEnemiesToSpawn = enemies;
        }
        while (world_->scene().time().time() < kWarmUpSeconds) {
            Play();
        }
        return true;
    }

    // The player never dies, so every frame is a frame of play.
    void Play() {
        if (PlayerController* player = GameController::instance->playerController; player && !player->IsDead()) {
            player->Health = player->maxHealth;
        }
        bot_.Act(world_->scene());
        world_->scene().RunFrame(kFrame);
    }

    const DrawList& Build() {
        render_->Build(world_->scene(), static_cast<float>(kWidth) / kHeight, list_);
        return list_;
    }
    const std::string& error() const { return error_; }

private:
    bench::ScratchDataDir dataDir_;
    std::unique_ptr<app::GameWorld> world_;
    RenderWorld* render_ = nullptr;
    app::Bot bot_;
    DrawList list_;
    std::string error_;
};

// CPU time of every thread of the process: the software GL's rasterizer threads included, so the
// figure says what a frame costs even when other work on the machine slows the wall clock.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_RenderedGameFrame(benchmark::State& state) {
    Log::SetQuiet(true);
    WindowSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.hidden = true;
    settings.vsync = false;
    std::string error;
    const auto window = OpenDesktopWindow(settings, error);
    auto backend = window ? CreateGlBackend(*window, error) : nullptr;
    if (!backend) {
        state.SkipWithError(("no display or GL context: " + error).c_str());
        return;
    }
    DrawnGame game;
    if (!game.Open(static_cast<std::int32_t>(state.range(1)), static_cast<std::int32_t>(state.range(0)))) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    for (int warm = 0; warm < 5; ++warm) {
        game.Play();
        backend->Draw(game.Build(), kWidth, kHeight);
        window->Present();
    }
    glFinish();
    double glSeconds = 0.0, drawCalls = 0.0, shadowDrawCalls = 0.0, triangles = 0.0;
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        game.Play();
        const DrawList& list = game.Build();
        const auto begin = std::chrono::steady_clock::now();
        backend->Draw(list, kWidth, kHeight);
        window->Present();
        glFinish();
        glSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        drawCalls += backend->stats().drawCalls;
        shadowDrawCalls += list.stats.shadowDrawCalls;
        triangles += backend->stats().triangles;
    }
    const double cpuSeconds = ProcessCpuSeconds() - cpuBefore;
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["all_threads_cpu_ms"] = cpuSeconds / n * 1000.0;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["gl_ms"] = glSeconds / n * 1000.0;
    state.counters["drawCalls"] = drawCalls / n; // GL draw calls, shadow pass included
    state.counters["shadowDrawCalls"] = shadowDrawCalls / n;
    state.counters["triangles"] = triangles / n; // colour pass
    state.counters["gpuMB"] = double(backend->stats().gpuBytes) / (1024.0 * 1024.0);
}
// Arguments: the project's quality level, enemies. Level 2 with 20 enemies is the goal; the
// others show what the levels around it cost.
BENCHMARK(BM_RenderedGameFrame)
    ->ArgNames({"quality", "enemies"})
    ->Args({2, 20})
    ->Args({0, 20})
    ->Args({3, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0);

} // namespace
} // namespace dino
