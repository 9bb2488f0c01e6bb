/*
 * Turns an argument list into filled-in options, or into a decision to exit with a text and a
 * code. The flags are bound to the fields of one result, the parser fills them, and its exceptions
 * are caught and turned into exit results. After a good parse, the folders and the server address
 * that the flags left empty come from the environment lookup or a built-in default, so a flag
 * outranks a variable.
 */
#include "apps/dinogrove/Options.h"

#include <CLI/CLI.hpp>
#include <filesystem>

#ifndef DINOGROVE_DEFAULT_ASSETS
// Used when the build defines no folder; being relative, it is resolved against the working
// directory.
#define DINOGROVE_DEFAULT_ASSETS "assets"
#endif

namespace dino::app {
namespace {

// An empty variable counts as unset and falls through to the next. With only HOME=/home/me the
// result is /home/me/.local/share/dinogrove; with none of the three it is a folder relative to the
// working directory.
std::string DefaultDataDir(const char* (*environment)(const char*)) {
    if (const char* fromEnv = environment("DINOGROVE_DATA_DIR"); fromEnv != nullptr && *fromEnv != '\0') {
        // Taken as given, with no dinogrove subfolder added, unlike the two below.
        return fromEnv;
    }
    if (const char* xdg = environment("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return (std::filesystem::path(xdg) / "dinogrove").string();
    }
    if (const char* home = environment("HOME"); home != nullptr && *home != '\0') {
        return (std::filesystem::path(home) / ".local" / "share" / "dinogrove").string();
    }
    return "dinogrove-data";
}

} // namespace

const char* VersionText() {
    return "dinogrove 0.1.0";
}

ParseResult ParseOptions(const std::vector<std::string>& arguments, const char* (*environment)(const char*)) {
    ParseResult result;
    // The parser writes through references to these fields, so they must belong to the result that
    // is returned.
    Options& o = result.options;
    CLI::App cli{"Dino Grove: steer a dinosaur, eat, grow and fight.", "dinogrove"};
    cli.set_version_flag("--version", VersionText());
    cli.add_flag("--headless", o.headless, "Run without a window at a fixed frame time");
    cli.add_option("--scene", o.scene, "Scene to start in (default: the first of the project's scene list)");
    cli.add_option("--frames", o.frames, "Stop after this many frames")->check(CLI::PositiveNumber);
    cli.add_option("--seconds", o.seconds, "Stop after this many seconds of game time")->check(CLI::PositiveNumber);
    // The handle is kept because the value can't show whether the flag was used: --dt may repeat
    // the default, and so may --seed 1. count() settles both after the parse.
    auto* dt = cli.add_option("--dt", o.dt,
                              "Fixed frame time in seconds (headless: always; in a window only when given, "
                              "which then steps every frame by it without waiting, for recordings and tests)")
                   ->check(CLI::Range(1e-4, 1.0))
                   ->capture_default_str();
    auto* seed = cli.add_option("--seed", o.seed, "Seed of the game's random numbers");
    cli.add_option("--data-dir", o.dataDir,
                   "Where preferences and the log live (default: $DINOGROVE_DATA_DIR, else $XDG_DATA_HOME/dinogrove)");
    cli.add_option("--assets", o.assetsDir, "Assets folder (default: the built assets)");
    cli.add_flag("--check-assets", o.checkAssets,
                 "Load and validate every scene and template, print every problem, exit non-zero if any");
    cli.add_flag("--audio", o.audio,
                 "Headless: play the sound through the sound device, frames paced to real time (a window always "
                 "plays it)");
    cli.add_flag("--bot", o.bot, "Let the bot play (in a window: an attract mode that plays again after each death)");
    cli.add_option("--width", o.width, "Window width in window units (default: the last size, else 1280)")
        ->check(CLI::Range(320, 16384));
    cli.add_option("--height", o.height, "Window height in window units (default: the last size, else 720)")
        ->check(CLI::Range(240, 16384));
    cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (F11 or Alt+Enter toggles it)");
    // Only the lower bound is checked, as the project's levels are not known here.
    cli.add_option("--quality", o.quality, "Graphics quality level, 0 to the project's highest")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--leaderboard-url", o.leaderboardUrl,
                   "Leaderboard server, http(s)://host:port (default: $DINOGROVE_LEADERBOARD_URL, else the "
                   "project's in a window and none headless)");
    cli.add_option("--screenshot", o.screenshot, "Write the last frame drawn to this PNG file (windowed runs)");
    cli.add_option("--end-run-at", o.endRunAt,
                   "End the run after this frame, as the end-run button does (windowed runs; for screenshots of "
                   "the death panel)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--press", o.presses,
                   "Press the shown button whose object has this name, as a click would; repeatable, one press "
                   "every 10 frames in the order given (windowed runs; for screenshots of the menu's panels)");

    // CLI11 takes this vector from its back, so the order is turned round: dinogrove --seed 7
    // becomes 7, --seed, dinogrove, and dropping the last element removes the program name.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    if (!reversed.empty()) {
        reversed.pop_back(); // the program name
    }
    try {
        cli.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // Help and version requests derive from ParseError, so their handlers must come first;
        // exitCode keeps its 0.
        result.action = ParseResult::Action::Exit;
        result.output = cli.help();
        return result;
    } catch (const CLI::CallForVersion&) {
        result.action = ParseResult::Action::Exit;
        result.output = std::string(VersionText()) + "\n";
        return result;
    } catch (const CLI::ParseError& error) {
        result.action = ParseResult::Action::Exit;
        // A code of 0 becomes 2, so a parse error cannot look like success.
        result.exitCode = error.get_exit_code() == 0 ? 2 : error.get_exit_code();
        result.output = std::string("dinogrove: ") + error.what() + "\nRun with --help for the options.\n";
        return result;
    }
    // Checked after the parse because it joins two flags, which may come in either order.
    if (o.headless && !o.screenshot.empty()) {
        result.action = ParseResult::Action::Exit;
        result.exitCode = 2;
        result.output = "dinogrove: --screenshot needs a window; drop --headless\nRun with --help for the options.\n";
        return result;
    }
    o.seedGiven = seed->count() > 0;
    o.dtGiven = dt->count() > 0;
    if (o.dataDir.empty()) {
        o.dataDir = DefaultDataDir(environment);
    }
    // An unset or empty variable leaves the address empty, and the choice is then up to the
    // caller.
    if (const char* url = environment("DINOGROVE_LEADERBOARD_URL"); o.leaderboardUrl.empty() && url != nullptr) {
        o.leaderboardUrl = url;
    }
    if (o.assetsDir.empty()) {
        o.assetsDir = DINOGROVE_DEFAULT_ASSETS;
    }
    return result;
}

} // namespace dino::app
