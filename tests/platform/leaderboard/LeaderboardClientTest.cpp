/*
 * Runs the leaderboard client against a scripted transport, covering name rules, response parsing,
 * the identity token, and the upload kept after a failure. The fixture scripts answers by method
 * and path, and a ClientWorld stands for one game start; worlds over the same data directory share
 * what earlier ones stored. Completions run only while frames run, so tests use RunUntil to wait
 * for an answer and RunFor to show that none comes. Requests are recorded in a shared object that
 * outlives the clients, which is where they are counted.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "LeaderboardTestSupport.h"
#include "platform/internal/leaderboard/LeaderboardWire.h"

namespace dino::test {
namespace {

const std::string kEntries = R"({"entries":[{"rank":1,"name":"Rex","score":900},{"rank":2,"name":"Ana","score":40}]})";
const std::string kStored = R"({"rank":1,"score":900,"name":"Rex"})";

class LeaderboardClientTest : public ::testing::Test {
protected:
    // Scripts a server on which everything succeeds. A test changes one answer by calling Set with
    // the same method and prefix, which replaces the entry and applies from the next request on.
    void SetUp() override {
        Log::SetQuiet(true);
        server = std::make_shared<ScriptedTransport::Shared>();
        server->Set("POST", "/v1/identity", Status(201, R"({"token":")" + kToken + R"("})"));
        server->Set("GET", "/v1/boards/dinogrove-highscores/top", Status(200, kEntries));
        server->Set("POST", "/v1/boards/dinogrove-highscores/entries", Status(200, kStored));
    }
    void TearDown() override { Log::SetQuiet(false); }

    /// A started client that has its identity.
    std::unique_ptr<ClientWorld> Started() {
        auto world = std::make_unique<ClientWorld>(dir.path);
        EXPECT_TRUE(world->client->Connect(TestSettings(), std::make_unique<ScriptedTransport>(server)));
        // UploadEntry is refused without an identity, so tests that upload wait for it here first.
        EXPECT_TRUE(world->RunUntil([&] { return world->client->hasIdentity(); }));
        return world;
    }

    // Owned by the fixture rather than by a ClientWorld, so several starts within one test see the
    // same stored token and pending upload.
    DataDir dir;
    std::shared_ptr<ScriptedTransport::Shared> server;
};

TEST(LeaderboardNames, OnlyNonEmptyValidUtf8UnderOneHundredTwentyEightUtf16UnitsIsSendable) {
    const std::string emoji = "\xF0\x9F\xA6\x96"; // one code point, two UTF-16 units
    std::string emoji64;
    for (int i = 0; i < 64; ++i) {
        emoji64 += emoji;
    }
    struct Case {
        std::string name;
        bool sendable;
    };
    // The limit counts UTF-16 units, not bytes: 63 emoji and an "a" take 253 bytes but 127 units
    // and pass, while 64 emoji reach 128 and fail. The \xC3\xA9 row swaps two letters for one
    // two-byte character, so its 127 bytes make 126 units.
    const std::vector<Case> cases = {
        {"", false},
        {"Rex", true},
        {std::string(127, 'a'), true},
        {std::string(128, 'a'), false},
        {emoji64.substr(0, emoji64.size() - 4) + "a", true}, // 63 emoji + 1 = 127 units
        {emoji64, false},                                    // 64 emoji = 128 units
        {std::string(127, 'a').replace(0, 2, "\xC3\xA9"), true},
        {"bad\xFF", false},
        {"\xC0\xAF", false},        // overlong '/'
        {"\xED\xA0\x80", false},    // a surrogate
        {"cut\xF0\x9F\xA6", false}, // truncated
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSendableName(c.name), c.sendable) << c.name.size() << " bytes";
    }
}

TEST(LeaderboardWire, BracketsInsideNamesDoNotCountAsNesting) {
    // The name is full of opening brackets and has an escaped quote before its last one. Counting
    // must skip string contents and must not take the escaped quote for the end of the string.
    std::string error;
    const auto entries =
        leaderboardwire::ParseEntries(R"({"entries":[{"rank":1,"name":"[[[[[[[[[[{{{{{{{{\"]","score":3}]})", error);
    ASSERT_TRUE(entries) << error;
    EXPECT_EQ((*entries)[0].name, "[[[[[[[[[[{{{{{{{{\"]");
    // The same kind of brackets outside a string are real nesting and must exceed the limit.
    EXPECT_FALSE(leaderboardwire::DepthWithin("[[[[[[[[[1]]]]]]]]]", leaderboardwire::kMaxDepth));
}

TEST_F(LeaderboardClientTest, ARefusedUploadSendsNothingAndNeverCompletes) {
    std::unique_ptr<ClientWorld> world = Started();
    int completions = 0;
    const auto count = [&](bool) { ++completions; };
    // One name each for the three reasons to refuse: empty, too long, not UTF-8. A false return is
    // the whole answer, so a caller must not wait for its completion.
    EXPECT_FALSE(world->client->UploadEntry(*world->asker, "", 10, count));
    EXPECT_FALSE(world->client->UploadEntry(*world->asker, std::string(128, 'x'), 10, count));
    EXPECT_FALSE(world->client->UploadEntry(*world->asker, "bad\xFF", 10, count));
    // Frames have to run before the counts mean anything, since a request or completion queued by
    // mistake would only show up then.
    world->RunFor(0.2);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(server->Count("POST", "/entries"), 0u);
}

TEST_F(LeaderboardClientTest, AnUploadBeforeTheIdentityArrivesIsRefused) {
    // Keeps the client connected but without a token. "Rex" is a valid name, so the missing
    // identity is what causes the refusal.
    server->Set("POST", "/v1/identity", NoNetwork());
    ClientWorld world(dir.path);
    world.client->Connect(TestSettings(), std::make_unique<ScriptedTransport>(server));
    int completions = 0;
    EXPECT_FALSE(world.client->UploadEntry(*world.asker, "Rex", 10, [&](bool) { ++completions; }));
    world.RunFor(0.2);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(world.client->hasIdentity());
    EXPECT_EQ(server->Count("POST", "/entries"), 0u);
}

TEST_F(LeaderboardClientTest, TheIdentityIsObtainedOnceAndKeptForTheNextStartButNeverLogged) {
    Log::OpenFile(dir.path);
    { Started(); }
    {
        ClientWorld again(dir.path);
        again.client->Connect(TestSettings(), std::make_unique<ScriptedTransport>(server));
        // No frame has run since Connect, so the token can only have come from the data directory.
        EXPECT_TRUE(again.client->hasIdentity()) << "the stored token is used at once";
        bool stored = false;
        EXPECT_TRUE(again.client->UploadEntry(*again.asker, "Rex", 900, [&](bool ok) { stored = ok; }));
        EXPECT_TRUE(again.RunUntil([&] { return stored; }));
    }
    Log::CloseFile();
    EXPECT_EQ(server->Count("POST", "/v1/identity"), 1u);
    // Sent returns a copy made under the lock; it is held in a local because `upload` refers into
    // it.
    const std::vector<HttpRequest> sent = server->Sent();
    const HttpRequest& upload = sent.back();
    EXPECT_NE(std::find(upload.headers.begin(), upload.headers.end(),
                        std::pair<std::string, std::string>{"Authorization", "Bearer " + kToken}),
              upload.headers.end());
    std::ifstream log(dir.path / "log.txt");
    const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    // Finding this line proves that the log was written and read back; without it, the absence of
    // the token below would prove nothing.
    EXPECT_NE(text.find("identity obtained"), std::string::npos);
    EXPECT_EQ(text.find(kToken), std::string::npos);
}

TEST_F(LeaderboardClientTest, ATokenIssuedByAnotherServerIsNotSentToThisOne) {
    { Started(); }
    ClientWorld other(dir.path);
    // Only the port differs from the default address. The scripted transport matches on the path
    // alone, so the same script answers and the client itself must notice that the stored token
    // belongs to another server.
    other.client->Connect(TestSettings("http://127.0.0.1:10"), std::make_unique<ScriptedTransport>(server));
    EXPECT_FALSE(other.client->hasIdentity());
    EXPECT_TRUE(other.RunUntil([&] { return other.client->hasIdentity(); }));
    // One request by the first start and one by this one, which asked for a token of its own.
    EXPECT_EQ(server->Count("POST", "/v1/identity"), 2u);
}

TEST_F(LeaderboardClientTest, EntriesArriveInOrderOnTheFrameThreadAtTheNextFrame) {
    std::unique_ptr<ClientWorld> world = Started();
    std::optional<std::vector<LeaderboardEntry>> got;
    world->client->GetEntries(*world->asker, [&](const std::vector<LeaderboardEntry>& entries) { got = entries; });
    // Leaves time for the answer to come in while no frame runs, so a completion called from
    // another thread would show up as a value in `got`.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(got) << "nothing runs until the frame loop drains";
    ASSERT_TRUE(world->RunUntil([&] { return got.has_value(); }));
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0].rank, 1);
    EXPECT_EQ((*got)[0].name, "Rex");
    EXPECT_EQ((*got)[1].score, 40);
}

TEST_F(LeaderboardClientTest, ABehaviourRemovedBeforeTheAnswerGetsNoCompletion) {
    std::unique_ptr<ClientWorld> world = Started();
    bool ran = false;
    world->client->GetEntries(*world->asker, [&](const std::vector<LeaderboardEntry>&) { ran = true; });
    world->client->UploadEntry(*world->asker, "Rex", 5, [&](bool) { ran = true; });
    // No frame has run since the two calls, so neither completion can have been delivered yet.
    world->scene.RemoveNow(world->asker->object());
    // The upload still goes out after its asker is gone; only the completion is dropped.
    world->RunUntil([&] { return server->Count("POST", "/entries") == 1; });
    world->RunFor(0.2);
    EXPECT_FALSE(ran);
}

TEST_F(LeaderboardClientTest, HostileListsAreRefusedWhole) {
    // Nesting this deep could exhaust the stack of a recursive parser, so it must be turned away
    // by the depth limit.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string many = R"({"entries":[)";
    // Each of the 1001 rows is valid by itself, which leaves their number as the reason to refuse
    // the list.
    for (int i = 0; i < 1001; ++i) {
        many += std::string(i ? "," : "") + R"({"rank":1,"name":"a","score":1})";
    }
    many += "]}";
    HttpResponse huge;
    huge.transportError = "the response is too large";
    huge.tooLarge = true;
    // Most rows break one rule each: the root or a field has the wrong type, a field is missing, a
    // score is fractional or negative, or the name is not UTF-8. 2147483648 is one more than a
    // signed 32-bit integer holds. The 500 answer carries a good list, so the status must be
    // checked as well as the body.
    const std::vector<HttpResponse> answers = {
        Status(200, "not json"),
        Status(200, deep),
        Status(200, R"({"entries":)" + deep + "}"),
        Status(200, R"([1,2,3])"),
        Status(200, R"({"entries":{}})"),
        Status(200, R"({"entries":[{"rank":"1","name":"a","score":1}]})"),
        Status(200, R"({"entries":[{"rank":1,"name":"a","score":1.5}]})"),
        Status(200, R"({"entries":[{"rank":1,"name":"a","score":-3}]})"),
        Status(200, R"({"entries":[{"rank":1,"name":"a","score":2147483648}]})"),
        Status(200, R"({"entries":[{"rank":1,"name":7,"score":1}]})"),
        Status(200, R"({"entries":[{"rank":1,"score":1}]})"),
        Status(200, "{\"entries\":[{\"rank\":1,\"name\":\"\xFF\xFE\",\"score\":1}]}"),
        Status(200, many),
        Status(500, kEntries),
        huge,
    };
    std::unique_ptr<ClientWorld> world = Started();
    for (std::size_t i = 0; i < answers.size(); ++i) {
        server->Set("GET", "/v1/boards/dinogrove-highscores/top", answers[i]);
        bool ran = false;
        // Requests add up over the loop, so each round waits for one more than it started with.
        const std::size_t before = server->Count("GET", "/top");
        world->client->GetEntries(*world->asker, [&](const std::vector<LeaderboardEntry>&) { ran = true; });
        world->RunUntil([&] { return server->Count("GET", "/top") > before; });
        // The request is recorded before the client has dealt with the answer, so a few more
        // frames are needed for a wrong completion to appear.
        world->RunFor(0.05);
        EXPECT_FALSE(ran) << "answer " << i;
    }
    server->Set("GET", "/v1/boards/dinogrove-highscores/top", Status(200, kEntries));
    bool ran = false;
    world->client->GetEntries(*world->asker, [&](const std::vector<LeaderboardEntry>&) { ran = true; });
    EXPECT_TRUE(world->RunUntil([&] { return ran; })) << "the client still works after them";
}

TEST_F(LeaderboardClientTest, AnUploadWithoutNetworkIsKeptAndSentOnceAheadOfTheNextUpload) {
    std::unique_ptr<ClientWorld> world = Started();
    server->Set("POST", "/v1/boards/dinogrove-highscores/entries", NoNetwork());
    std::optional<bool> first;
    ASSERT_TRUE(world->client->UploadEntry(*world->asker, "Rex", 700, [&](bool ok) { first = ok; }));
    ASSERT_TRUE(world->RunUntil([&] { return first.has_value(); }));
    // False tells the asker that the score is not stored on the server now; the client still keeps
    // it for a later attempt.
    EXPECT_FALSE(*first);
    EXPECT_TRUE(world->client->hasPendingUpload());

    server->Set("POST", "/v1/boards/dinogrove-highscores/entries", Status(200, kStored));
    std::optional<bool> second;
    ASSERT_TRUE(world->client->UploadEntry(*world->asker, "Rex II", 800, [&](bool ok) { second = ok; }));
    ASSERT_TRUE(world->RunUntil([&] { return second.has_value(); }));
    EXPECT_TRUE(*second);
    // Gives a repeated delivery of the kept upload time to show before the requests are read.
    world->RunFor(0.1);
    const std::vector<HttpRequest> sent = server->Sent();
    std::vector<std::string> bodies;
    for (const HttpRequest& request : sent) {
        if (request.url.find("/entries") != std::string::npos) {
            bodies.push_back(request.body);
        }
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"name":"Rex","score":700})", R"({"name":"Rex","score":700})",
                                                R"({"name":"Rex II","score":800})"}))
        << "the failed one, then the kept one once, then the new one";
    EXPECT_FALSE(world->client->hasPendingUpload());
}

TEST_F(LeaderboardClientTest, AKeptUploadIsSentOnceWhenTheNextStartReachesTheServer) {
    {
        std::unique_ptr<ClientWorld> world = Started();
        // Here the server does answer, but a 503 says nothing against the entry itself, so the
        // upload is kept just as it is without a network.
        server->Set("POST", "/v1/boards/dinogrove-highscores/entries", Status(503, R"({"error":"busy"})"));
        std::optional<bool> result;
        world->client->UploadEntry(*world->asker, "Rex", 700, [&](bool ok) { result = ok; });
        ASSERT_TRUE(world->RunUntil([&] { return result.has_value(); }));
        EXPECT_FALSE(*result);
    }
    server->Set("POST", "/v1/boards/dinogrove-highscores/entries", Status(200, kStored));
    // The first world has been destroyed, so the pending upload can reach this one only through
    // the data directory.
    ClientWorld next(dir.path);
    ASSERT_TRUE(next.client->hasPendingUpload());
    // No UploadEntry is called in this start: connecting with the stored token is enough to send
    // what was kept.
    next.client->Connect(TestSettings(), std::make_unique<ScriptedTransport>(server));
    EXPECT_TRUE(next.RunUntil([&] { return !next.client->hasPendingUpload(); }));
    next.RunFor(0.2);
    EXPECT_EQ(server->Count("POST", "/entries"), 2u) << "the failed upload and its one delivery";
    // A third start shows that delivery also cleared the stored copy, not just the state in
    // memory.
    ClientWorld third(dir.path);
    third.client->Connect(TestSettings(), std::make_unique<ScriptedTransport>(server));
    third.RunFor(0.2);
    EXPECT_EQ(server->Count("POST", "/entries"), 2u) << "delivered means gone";
}

TEST_F(LeaderboardClientTest, KeptUploadsHoldTheLatestNameAndTheBestScore) {
    std::unique_ptr<ClientWorld> world = Started();
    server->Set("POST", "/v1/boards/dinogrove-highscores/entries", NoNetwork());
    int answered = 0;
    // Two failed uploads merge into one pending entry, field by field: Rex with 900 and then Spike
    // with 300 leave Spike with 900. The later name wins, but a lower score never replaces a
    // higher one.
    world->client->UploadEntry(*world->asker, "Rex", 900, [&](bool) { ++answered; });
    world->client->UploadEntry(*world->asker, "Spike", 300, [&](bool) { ++answered; });
    ASSERT_TRUE(world->RunUntil([&] { return answered == 2; }));
    EXPECT_EQ(world->preferences.GetString(leaderboardkeys::PendingName), "Spike");
    EXPECT_EQ(world->preferences.GetInt(leaderboardkeys::PendingScore), 900);
}

TEST_F(LeaderboardClientTest, AnUnknownIdentityIsReplacedAndTheUploadKept) {
    std::unique_ptr<ClientWorld> world = Started();
    // A 401 is about the token, not the entry. The completion still reports failure, while the
    // client fetches a new identity and keeps the upload for it.
    server->Set("POST", "/v1/boards/dinogrove-highscores/entries", Status(401, R"({"error":"unknown_token"})"));
    std::optional<bool> result;
    world->client->UploadEntry(*world->asker, "Rex", 700, [&](bool ok) { result = ok; });
    ASSERT_TRUE(world->RunUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    server->Set("POST", "/v1/boards/dinogrove-highscores/entries", Status(200, kStored));
    EXPECT_TRUE(world->RunUntil([&] { return !world->client->hasPendingUpload(); }))
        << "the new identity delivers the kept upload";
    // The first request came from Started, the second replaced the token the server did not know.
    EXPECT_EQ(server->Count("POST", "/v1/identity"), 2u);
}

TEST_F(LeaderboardClientTest, AnUploadTheServerRefusesIsNotKept) {
    std::unique_ptr<ClientWorld> world = Started();
    // A 400 is a verdict on the entry itself, so sending it again would not help and it is
    // dropped, unlike after a 503 or a lost network.
    server->Set("POST", "/v1/boards/dinogrove-highscores/entries", Status(400, R"({"error":"bad_score"})"));
    std::optional<bool> result;
    world->client->UploadEntry(*world->asker, "Rex", 700, [&](bool ok) { result = ok; });
    ASSERT_TRUE(world->RunUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_FALSE(world->client->hasPendingUpload());
}

TEST(LeaderboardConnect, UnusableAddressesAndBoardKeysLeaveTheClientOffline) {
    Log::SetQuiet(true);
    DataDir dir;
    struct Case {
        std::string url;
        std::string board;
    };
    // The first five rows pair a good board with a bad address: wrong scheme, no scheme,
    // credentials, no host, a space. The last three pair a good address with a bad board key: path
    // characters, empty, 65 characters long.
    const std::vector<Case> cases = {
        {"ftp://127.0.0.1:8787", "dinogrove-highscores"},
        {"127.0.0.1:8787", "dinogrove-highscores"},
        {"http://user:pw@host", "dinogrove-highscores"},
        {"http://", "dinogrove-highscores"},
        {"http://host/a b", "dinogrove-highscores"},
        {"http://127.0.0.1:8787", "../etc"},
        {"http://127.0.0.1:8787", ""},
        {"http://127.0.0.1:8787", std::string(65, 'a')},
    };
    for (const Case& c : cases) {
        ClientWorld world(dir.path);
        LeaderboardSettings settings = TestSettings(c.url);
        settings.board = c.board;
        // A fresh record for each case, with no script, since a single request would already be a
        // failure.
        auto shared = std::make_shared<ScriptedTransport::Shared>();
        EXPECT_FALSE(world.client->Connect(settings, std::make_unique<ScriptedTransport>(shared))) << c.url;
        EXPECT_FALSE(world.client->connected());
        // Lets frames pass so that a request started in spite of the refusal would be recorded.
        world.RunFor(0.02);
        EXPECT_TRUE(shared->Sent().empty());
    }
    Log::SetQuiet(false);
}

} // namespace
} // namespace dino::test
