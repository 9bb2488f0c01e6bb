#pragma once
// Which leaderboard server a start of the game talks to, and connecting the scene's client to it
// over the network backend.

#include "apps/dinogrove/Options.h"
#include "platform/ProjectSettings.h"
#include "platform/leaderboard/LeaderboardClient.h"

namespace dino {
class Scene;
}

namespace dino::app {

/// The server and board: the command line or environment first; otherwise the project's address
/// in a window and none headless, so bot runs and tests stay offline and repeatable.
LeaderboardSettings LeaderboardSettingsFor(const Options& options, const ProjectSettings& project);
/// Connects the scene's leaderboard client when there is an address; logs what it chose.
void ConnectLeaderboard(Scene& scene, const LeaderboardSettings& settings);

} // namespace dino::app
