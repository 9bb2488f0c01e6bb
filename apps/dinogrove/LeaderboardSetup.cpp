/*
 * Picks the leaderboard address for a run and connects the scene's client to it over curl. An
 * address from the options comes first; the project's own is used only in windowed runs, so a
 * headless run stays offline unless given one.
 */
#include "apps/dinogrove/LeaderboardSetup.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/backend/curl/CurlHttp.h"

namespace dino::app {

LeaderboardSettings LeaderboardSettingsFor(const Options& options, const ProjectSettings& project) {
    LeaderboardSettings settings;
    settings.board = project.leaderboardBoard;
    if (!options.leaderboardUrl.empty()) {
        settings.url = options.leaderboardUrl;
    } else if (!options.headless) {
        settings.url = project.leaderboardUrl;
    }
    return settings;
}

void ConnectLeaderboard(Scene& scene, const LeaderboardSettings& settings) {
    LeaderboardClient* client = LeaderboardClient::Of(scene);
    if (client == nullptr) {
        return;
    }
    if (settings.url.empty()) {
        Log::Info("leaderboard: no server configured; playing offline");
        return;
    }
    client->Connect(settings, MakeCurlTransport());
}

} // namespace dino::app
