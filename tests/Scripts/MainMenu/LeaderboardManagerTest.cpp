// The leaderboard manager over the real client, whose server is a scripted transport: the list
// rows, the player's own row, the uploads, their toasts and log lines, in both scenes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../../platform/leaderboard/LeaderboardTestSupport.h"
#include "Scripts/GameData/StoredKeys.h"
#include "Scripts/MainMenu/LeaderboardManager.h"
#include "platform/SceneObject.h"
#include "platform/Toast.h"
#include "platform/Widgets.h"

namespace dino::test {
namespace {

// Builds the list reply, for example {"entries":[{"rank":1,"name":"Rex","score":900}]}. Names go
// in unescaped, so they must not hold quotes or backslashes.
std::string EntriesJson(const std::vector<std::tuple<int, std::string, int>>& entries) {
    std::string json = R"({"entries":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [rank, name, score] = entries[i];
        json += (i ? "," : "") + std::string(R"({"rank":)") + std::to_string(rank) + R"(,"name":")" + name +
                R"(","score":)" + std::to_string(score) + "}";
    }
    return json + "]}";
}

class LeaderboardManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        // LogText reads this file back. The quiet setting above does not keep lines out of it,
        // which the tests that search the log rely on.
        Log::OpenFile(dir.path);
        server = std::make_shared<ScriptedTransport::Shared>();
        server->Set("POST", "/v1/identity", Status(201, R"({"token":")" + kToken + R"("})"));
        server->Set("POST", "/v1/boards/dinogrove-highscores/entries",
                    Status(200, R"({"rank":1,"score":5,"name":"Rex"})"));
        Board({{1, "Rex", 900}, {2, "Ana", 40}, {3, "Rex", 10}});
    }
    void TearDown() override {
        Log::CloseFile();
        Log::SetQuiet(false);
    }

    void Board(const std::vector<std::tuple<int, std::string, int>>& entries) {
        server->Set("GET", "/v1/boards/dinogrove-highscores/top", Status(200, EntriesJson(entries)));
    }

    /// A started scene named `sceneName` whose client has its identity, with the manager created
    /// (its set-up runs at the next frame).
    void Start(const std::string& sceneName, const std::string& storedName, int highScore = 0) {
        world.reset(); // one store open on the data dir at a time
        world = std::make_unique<ClientWorld>(dir.path);
        // Name and score have to be stored before the manager's set-up frame reads them.
        WriteStored(world->preferences, keys::PlayerUsername, storedName);
        WriteStored(world->preferences, keys::HighScore, highScore);
        Scene& scene = world->scene;
        // Any scene name loads the same empty template, so only the name separates the game from
        // the menu.
        scene.SetSceneSource(
            [](std::string_view, std::string&) { return std::make_shared<const ObjectTemplate>("test", "empty"); });
        ASSERT_TRUE(scene.LoadSceneNow(sceneName));
        toasts = &InstallToasts(scene);
        world->client->Connect(TestSettings(), std::make_unique<ScriptedTransport>(server));
        // The identity exchange is finished here, so the manager can send its requests from its
        // first frame.
        ASSERT_TRUE(world->RunUntil([&] { return world->client->hasIdentity(); }));
        SceneObject& panel = scene.CreateObject("LeaderboardPanel");
        panel.SetActive(false);
        std::vector<TextLabel*> rows;
        for (int i = 0; i < 10; ++i) {
            rows.push_back(&scene.CreateObject("Row").AddComponent<TextLabel>());
        }
        TextLabel& line = scene.CreateObject("PlayerScore").AddComponent<TextLabel>();
        // A marker: a test that still finds this text knows the manager has not written the line.
        line.SetText("initial");
        nameField = &scene.CreateObject("Name").AddComponent<TextInputField>();
        SceneObject& holder = scene.CreateObject("Manager");
        holder.SetActive(false); // wired before its creation step, as the loader does
        manager = &holder.AddComponent<LeaderboardManager>();
        manager->leaderboardPanel = &panel;
        manager->scoreTexts = rows;
        manager->playerScoreText = &line;
        manager->usernameInputField = &nameField->object();
        holder.SetActive(true);
    }

    // Counts run over the whole test, since `server` outlives the worlds; after a second Start
    // they need a baseline.
    std::size_t Loads() { return server->Count("GET", "/top"); }
    std::size_t Uploads() { return server->Count("POST", "/entries"); }
    std::vector<std::string> Rows() const {
        std::vector<std::string> texts;
        for (const TextLabel* row : manager->scoreTexts) {
            texts.push_back(row->text());
        }
        return texts;
    }
    std::string LogText() const {
        std::ifstream log(dir.path / "log.txt");
        return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    }
    // Waits until the total number of list loads, not the increase, reaches `loads` and no
    // completion is pending, then runs 0.1 longer so that a stray extra request can show up. A
    // failed wait returns false and skips that extra run; the comma expression turns a finished
    // run into true.
    bool SettleAfter(std::size_t loads) {
        return world->RunUntil([&] { return Loads() >= loads && world->scene.completions().pending() == 0; }) &&
               (world->RunFor(0.1), true);
    }

    // Declared first so that it is destroyed last, after the world that was opened on its path.
    DataDir dir;
    std::shared_ptr<ScriptedTransport::Shared> server;
    std::unique_ptr<ClientWorld> world;
    LeaderboardManager* manager = nullptr;
    TextInputField* nameField = nullptr;
    Toasts* toasts = nullptr;
};

