/*
 * Checks how command-line arguments and environment variables become options, which leaderboard
 * address results from them, and when a headless run stops. Parse adds the program name and hands
 * the parser FakeEnvironment, which looks names up in gEnvironment instead of the real process
 * environment. That map is shared by the tests, so each test that parses sets it first and does
 * not depend on what ran before. The headless test skips parsing: it passes limits directly to
 * RunHeadless and feeds the resulting timings to SummaryOf.
 */
#include <gtest/gtest.h>

#include <map>

#include "apps/dinogrove/HeadlessRun.h"
#include "apps/dinogrove/LeaderboardSetup.h"
#include "apps/dinogrove/Options.h"
#include "platform/Scene.h"

namespace dino::app {
namespace {

// Global because the lookup is handed over as a plain function, which cannot carry a map of its
// own.
std::map<std::string, std::string> gEnvironment;
const char* FakeEnvironment(const char* name) {
    const auto it = gEnvironment.find(name);
    // An unset name gives null, as getenv does. The returned pointer refers to the map's own
    // string and is valid only until that entry changes or the map is replaced.
    return it == gEnvironment.end() ? nullptr : it->second.c_str();
}

ParseResult Parse(std::vector<std::string> arguments) {
    // Element 0 takes the place of argv[0], so the tests list only the real arguments.
    arguments.insert(arguments.begin(), "dinogrove");
    return ParseOptions(arguments, &FakeEnvironment);
}

TEST(Options, ReadsEveryFlag) {
    gEnvironment = {};
    const ParseResult r = Parse({"--headless", "--scene", "Game", "--frames", "100", "--seconds", "2.5", "--dt", "0.01",
                                 "--seed", "7", "--data-dir", "/tmp/d", "--assets", "/tmp/a", "--bot"});
    ASSERT_EQ(r.action, ParseResult::Action::Run) << r.output;
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.scene, "Game");
    EXPECT_EQ(r.options.frames, 100);
    // Exact comparison is intended: 2.5 and 0.01 must come back as the same doubles the literals
    // give, so a detour through float would fail for 0.01.
    EXPECT_EQ(r.options.seconds, 2.5);
    EXPECT_EQ(r.options.dt, 0.01);
    EXPECT_EQ(r.options.seed, 7u);
    EXPECT_EQ(r.options.dataDir, "/tmp/d");
    EXPECT_EQ(r.options.assetsDir, "/tmp/a");
    EXPECT_TRUE(r.options.bot);
}

TEST(Options, ReadsTheWindowFlags) {
    gEnvironment = {};
    const ParseResult r = Parse({"--width", "800", "--height", "600", "--fullscreen", "--quality", "3", "--screenshot",
                                 "shot.png", "--frames", "5", "--end-run-at", "3"});
    ASSERT_EQ(r.action, ParseResult::Action::Run) << r.output;
    EXPECT_FALSE(r.options.headless) << "a window is the default";
    EXPECT_EQ(r.options.width, 800);
    EXPECT_EQ(r.options.height, 600);
    EXPECT_TRUE(r.options.fullscreen);
    EXPECT_EQ(r.options.quality, 3);
    EXPECT_EQ(r.options.screenshot, "shot.png");
    EXPECT_EQ(r.options.endRunAt, 3);

    // With no arguments the optional values stay empty, which keeps "not given" distinct from any
    // number a user could type.
    const ParseResult none = Parse({});
    EXPECT_FALSE(none.options.width.has_value()) << "the remembered size applies";
    EXPECT_FALSE(none.options.quality.has_value()) << "the project's default level applies";
    EXPECT_FALSE(none.options.fullscreen);
    EXPECT_TRUE(none.options.screenshot.empty());
    EXPECT_FALSE(none.options.endRunAt.has_value());
}

TEST(Options, DataDirComesFromFlagThenEnvironmentThenXdg) {
    // Each step adds a stronger source while the weaker ones stay set: XDG_DATA_HOME beats HOME,
    // DINOGROVE_DATA_DIR beats both, and the flag beats all three.
    gEnvironment = {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/p"}};
    EXPECT_EQ(Parse({}).options.dataDir, "/xdg/dinogrove");
    gEnvironment["DINOGROVE_DATA_DIR"] = "/env";
    EXPECT_EQ(Parse({}).options.dataDir, "/env");
    EXPECT_EQ(Parse({"--data-dir", "/flag"}).options.dataDir, "/flag");
    // Replacing the whole map also removes the two stronger variables, leaving HOME with the
    // default .local/share path below it.
    gEnvironment = {{"HOME", "/home/p"}};
    EXPECT_EQ(Parse({}).options.dataDir, "/home/p/.local/share/dinogrove");
}

TEST(Options, TheLeaderboardComesFromTheFlagThenTheEnvironmentThenInAWindowTheProject) {
    ProjectSettings project;
    project.leaderboardUrl = "http://127.0.0.1:8787";
    project.leaderboardBoard = "grove";
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> arguments;
        std::string url;
    };
    // The project's address applies only in a window, while the variable or the flag counts as
    // asking even in a headless run. In the fourth case both are set and the flag wins.
    const std::vector<Case> cases = {
        {{}, {}, "http://127.0.0.1:8787"},
        {{}, {"--headless"}, ""}, // headless runs stay offline unless asked
        {{{"DINOGROVE_LEADERBOARD_URL", "http://env:1"}}, {"--headless"}, "http://env:1"},
        {{{"DINOGROVE_LEADERBOARD_URL", "http://env:1"}}, {"--leaderboard-url", "http://flag:2"}, "http://flag:2"},
        {{}, {"--headless", "--leaderboard-url", "http://flag:2"}, "http://flag:2"},
    };
    for (const Case& c : cases) {
        gEnvironment = c.environment;
        const LeaderboardSettings settings = LeaderboardSettingsFor(Parse(c.arguments).options, project);
        EXPECT_EQ(settings.url, c.url);
        // The board name comes from the project in every case, even where the address is empty.
        EXPECT_EQ(settings.board, "grove");
    }
}

TEST(Options, RefusesBadFlagsWithOneMessage) {
    gEnvironment = {};
    // Covers values out of range, text instead of a number, an unknown flag and flags missing
    // their value. In the last entry both flags are valid alone, but a headless run cannot be
    // combined with a screenshot.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--frames", "-3"},
                                               {"--frames", "many"},
                                               {"--dt", "0"},
                                               {"--dt", "5"},
                                               {"--unknown"},
                                               {"--seed"},
                                               {"--width", "10"},
                                               {"--height", "0"},
                                               {"--width", "wide"},
                                               {"--quality", "-1"},
                                               {"--quality", "high"},
                                               {"--screenshot"},
                                               {"--end-run-at", "0"},
                                               {"--headless", "--screenshot", "shot.png"}}) {
        const ParseResult r = Parse(bad);
        EXPECT_EQ(r.action, ParseResult::Action::Exit) << bad.front();
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.output.find("--help"), std::string::npos);
    }
    // Asking for help is not an error, so it exits with 0, unlike the refused flags above.
    const ParseResult help = Parse({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--check-assets"), std::string::npos);
    EXPECT_EQ(Parse({"--version"}).output, std::string(VersionText()) + "\n");
}

TEST(HeadlessRun, StopsAtTheFirstLimitReached) {
    struct Case {
        HeadlessLimits limits;
        long long frames;
    };
    // The limits are frames, game seconds and step length. One second at 0.02 is 50 frames, and
    // rounding in the summed time must not add another; with a limit of 10 frames as well, the 10
    // come first. With neither limit the run stops after 600.
    const std::vector<Case> cases = {
        {{100, std::nullopt, 0.01}, 100},
        {{std::nullopt, 1.0, 0.02}, 50},
        {{10, 1.0, 0.02}, 10},
        {{std::nullopt, std::nullopt, 0.02}, 600},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, so no game time carries over from the previous one.
        Scene scene;
        const FrameTimings timings = RunHeadless(scene, c.limits);
        EXPECT_EQ(timings.frames, c.frames);
        const auto summary = SummaryOf("Game", timings);
        EXPECT_EQ(summary["frames"], c.frames);
        // Only the presence of the keys is checked, since the measured times vary from run to run.
        for (const char* key : {"scene", "frames", "game_time", "ms_per_frame_mean", "ms_per_frame_max"}) {
            EXPECT_TRUE(summary.contains(key)) << key;
        }
    }
}

} // namespace
} // namespace dino::app
