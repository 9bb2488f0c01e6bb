#pragma once
// The bot as a whole session, the way a person meets the game: in the menu it presses Play, in a
// run it plays (Bot), and on the death panel it waits a moment, then presses "Play again" once and
// "Main menu" the second time. A run that goes on too long is ended with the end-run panel's own
// buttons, which counts as a death. Every press is Button::Click on the scene's real button.

#include <nlohmann/json.hpp>

#include "apps/dinogrove/Bot.h"
#include "apps/dinogrove/GameSummary.h"

namespace dino {
class Scene;
}

namespace dino::app {

/// Presses the menu's Play button when the menu shows it; false when there is none to press.
bool PressMenuPlay();

class MenuBot {
public:
    /// Runs played to their end before the bot goes back to the menu for good.
    static constexpr int kRuns = 2;
    /// Game seconds after which the bot ends a run it is still alive in.
    static constexpr float kLongestRun = 180.0f;
    /// Game seconds the bot looks at the death panel before pressing a button.
    static constexpr float kReadDeathPanel = 2.0f;

    /// Decides and applies this frame's input; call before Scene::RunFrame.
    void Act(Scene& scene);
    /// Whether the session is over: both runs played and the menu shown again.
    bool done() const { return done_; }
    /// One entry per finished run: its game figures, as the summary line gives them.
    const nlohmann::ordered_json& runs() const { return runs_; }
    int powerUpsTaken() const { return bot_.powerUpsTaken(); }

private:
    void ActInMenu(Scene& scene);
    void ActInRun(Scene& scene);
    void RecordRun(const Scene& scene);

    Bot bot_;
    CountersAtStart counters_;
    nlohmann::ordered_json runs_ = nlohmann::ordered_json::array();
    double runStartedAt_ = 0.0;
    int powerUpsAtStart_ = 0;
    float deadFor_ = 0.0f;
    const void* runController_ = nullptr;
    bool pressedPlay_ = false;
    bool done_ = false;
};

} // namespace dino::app
