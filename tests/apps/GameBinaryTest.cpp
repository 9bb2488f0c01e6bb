// The dinogrove executable as a player or CI starts it: the summary line, its determinism, the
// asset check on sound and on broken assets, and a windowed start where there is no display.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "GameBinarySupport.h"
#include "GameTestSupport.h"

namespace dino::test {
namespace {

class GameBinary : public ::testing::Test {
protected:
    // Only the scratch folder exists when a test begins; the "data" folder below it is left for
    // the game to create.
    void SetUp() override { scratch = FreshDataDir(); }
    void TearDown() override { std::filesystem::remove_all(scratch); }
    std::filesystem::path scratch;
};

TEST_F(GameBinary, AHeadlessRunPrintsItsSummaryLine) {
    const Outcome run =
        RunGame("", "--headless --frames 100 --data-dir " + (scratch / "data").string(), scratch / "err");
    ASSERT_EQ(run.exitCode, 0) << ReadFile(scratch / "err");
    // The whole of stdout is parsed as one JSON value, so a stray line printed beside the summary
    // makes the parse throw and the test fail.
    const auto summary = nlohmann::json::parse(run.out);
    for (const char* key : {"scene", "frames", "game_time", "ms_per_frame_mean", "ms_per_frame_max"}) {
        EXPECT_TRUE(summary.contains(key)) << key;
    }
    EXPECT_EQ(summary["frames"], 100);
    const std::string log = ReadFile(scratch / "err");
    // Position 0 means the text opens the log, which is stricter than merely containing it.
    EXPECT_EQ(log.find("data dir: "), 0u) << "the log starts with the data dir";
    EXPECT_NE(log.find("assets dir: "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(scratch / "data" / "log.txt"));
}

TEST_F(GameBinary, WithoutASoundDeviceAHeardRunSaysSoOnceAndPlaysSilently) {
    // No sound system OpenAL Soft knows of: the device cannot open, whatever the machine has.
    const Outcome run = RunGame(
        "env ALSOFT_DRIVERS=none-at-all",
        "--headless --audio --scene MainMenu --frames 30 --data-dir " + (scratch / "data").string(), scratch / "err");
    ASSERT_EQ(run.exitCode, 0) << ReadFile(scratch / "err");
    EXPECT_EQ(nlohmann::json::parse(run.out)["frames"], 30);
    const std::string log = ReadFile(scratch / "err");
    EXPECT_NE(log.find("Sound: no sound device could be opened; the game runs silent"), std::string::npos) << log;
    // The first and the last match are at the same place only when there is a single one. With no
    // match both searches would return npos and agree, which is why the check above first makes
    // sure the message is there.
    EXPECT_EQ(log.find("Sound:"), log.rfind("Sound:")) << "one line\n" << log;
    EXPECT_EQ(log.find("AL lib"), std::string::npos) << "the sound libraries' own complaints stay off\n" << log;
    EXPECT_EQ(log.find("ALSA"), std::string::npos) << log;
}

TEST_F(GameBinary, TheSameSeedAndFrameTimeGiveTheSameRun) {
    std::array<nlohmann::json, 2> summaries;
    for (int i = 0; i < 2; ++i) {
        // Each run gets a data folder of its own. With a shared one, the second run could start
        // from the high score and stats the first had saved, and the summaries would differ for
        // that reason alone.
        const std::string data = (scratch / ("data" + std::to_string(i))).string();
        const Outcome run = RunGame(
            "", "--headless --scene Game --bot --seconds 60 --dt 0.02 --seed 11 --data-dir " + data, scratch / "err");
        ASSERT_EQ(run.exitCode, 0) << ReadFile(scratch / "err");
        summaries[i] = nlohmann::json::parse(run.out);
        for (const char* key : {"score", "level", "kills", "food_eaten", "powerups_taken", "enemies_alive",
                                "food_on_map", "powerups_on_map", "dead", "high_score", "stats"}) {
            EXPECT_TRUE(summaries[i].contains(key)) << key;
        }
        // These two are measured in real time and vary from run to run, so they are dropped before
        // the summaries are compared.
        summaries[i].erase("ms_per_frame_mean");
        summaries[i].erase("ms_per_frame_max");
    }
    // The text of both summaries must match in full, so a field added to the summary later is
    // compared too and has to be reproducible. The order of keys plays no part, because
    // nlohmann::json keeps them sorted.
    EXPECT_EQ(summaries[0].dump(), summaries[1].dump());
    EXPECT_GT(summaries[0]["food_eaten"].get<int>(), 0) << "the bot plays";
    // Food has been eaten by now, so a count of exactly 500 also shows that each piece eaten was
    // replaced.
    EXPECT_EQ(summaries[0]["food_on_map"], 500);
}

TEST_F(GameBinary, TheAssetCheckPassesOnTheShippedAssetsAndNamesEachFault) {
    // The untouched assets go first: once they pass, the failure further down can only come from
    // the two files edited below.
    const Outcome sound = RunGame("", "--check-assets --data-dir " + (scratch / "data").string(), scratch / "err");
    EXPECT_EQ(sound.exitCode, 0) << ReadFile(scratch / "err");

    const std::filesystem::path broken = scratch / "assets";
    std::filesystem::copy(DINOGROVE_ASSETS_DIR, broken, std::filesystem::copy_options::recursive);
    // The temporary stream replaces the old content and closes at the end of the statement, so the
    // file is complete before the game starts. This one is valid JSON with an unknown component
    // type, while the next cannot be parsed at all. Both must show up in the same report, so the
    // check has to go on after its first fault.
    std::ofstream(broken / "templates" / "food" / "Food.json")
        << R"({"name": "Food", "components": [{"type": "Fod"}]})";
    std::ofstream(broken / "templates" / "enemy" / "Enemy.json") << "{ not json";
    const Outcome bad =
        RunGame("", "--check-assets --assets " + broken.string() + " --data-dir " + (scratch / "data").string(),
                scratch / "err");
    EXPECT_NE(bad.exitCode, 0);
    const std::string log = ReadFile(scratch / "err");
    EXPECT_NE(log.find("templates/food/Food.json: components[0].type: unknown component type \"Fod\""),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("templates/enemy/Enemy.json"), std::string::npos) << log;
    EXPECT_NE(log.find("line 1"), std::string::npos) << "malformed JSON is placed by line and column";
}

TEST_F(GameBinary, BadFlagsAndMissingScenesFailWithOneMessage) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    // The first and last cases pass no --headless, so on a machine without a display their flag
    // has to be refused before a window is attempted, or the wrong message would appear.
    for (const Case& c : std::vector<Case>{{"--frames -1", "--frames"},
                                           {"--scene Nowhere --headless", "no scene named \"Nowhere\""},
                                           {"--assets /nonexistent --headless", "project.json"},
                                           {"--quality 9", "--quality 9: the project has levels 0 to 4"}}) {
        const Outcome run = RunGame("", c.arguments + " --data-dir " + (scratch / "data").string(), scratch / "err");
        EXPECT_NE(run.exitCode, 0) << c.arguments;
        EXPECT_NE(ReadFile(scratch / "err").find(c.message), std::string::npos) << ReadFile(scratch / "err");
        // A refused start prints no summary, so a script reading stdout gets nothing to mistake
        // for a result.
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

TEST_F(GameBinary, WithoutADisplayAWindowedRunSaysSoAndExitsWithTwo) {
    for (const std::string& flags :
         {std::string("--frames 10"), std::string("--scene Game --bot --screenshot x.png")}) {
        // Removing the variables gives the same failure on a desktop machine as on a build server.
        // SDL_VIDEODRIVER goes as well, since it could select a driver that needs no display.
        const Outcome run = RunGame("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                                    flags + " --data-dir " + (scratch / "data").string(), scratch / "err");
        EXPECT_EQ(run.exitCode, 2) << flags;
        // This compares the complete error output, so the usual log lines, such as the data dir,
        // must not be on the console here.
        EXPECT_EQ(ReadFile(scratch / "err"), "no display: run with --headless, or set DISPLAY\n")
            << "only the line reaches the console";
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    EXPECT_NE(ReadFile(scratch / "data" / "log.txt").find("data dir: "), std::string::npos)
        << "the log file still gets everything";
}

} // namespace
} // namespace dino::test