TEST_F(LeaderboardManagerTest, TheRowsShowTheEntriesInOrderAndTheRestStayEmpty) {
    Start("Game", "Ana");
    // The manager's set-up runs in this frame: it takes over the stored name and asks for the
    // list.
    world->scene.RunFrame(0.01f);
    EXPECT_EQ(LeaderboardManager::Instance, manager);
    EXPECT_EQ(manager->Username, "Ana");
    EXPECT_EQ(nameField->text(), "Ana");
    ASSERT_TRUE(world->RunUntil([&] { return !manager->scoreTexts[0]->text().empty(); }));
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"1. Rex - 900", "2. Ana - 40", "3. Rex - 10", "", "", "", "", "", "", ""}));
    EXPECT_EQ(manager->playerScoreText->text(), "2. Ana - 40");
}

TEST_F(LeaderboardManagerTest, TheOwnRowIsTheFirstExactMatchAmongAllDeliveredEntries) {
    std::vector<std::tuple<int, std::string, int>> fifty;
    for (int i = 1; i <= 50; ++i) {
        // Scores fall with rank: 1000 - 37 gives the 963 expected for the first Spike, and 1000 -
        // 10 the 990 of the tenth row. Ranks 37 and 44 share the name, both below the ten visible
        // rows.
        fifty.emplace_back(i, i == 37 || i == 44 ? "Spike" : "p" + std::to_string(i), 1000 - i);
    }
    struct Case {
        std::string name;
        std::vector<std::tuple<int, std::string, int>> board;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"Spike", fifty, "37. Spike - 963"}, // below the ten rows; the first of two
        {"Rex", {{1, "Rex", 900}, {3, "Rex", 10}}, "1. Rex - 900"},
        {"rex", {{1, "Rex", 900}}, "initial"},    // case matters
        {"Nobody", {{1, "Rex", 900}}, "initial"}, // no entry: the line stays
        {"Zero", {{0, "Zero", 5}}, "initial"},    // a rank below 1 does not count
    };
    for (const Case& c : cases) {
        Board(c.board);
        Start("Game", c.name);
        // Taken after Start but before the first frame, as the loads of earlier cases are still
        // counted.
        const std::size_t before = Loads();
        world->scene.RunFrame(0.01f);
        ASSERT_TRUE(SettleAfter(before + 1));
        EXPECT_EQ(manager->playerScoreText->text(), c.line) << c.name;
        // Only the board of fifty reaches the tenth row; on the shorter ones it must be empty.
        EXPECT_EQ(manager->scoreTexts[9]->text(), c.board.size() >= 10 ? "10. p10 - 990" : "") << c.name;
    }
}

TEST_F(LeaderboardManagerTest, TheGameSceneDoesNotUploadAtItsStartAndTheMenuUploadsSilently) {
    Start("Game", "Rex", 500);
    world->scene.RunFrame(0.01f);
    ASSERT_TRUE(SettleAfter(1));
    // SettleAfter's extra time has passed by now, so that an upload sent at the scene's start
    // would have been counted.
    EXPECT_EQ(Uploads(), 0u);

    Start("MainMenu", "Rex", 500);
    const std::size_t loads = Loads();
    world->scene.RunFrame(0.01f);
    ASSERT_TRUE(SettleAfter(loads + 2)) << "the start's load and the reload after the upload";
    EXPECT_EQ(Uploads(), 1u);
    EXPECT_EQ(manager->Score, 500);
    EXPECT_EQ(toasts->queued(), 0u) << "silent";
    // Silent covers the toasts only; the result is still logged.
    EXPECT_NE(LogText().find("Score uploaded succesfully!"), std::string::npos);
}

