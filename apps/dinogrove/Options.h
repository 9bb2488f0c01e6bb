#pragma once
// The game's command line. Parsing never exits the process: it returns what to do, so tests can
// drive it and main() decides the exit code.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dino::app {

struct Options {
    bool headless = false;
    std::string scene; // empty: the first scene of the project's list
    std::optional<long long> frames;
    std::optional<double> seconds; // game time
    double dt = 1.0 / 60.0;        // fixed frame time of a headless run
    bool dtGiven = false;          // a window then steps by dt too, without pacing
    std::uint64_t seed = 1;
    bool seedGiven = false;
    std::string dataDir;   // resolved: flag, then DINOGROVE_DATA_DIR, then XDG_DATA_HOME
    std::string assetsDir; // resolved: flag, then the built assets
    bool checkAssets = false;
    bool bot = false;
    bool audio = false; // headless: play through the sound device, in real time
    // The leaderboard server: the flag, then DINOGROVE_LEADERBOARD_URL; empty: the project's
    // address in a window, none (offline) headless.
    std::string leaderboardUrl;
    // Windowed runs only.
    std::optional<int> width;  // window units; default: the remembered size, else 1280
    std::optional<int> height; // default: the remembered size, else 720
    bool fullscreen = false;
    std::optional<int> quality;        // quality level index, checked against the project's levels
    std::string screenshot;            // PNG of the last frame drawn; empty: none
    std::optional<long long> endRunAt; // frame after which the run ends as the end-run button ends it
    std::vector<std::string> presses;  // buttons pressed by object name, one every 10 frames
};

struct ParseResult {
    enum class Action { Run, Exit };
    Action action = Action::Run;
    int exitCode = 0;
    std::string output; // --help / --version text (stdout) or the error (stderr)
    Options options;
};

/// Parses argv. `environment` looks up a variable (null when unset) so tests need not touch the
/// process environment.
ParseResult ParseOptions(const std::vector<std::string>& arguments, const char* (*environment)(const char*));

/// The version string printed by --version.
const char* VersionText();

} // namespace dino::app
