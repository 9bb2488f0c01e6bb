// The game's client, over the real network transport, against the real dinogrove-leaderboard.
#include <gtest/gtest.h>

#include <optional>

#include "LeaderboardTestSupport.h"
#include "RealServer.h"
#include "platform/backend/curl/CurlHttp.h"

namespace dino::test {
namespace {

const std::string kUploads = "POST /v1/boards/dinogrove-highscores/entries";

class LeaderboardRealServerTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetQuiet(true); }
    void TearDown() override { Log::SetQuiet(false); }

    /// A game start connected to `url` that has waited for its identity when `needIdentity`.
    std::unique_ptr<ClientWorld> Start(const std::string& url, bool needIdentity = true) {
        // The game keeps its data in a folder beside the server's database. Each start in a test
        // uses the same folder, so the token and a kept upload carry over.
        auto world = std::make_unique<ClientWorld>(dir.path / "game");
        EXPECT_TRUE(world->client->Connect(TestSettings(url), MakeCurlTransport()));
        if (needIdentity) {
            EXPECT_TRUE(world->RunUntil([&] { return world->client->hasIdentity(); }));
        }
        return world;
    }
    // Runs frames until the upload completes. An empty result means it was refused or not answered
    // in time, while false means it was accepted and then failed; the tests compare against
    // optional<bool> to tell these apart.
    std::optional<bool> Upload(ClientWorld& world, const std::string& name, int score) {
        std::optional<bool> stored;
        world.client->UploadEntry(*world.asker, name, score, [&](bool ok) { stored = ok; });
        world.RunUntil([&] { return stored.has_value(); });
        return stored;
    }
    // A failed load never calls back, so it shows as an empty result once `seconds` have passed. A
    // list without rows would still be a value.
    std::optional<std::vector<LeaderboardEntry>> Load(ClientWorld& world, double seconds = 10.0) {
        std::optional<std::vector<LeaderboardEntry>> got;
        world.client->GetEntries(*world.asker, [&](const std::vector<LeaderboardEntry>& entries) { got = entries; });
        world.RunUntil([&] { return got.has_value(); }, seconds);
        return got;
    }

    DataDir dir;
    std::filesystem::path store() const { return dir.path / "board.sqlite"; }
};

TEST_F(LeaderboardRealServerTest, AnUploadThenALoadShowsThePlayersRow) {
    RealServer server(store(), 0);
    ASSERT_TRUE(server.running());
    std::unique_ptr<ClientWorld> world = Start(server.url());
    EXPECT_EQ(Upload(*world, "Rex \xF0\x9F\xA6\x96", 4200), std::optional<bool>(true));
    const auto entries = Load(*world);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].rank, 1);
    EXPECT_EQ((*entries)[0].name, "Rex \xF0\x9F\xA6\x96");
    EXPECT_EQ((*entries)[0].score, 4200);
}

TEST_F(LeaderboardRealServerTest, AStoppedServerFailsTheUploadAndDeliversNoList) {
    RealServer server(store(), 0);
    ASSERT_TRUE(server.running());
    std::unique_ptr<ClientWorld> world = Start(server.url());
    // Stopped only after the client has its identity, so the upload is accepted and fails on the
    // way instead of being refused at once.
    server.Stop();
    EXPECT_EQ(Upload(*world, "Rex", 10), std::optional<bool>(false));
    EXPECT_TRUE(world->client->hasPendingUpload());
    // The wait is cut to one second because no completion is expected and the default would take
    // ten.
    EXPECT_FALSE(Load(*world, 1.0).has_value());
}

TEST_F(LeaderboardRealServerTest, AnUploadMadeWhileTheServerWasDownIsDeliveredOnceWhenItComesBack) {
    int port = 0;
    {
        RealServer first(store(), 0);
        ASSERT_TRUE(first.running());
        port = first.port();
        std::unique_ptr<ClientWorld> world = Start(first.url());
        first.Stop();
        EXPECT_EQ(Upload(*world, "Rex", 700), std::optional<bool>(false));
    }
    // Same database and same port: a stored token is used only for the address that issued it, so
    // another port would make the client ask for a new identity.
    RealServer back(store(), port);
    ASSERT_TRUE(back.running()) << "port " << port << " was taken meanwhile";
    std::unique_ptr<ClientWorld> world = Start(back.url());
    // This start uploads nothing itself; connecting has to deliver the 700 kept by the previous
    // one.
    ASSERT_TRUE(world->RunUntil([&] { return !world->client->hasPendingUpload(); }));
    const auto entries = Load(*world);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].score, 700);
    // A later upload and a later start send nothing more of it.
    EXPECT_EQ(Upload(*world, "Rex", 800), std::optional<bool>(true));
    // Destroys the old world first; assigning directly would build the new one while the old still
    // had the same data folder open.
    world.reset();
    world = Start(back.url());
    world->RunFor(0.3);
    // The attempt made while the first server was stopped reached no server, so it is not among
    // the two.
    EXPECT_EQ(back.Requests(kUploads), 2) << "the kept upload once, then the new one";
}

} // namespace
} // namespace dino::test
