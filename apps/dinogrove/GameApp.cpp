#include "apps/dinogrove/GameApp.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "Scripts/GameController.h"
#include "Scripts/GameSetup.h"
#include "Scripts/PlayerController.h"
#include "apps/dinogrove/Bot.h"
#include "apps/dinogrove/GameAudio.h"
#include "apps/dinogrove/GameSummary.h"
#include "apps/dinogrove/GameWorld.h"
#include "apps/dinogrove/HeadlessRun.h"
#include "apps/dinogrove/LeaderboardSetup.h"
#include "apps/dinogrove/MenuBot.h"
#include "apps/dinogrove/WindowedRun.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SceneLoader.h"

namespace dino::app {
namespace {

constexpr const char* kMenuScene = "MainMenu";
// Two runs of at most the bot's longest run each, the death panels and the menu in between.
constexpr double kMenuBotSessionSeconds = 2.0 * MenuBot::kLongestRun + 60.0;

int CheckAllAssets(const std::filesystem::path& assetsDir, const ComponentRegistry& registry) {
    std::vector<std::string> problems = CheckAssets(assetsDir, registry, GameModelImporter());
    for (std::string& sound : CheckSoundFiles(assetsDir / "sounds")) {
        problems.push_back(std::move(sound));
    }
    for (const std::string& problem : problems) {
        Log::Error(problem);
    }
    if (!problems.empty()) {
        Log::Error(std::to_string(problems.size()) + " problem(s) in " + assetsDir.string());
        return 1;
    }
    Log::Info("assets are sound: " + assetsDir.string());
    return 0;
}

/// Sleeps until the next frame of a run that keeps to real time is due.
class RealTimePacer {
public:
    explicit RealTimePacer(double dt) : dt_(dt) {}
    void Wait() {
        const auto due =
            start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt_ * frame_));
        ++frame_;
        std::this_thread::sleep_until(due);
    }

private:
    using Clock = std::chrono::steady_clock;
    double dt_;
    long long frame_ = 0;
    Clock::time_point start_ = Clock::now();
};

// A bot starting in the menu plays a whole session: Play, a run, "Play again", a second run,
// "Main menu". Without a limit the session is bounded by the bot's own longest run.
int RunMenuBot(Scene& scene, const Options& options, RealTimePacer& pacer, std::ostream& out) {
    HeadlessLimits limits;
    limits.frames = options.frames;
    limits.seconds = options.seconds;
    limits.dt = options.dt;
    if (!limits.frames && !limits.seconds) {
        limits.seconds = kMenuBotSessionSeconds;
    }
    MenuBot bot;
    HeadlessHooks hooks;
    hooks.beforeFrame = [&] {
        if (options.audio) {
            pacer.Wait();
        }
        bot.Act(scene);
    };
    hooks.stop = [&] { return bot.done(); };
    const FrameTimings timings = RunHeadless(scene, limits, hooks);
    nlohmann::ordered_json summary = SummaryOf(scene.activeSceneName(), timings);
    summary["runs"] = bot.runs();
    out << summary.dump() << std::endl;
    return 0;
}

} // namespace

int RunGame(const Options& options, std::ostream& out) {
    // A player at a window wants the game, not its diary: the console shows only warnings and
    // errors, the log file everything.
    Log::SetConsoleShowsInfo(options.headless || options.checkAssets);
    const std::filesystem::path dataDir = options.dataDir;
    const std::filesystem::path assetsDir = options.assetsDir;
    std::error_code error;
    std::filesystem::create_directories(dataDir, error);
    if (error) {
        Log::Error("cannot create the data dir " + dataDir.string() + ": " + error.message() +
                   " (preferences stay in memory, no log file)");
    } else {
        Log::OpenFile(dataDir);
    }
    Log::Info("data dir: " + dataDir.string());
    Log::Info("assets dir: " + assetsDir.string());

    if (options.checkAssets) {
        return CheckAllAssets(assetsDir, GameRegistry());
    }
    std::vector<std::string> problems;
    std::unique_ptr<GameWorld> world = GameWorld::Open(assetsDir, dataDir, options.seed, problems);
    if (world == nullptr) {
        for (const std::string& problem : problems) {
            Log::Error(problem);
        }
        return 1;
    }
    ConnectLeaderboard(world->scene(), LeaderboardSettingsFor(options, world->settings()));
    const std::string sceneName = options.scene.empty() ? world->settings().scenes.front() : options.scene;
    if (!options.headless) {
        return RunWindowed(*world, sceneName, options, out);
    }
    // Sound plays in real time, so a headless run that is heard keeps to it.
    const std::unique_ptr<GameAudio> audio =
        options.audio ? GameAudio::Start(world->scene(), world->preferences()) : nullptr;
    if (!world->Load(sceneName)) {
        return 1;
    }
    Scene& scene = world->scene();
    Preferences& preferences = world->preferences();
    RealTimePacer pacer(options.dt);

    HeadlessLimits limits;
    limits.frames = options.frames;
    limits.seconds = options.seconds;
    limits.dt = options.dt;
    if (options.bot && sceneName == kMenuScene) {
        return RunMenuBot(scene, options, pacer, out);
    }
    const CountersAtStart counters = CountersAtStart::Read(preferences);
    Bot bot;
    HeadlessHooks hooks;
    if (options.audio) {
        hooks.beforeFrame = [&] { pacer.Wait(); };
    }
    if (options.bot) {
        hooks.beforeFrame = [&, paced = hooks.beforeFrame] {
            if (paced) {
                paced();
            }
            bot.Act(scene);
        };
        // A bot's run ends with its dinosaur's death (the death panel has opened by then).
        hooks.stop = [] {
            const GameController* controller = GameController::instance;
            return controller != nullptr && controller->playerController != nullptr &&
                   controller->playerController->IsDead();
        };
    }
    const FrameTimings timings = RunHeadless(scene, limits, hooks);
    PrintSummary(scene, timings, counters, bot.powerUpsTaken(), out);
    return 0;
}

} // namespace dino::app
