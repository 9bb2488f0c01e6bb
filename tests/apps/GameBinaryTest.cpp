// The dinogrove executable as a player or CI starts it: the summary line, its determinism, and
// the asset check on sound and on broken assets.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>

#include "GameTestSupport.h"

namespace dino::test {
namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
};

// Runs the game with `arguments`; stderr goes to `errFile` so stdout holds only the summary.
Outcome RunGame(const std::string& arguments, const std::filesystem::path& errFile) {
    const std::string command = std::string(DINOGROVE_GAME_BINARY) + " " + arguments + " 2>" + errFile.string();
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        run.out += buffer.data();
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class GameBinary : public ::testing::Test {
protected:
    void SetUp() override { scratch = FreshDataDir(); }
    void TearDown() override { std::filesystem::remove_all(scratch); }
    std::filesystem::path scratch;
};

TEST_F(GameBinary, AHeadlessRunPrintsItsSummaryLine) {
    const Outcome run = RunGame("--headless --frames 100 --data-dir " + (scratch / "data").string(), scratch / "err");
    ASSERT_EQ(run.exitCode, 0) << ReadFile(scratch / "err");
    const auto summary = nlohmann::json::parse(run.out);
    for (const char* key : {"scene", "frames", "game_time", "ms_per_frame_mean", "ms_per_frame_max"}) {
        EXPECT_TRUE(summary.contains(key)) << key;
    }
    EXPECT_EQ(summary["frames"], 100);
    const std::string log = ReadFile(scratch / "err");
    EXPECT_EQ(log.find("data dir: "), 0u) << "the log starts with the data dir";
    EXPECT_NE(log.find("assets dir: "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(scratch / "data" / "log.txt"));
}

TEST_F(GameBinary, TheSameSeedAndFrameTimeGiveTheSameRun) {
    std::array<nlohmann::json, 2> summaries;
    for (int i = 0; i < 2; ++i) {
        const std::string data = (scratch / ("data" + std::to_string(i))).string();
        const Outcome run = RunGame("--headless --scene Game --bot --seconds 60 --dt 0.02 --seed 11 --data-dir " + data,
                                    scratch / "err");
        ASSERT_EQ(run.exitCode, 0) << ReadFile(scratch / "err");
        summaries[i] = nlohmann::json::parse(run.out);
        for (const char* key : {"score", "level", "kills", "food_eaten", "powerups_taken", "enemies_alive",
                                "food_on_map", "powerups_on_map", "dead", "high_score", "stats"}) {
            EXPECT_TRUE(summaries[i].contains(key)) << key;
        }
        summaries[i].erase("ms_per_frame_mean");
        summaries[i].erase("ms_per_frame_max");
    }
    EXPECT_EQ(summaries[0].dump(), summaries[1].dump());
    EXPECT_GT(summaries[0]["food_eaten"].get<int>(), 0) << "the bot plays";
    EXPECT_EQ(summaries[0]["food_on_map"], 500);
}

TEST_F(GameBinary, TheAssetCheckPassesOnTheShippedAssetsAndNamesEachFault) {
    const Outcome sound = RunGame("--check-assets --data-dir " + (scratch / "data").string(), scratch / "err");
    EXPECT_EQ(sound.exitCode, 0) << ReadFile(scratch / "err");

    const std::filesystem::path broken = scratch / "assets";
    std::filesystem::copy(DINOGROVE_ASSETS_DIR, broken, std::filesystem::copy_options::recursive);
    std::ofstream(broken / "templates" / "food" / "Food.json")
        << R"({"name": "Food", "components": [{"type": "Fod"}]})";
    std::ofstream(broken / "templates" / "enemy" / "Enemy.json") << "{ not json";
    const Outcome bad = RunGame(
        "--check-assets --assets " + broken.string() + " --data-dir " + (scratch / "data").string(), scratch / "err");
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
    for (const Case& c : std::vector<Case>{{"--frames -1", "--frames"},
                                           {"--scene Nowhere --headless", "no scene named \"Nowhere\""},
                                           {"--assets /nonexistent --headless", "project.json"}}) {
        const Outcome run = RunGame(c.arguments + " --data-dir " + (scratch / "data").string(), scratch / "err");
        EXPECT_NE(run.exitCode, 0) << c.arguments;
        EXPECT_NE(ReadFile(scratch / "err").find(c.message), std::string::npos) << ReadFile(scratch / "err");
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

} // namespace
} // namespace dino::test
