// The bot as a whole session from the menu: it presses Play, plays, presses "Play again" after
// its first death and "Main menu" after its second, and the summary line reports both runs.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "GameBinarySupport.h"
#include "GameTestSupport.h"

namespace dino::test {
namespace {

class MenuBotSession : public ::testing::Test {
protected:
    void SetUp() override { scratch = FreshDataDir(); }
    void TearDown() override { std::filesystem::remove_all(scratch); }

    // No frame limit is passed, so the session has to end by itself. The exit code is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    nlohmann::json Session(const std::string& data) const {
        const Outcome run = RunGame("", "--headless --bot --seed 3 --data-dir " + data, scratch / "err");
        EXPECT_EQ(run.exitCode, 0) << ReadFile(scratch / "err");
        return nlohmann::json::parse(run.out);
    }
    std::filesystem::path scratch;
};

TEST_F(MenuBotSession, PlaysTwoRunsFromTheMenuAndEndsBackInItReportingBoth) {
    const nlohmann::json summary = Session((scratch / "data").string());
    EXPECT_EQ(summary["scene"], "MainMenu");
    ASSERT_EQ(summary["runs"].size(), 2u);
    for (const nlohmann::json& run : summary["runs"]) {
        EXPECT_TRUE(run["dead"].get<bool>());
        EXPECT_GT(run["food_eaten"].get<int>(), 0) << "the bot plays";
        // The same count is expected after both runs, although the bot has eaten some of the food
        // by then.
        EXPECT_EQ(run["food_on_map"], 500);
    }
    EXPECT_EQ(summary["runs"][0]["stats"]["StatPlayMatches"], 1);
    EXPECT_EQ(summary["runs"][1]["stats"]["StatPlayMatches"], 2);
    // The stored statistics add up over runs while food_eaten counts one run: 12 eaten, then 30,
    // must give 42 here.
    EXPECT_EQ(summary["runs"][1]["stats"]["StatPickedFood"].get<int>(),
              summary["runs"][0]["food_eaten"].get<int>() + summary["runs"][1]["food_eaten"].get<int>());
}

TEST_F(MenuBotSession, TheSameSeedGivesTheSameSession) {
    std::array<nlohmann::json, 2> summaries;
    for (int i = 0; i < 2; ++i) {
        // Each session gets its own data dir, data0 and data1; with a shared one the second would
        // start from the first one's statistics and the summaries would differ.
        summaries[i] = Session((scratch / ("data" + std::to_string(i))).string());
        // Frame times are measured on the real clock and differ between runs, so they are removed
        // before the comparison.
        summaries[i].erase("ms_per_frame_mean");
        summaries[i].erase("ms_per_frame_max");
    }
    EXPECT_EQ(summaries[0].dump(), summaries[1].dump());
}

} // namespace
} // namespace dino::test
