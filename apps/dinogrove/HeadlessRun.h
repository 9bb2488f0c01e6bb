#pragma once
// Runs the frame loop without a window at a fixed frame time and measures it.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace dino {
class Scene;
}

namespace dino::app {

struct FrameTimings {
    long long frames = 0;
    double gameTime = 0.0;
    double msPerFrameMean = 0.0;
    double msPerFrameMax = 0.0;
};

struct HeadlessLimits {
    std::optional<long long> frames;
    std::optional<double> seconds; // game time
    double dt = 1.0 / 60.0;
};

/// Per-frame hooks of a headless run: `beforeFrame` feeds input (the bot), `stop` is asked after
/// every frame whether the run is over.
struct HeadlessHooks {
    std::function<void()> beforeFrame;
    std::function<bool()> stop;
};

/// Runs frames until a limit is reached or the stop hook says so. With no limit at all it runs
/// 600 frames, so a bare headless run always ends.
FrameTimings RunHeadless(Scene& scene, const HeadlessLimits& limits, const HeadlessHooks& hooks = {});

/// The summary line's fixed part; game figures are added by whoever knows them. Key order is
/// stable so that two runs with the same seed print the same bytes apart from the timings.
nlohmann::ordered_json SummaryOf(const std::string& sceneName, const FrameTimings& timings);

} // namespace dino::app
