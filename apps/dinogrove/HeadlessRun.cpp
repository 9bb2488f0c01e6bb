#include "apps/dinogrove/HeadlessRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Toast.h"

namespace dino::app {
namespace {

// A frame this slow is a visible hitch; worth a line in the log (the first frame sets the map up).
constexpr double kSlowFrameMs = 30.0;

} // namespace

FrameTimings RunHeadless(Scene& scene, const HeadlessLimits& limits, const HeadlessHooks& hooks) {
    const long long frameLimit = limits.frames ? *limits.frames : (limits.seconds ? -1 : 600);
    const double startTime = scene.time().time();
    FrameTimings timings;
    double totalMs = 0.0;
    using Clock = std::chrono::steady_clock;
    while (frameLimit < 0 || timings.frames < frameLimit) {
        if (limits.seconds && scene.time().time() - startTime >= *limits.seconds - 1e-6) {
            break;
        }
        const auto begin = Clock::now();
        if (hooks.beforeFrame) {
            hooks.beforeFrame();
        }
        scene.RunFrame(static_cast<float>(limits.dt));
        // No canvas shows them here: toasts only pass (they were logged when shown).
        if (Toasts* toasts = Toasts::Of(scene)) {
            toasts->Advance(static_cast<float>(limits.dt));
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        totalMs += ms;
        if (ms > kSlowFrameMs && timings.frames > 0) {
            Log::Info("slow frame " + std::to_string(timings.frames) + ": " + std::to_string(ms) + " ms");
        }
        timings.msPerFrameMax = std::max(timings.msPerFrameMax, ms);
        ++timings.frames;
        if (hooks.stop && hooks.stop()) {
            break;
        }
        // A time scale of 0 (a paused game) would never reach a game-time limit.
        if (!limits.frames && scene.time().timeScale() <= 0.0f) {
            break;
        }
    }
    timings.gameTime = scene.time().time() - startTime;
    timings.msPerFrameMean = timings.frames > 0 ? totalMs / static_cast<double>(timings.frames) : 0.0;
    return timings;
}

nlohmann::ordered_json SummaryOf(const std::string& sceneName, const FrameTimings& timings) {
    // Divide last: the nearest double to a rounded decimal prints as that decimal.
    const auto rounded = [](double value, double scale) { return std::round(value * scale) / scale; };
    nlohmann::ordered_json summary;
    summary["scene"] = sceneName;
    summary["frames"] = timings.frames;
    summary["game_time"] = rounded(timings.gameTime, 1e6);
    summary["ms_per_frame_mean"] = rounded(timings.msPerFrameMean, 1e4);
    summary["ms_per_frame_max"] = rounded(timings.msPerFrameMax, 1e4);
    return summary;
}

} // namespace dino::app