TEST_F(LeaderboardManagerTest, OpeningThePanelFromARunShowsTheRunsScoreWhileTheUploadSendsTheHighScore) {
    Start("Game", "Rex", 777);
    world->scene.RunFrame(0.01f);
    ASSERT_TRUE(SettleAfter(1));
    // Opening with a run's score sets Score to 1234 but leaves the stored 777 alone.
    manager->ShowScoreboardPanel(1234);
    EXPECT_TRUE(manager->leaderboardPanel->activeSelf());
    EXPECT_EQ(manager->playerScoreText->text(), "You scored 1234!");
    EXPECT_EQ(manager->Score, 1234);
    manager->HideScoreboardPanel();
    EXPECT_FALSE(manager->leaderboardPanel->activeSelf());

    // The upload takes the stored high score again, which puts Score back from 1234 to 777.
    manager->UploadEntry(true);
    EXPECT_EQ(manager->Score, 777);
    ASSERT_TRUE(SettleAfter(2));
    // The last request is the list reload, so the upload is the one before it.
    EXPECT_EQ(server->Sent()[server->Sent().size() - 2].body, R"({"name":"Rex","score":777})");
    ASSERT_NE(toasts->current(), nullptr);
    EXPECT_EQ(*toasts->current(), "Score uploaded succesfully!");
    // The line shows the scripted board's 900, not the uploaded 777, because the transport's list
    // does not change with uploads.
    EXPECT_EQ(manager->playerScoreText->text(), "1. Rex - 900") << "the reload found the player's row";
}

TEST_F(LeaderboardManagerTest, AFailedUploadShowsTheErrorAndDoesNotReload) {
    Start("Game", "Rex", 777);
    world->scene.RunFrame(0.01f);
    ASSERT_TRUE(SettleAfter(1));
    server->Set("POST", "/v1/boards/dinogrove-highscores/entries", NoNetwork());
    manager->UploadEntry(true);
    ASSERT_TRUE(world->RunUntil([&] { return toasts->queued() == 1; }));
    EXPECT_EQ(*toasts->current(), "Error sending score");
    // Leaves time for a reload to appear; the one load counted below is the start's.
    world->RunFor(0.1);
    EXPECT_EQ(Loads(), 1u);
    EXPECT_NE(LogText().find("Error sending score"), std::string::npos);
}

TEST_F(LeaderboardManagerTest, AnUploadWithoutANameShowsAndLogsNothing) {
    Start("MainMenu", "", 300);
    world->scene.RunFrame(0.01f);
    ASSERT_TRUE(SettleAfter(1));
    // Two ways to upload are covered, the menu's start and this explicit call, and neither may
    // send anything for an empty name.
    manager->UploadEntry(true);
    world->RunFor(0.2);
    EXPECT_EQ(Uploads(), 0u);
    EXPECT_EQ(toasts->queued(), 0u);
    const std::string log = LogText();
    EXPECT_EQ(log.find("Score uploaded"), std::string::npos);
    EXPECT_EQ(log.find("Error sending"), std::string::npos);
}

TEST_F(LeaderboardManagerTest, AFailedListLoadLeavesTheRowsAsTheyWere) {
    Start("Game", "Ana");
    world->scene.RunFrame(0.01f);
    ASSERT_TRUE(SettleAfter(1));
    server->Set("GET", "/v1/boards/dinogrove-highscores/top", Status(503, "{}"));
    manager->LoadEntries();
    // The refused request counts too, so the two loads are the start's and the failed one.
    ASSERT_TRUE(SettleAfter(2));
    // The row and the player's line still come from the first load: a 503 must not clear them.
    EXPECT_EQ(Rows()[0], "1. Rex - 900");
    EXPECT_EQ(manager->playerScoreText->text(), "2. Ana - 40");
}

} // namespace
} // namespace dino::test
