// The API over both stores: the same suite, the same expected ranks.
#include <gtest/gtest.h>

#include "ServerTestSupport.h"

namespace dino::test {
namespace {

// Every test here runs once per StoreKind, against a real server bound to the store of that kind.
// Top and Around go through HTTP, as a game client would, so the checks see the JSON the API sends
// and not the store's own types.
class LeaderboardApiTest : public testing::TestWithParam<StoreKind> {
protected:
    LeaderboardApiTest() : store(GetParam()), running(store.Get(), TestSettings()) {}

    // The status check is an EXPECT because gtest's ASSERT macros need a void function. After a
    // wrong status the helper still goes on to parse the body, so the first failure printed is the
    // one to read.
    nlohmann::json Top(int limit) const {
        const HttpAnswer answer =
            Request(running.Port(), "GET", "/v1/boards/" + board + "/top?limit=" + std::to_string(limit));
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.Json()["entries"];
    }

    // Returns the whole object, not just the entries, because the caller's own "rank" sits beside
    // them.
    nlohmann::json Around(const std::string& token, int limit) const {
        const HttpAnswer answer =
            Request(running.Port(), "GET", "/v1/boards/" + board + "/around?limit=" + std::to_string(limit), {}, token);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.Json();
    }

    // The order of the entries is kept, so comparing the result with a literal list checks sorting
    // and numbering at once. A rank that is not a number makes get() throw, which gtest reports as
    // a failure.
    static std::vector<long long> Ranks(const nlohmann::json& entries) {
        std::vector<long long> ranks;
        for (const auto& entry : entries) {
            ranks.push_back(entry["rank"].get<long long>());
        }
        return ranks;
    }

    static std::vector<std::string> Names(const nlohmann::json& entries) {
        std::vector<std::string> names;
        for (const auto& entry : entries) {
            names.push_back(entry["name"].get<std::string>());
        }
        return names;
    }

    // The order of these members matters: the server is built from store.Get(), so the store has
    // to exist first. Destruction runs in reverse, so the server is gone before the store it uses.
    TestStore store;
    RunningServer running;
    std::string board = TestBoard();
};

// 43 characters is what 32 bytes take in base64url without padding: 256 bits at 6 bits each is
// 42.7, rounded up.
TEST_P(LeaderboardApiTest, IdentityIsAFresh43CharacterBase64UrlToken) {
    const std::string first = running.NewIdentity();
    const std::string second = running.NewIdentity();
    EXPECT_EQ(first.size(), 43u);
    // The search gives npos only if no character lies outside the list, so "+", "/" and "=" from
    // plain base64 would fail here.
    EXPECT_EQ(first.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_NE(first, second);
}

TEST_P(LeaderboardApiTest, UploadKeepsTheBestScoreAndTheLatestName) {
    const std::string token = running.NewIdentity();
    // Whole objects are compared, so an extra or missing field in the answer fails too.
    EXPECT_EQ(running.Upload(board, token, "Rex", 300).Json(),
              (nlohmann::json{{"rank", 1}, {"score", 300}, {"name", "Rex"}}));
    // The lower score of 120 leaves 300 in place, yet the name sent with it replaces the old one.
    EXPECT_EQ(running.Upload(board, token, "Rexy", 120).Json(),
              (nlohmann::json{{"rank", 1}, {"score", 300}, {"name", "Rexy"}}));
    EXPECT_EQ(Top(10), nlohmann::json::parse(R"([{"rank":1,"name":"Rexy","score":300}])"));
    // One point above the best is enough to replace it.
    EXPECT_EQ(running.Upload(board, token, "Rex", 301).Json()["score"], 301);
}

TEST_P(LeaderboardApiTest, HigherScoresRankFirstAndEqualScoresByWhoReachedThemFirst) {
    const std::string early = running.NewIdentity();
    const std::string late = running.NewIdentity();
    const std::string high = running.NewIdentity();
    running.Upload(board, early, "early", 500);
    running.Upload(board, late, "late", 500);
    running.Upload(board, high, "high", 900);
    // Matching its own best again does not move the earlier player's time.
    running.Upload(board, early, "early", 500);
    // early and late are tied at 500, so only the time each first reached it can separate them.
    EXPECT_EQ(Names(Top(10)), (std::vector<std::string>{"high", "early", "late"}));
    EXPECT_EQ(Ranks(Top(10)), (std::vector<long long>{1, 2, 3}));
    // Now the late one reaches 700 first, and the early one only after.
    EXPECT_EQ(running.Upload(board, late, "late", 700).Json()["rank"], 2);
    // Both now have 700 behind high's 900. late got there first and keeps rank 2, so early gets 3,
    // the reverse of their order at 500.
    EXPECT_EQ(running.Upload(board, early, "early", 700).Json()["rank"], 3);
    EXPECT_EQ(Names(Top(2)), (std::vector<std::string>{"high", "late"}));
}

TEST_P(LeaderboardApiTest, TopIsCappedByItsLimitAndAnUnknownBoardIsEmpty) {
    // Twelve players score 0, 10, and so on up to 110, which makes p11 the leader. Twelve is also
    // more than the default limit of 10, so that default shows in the count below.
    for (int i = 0; i < 12; ++i) {
        running.Upload(board, running.NewIdentity(), "p" + std::to_string(i), i * 10);
    }
    EXPECT_EQ(Top(10).size(), 10u);
    EXPECT_EQ(Top(100).size(), 12u);
    EXPECT_EQ(Top(3)[0]["name"], "p11");
    const HttpAnswer defaultLimit = Request(running.Port(), "GET", "/v1/boards/" + board + "/top");
    EXPECT_EQ(defaultLimit.Json()["entries"].size(), 10u);
    // A board nobody has uploaded to answers 200 with an empty list, not 404.
    const HttpAnswer unknown = Request(running.Port(), "GET", "/v1/boards/nobody-here/top");
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.Json()["entries"], nlohmann::json::array());
}

TEST_P(LeaderboardApiTest, AroundIsAWindowHoldingTheCallersRow) {
    std::vector<std::string> tokens;
    // Scores fall from 700 for p0 to 100 for p6, so player i holds rank i + 1.
    for (int i = 0; i < 7; ++i) {
        tokens.push_back(running.NewIdentity());
        running.Upload(board, tokens.back(), "p" + std::to_string(i), 700 - i * 100);
    }
    struct Case {
        int player;
        int limit;
        std::vector<long long> ranks;
    };
    // The window is centred on the caller and slides inward at either end, so it stays full:
    // player 0 with limit 3 gets 1 to 3, player 6 gets 5 to 7. An even limit puts the extra row
    // below the caller: rank 4 with limit 4 gets one row above and two below, 3 to 6. A limit
    // beyond the board's size returns all seven rows.
    const std::vector<Case> cases = {
        {3, 3, {3, 4, 5}},    {0, 3, {1, 2, 3}}, {6, 3, {5, 6, 7}},
        {3, 4, {3, 4, 5, 6}}, {2, 1, {3}},       {1, 100, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        const nlohmann::json page = Around(tokens[c.player], c.limit);
        EXPECT_EQ(page["rank"], c.player + 1) << "player " << c.player << " limit " << c.limit;
        EXPECT_EQ(Ranks(page["entries"]), c.ranks) << "player " << c.player << " limit " << c.limit;
    }
    // An identity that is known but has no score here is not an error: Around still expects 200,
    // and rank 0 stands for "not on this board".
    const nlohmann::json nobody = Around(running.NewIdentity(), 5);
    EXPECT_EQ(nobody["rank"], 0);
    EXPECT_EQ(nobody["entries"], nlohmann::json::array());
}

TEST_P(LeaderboardApiTest, AnUnknownOrMissingTokenIsRefusedWith401) {
    // This has the length and alphabet of an issued token, but the server never handed it out.
    const std::string stranger(43, 'A');
    EXPECT_EQ(running.Upload(board, stranger, "x", 1).status, 401);
    EXPECT_EQ(Request(running.Port(), "GET", "/v1/boards/" + board + "/around", {}, stranger).status, 401);
    EXPECT_EQ(Request(running.Port(), "GET", "/v1/boards/" + board + "/around").status, 401);
    // The body is a valid entry, so the missing token is the only reason to refuse it.
    const HttpAnswer missing =
        Request(running.Port(), "POST", "/v1/boards/" + board + "/entries", R"({"name":"x","score":1})");
    EXPECT_EQ(missing.status, 401);
    EXPECT_EQ(missing.Json()["error"], "unauthorized");
    // None of the refused uploads may leave a row behind.
    EXPECT_EQ(Top(10), nlohmann::json::array());
}

TEST_P(LeaderboardApiTest, NamesFollowTheBoardsNameRule) {
    const std::string token = running.NewIdentity();
    struct Case {
        std::string sent;
        int status;
        std::string stored;
    };
    // The cases below show that length is counted in UTF-16 units, with 127 the longest accepted.
    // 63 of these make 126 units and pass although they take 252 bytes; 64 make 128 units and fail
    // although they are only 64 code points.
    const std::string emoji = "\xF0\x9F\xA6\x96"; // one code point, two UTF-16 units
    std::string emoji63;
    std::string emoji64;
    for (int i = 0; i < 63; ++i) {
        emoji63 += emoji;
    }
    emoji64 = emoji63 + emoji;
    // Hidden marks and control characters are dropped, not refused, so the stored name can differ
    // from the one sent. A name is refused only when it is too long or when nothing is left of it.
    const std::vector<Case> cases = {
        {"Rex", 200, "Rex"},
        {std::string(127, 'a'), 200, std::string(127, 'a')},
        {std::string(128, 'a'), 400, ""},
        {emoji63, 200, emoji63},
        {emoji64, 400, ""},
        {"", 400, ""},
        {"Re\xE2\x80\x8B"
         "x",
         200, "Rex"},                          // zero-width space
        {"\xE2\x80\xAExeR", 200, "xeR"},       // right-to-left override
        {"Rex\x07\n\t", 200, "Rex"},           // controls
        {"\xE2\x80\x8B\xEF\xBB\xBF", 400, ""}, // nothing left once hidden marks go
        {"caf\xC3\xA9 \xE6\x81\x90\xE7\xAB\x9C", 200, "caf\xC3\xA9 \xE6\x81\x90\xE7\xAB\x9C"},
    };
    for (const Case& c : cases) {
        // The same player sends the same score each time, so this also leans on the rule that a
        // new name is taken without a better score. With one player on the board, Top(1) is that
        // row.
        const HttpAnswer answer = running.Upload(board, token, c.sent, 10);
        EXPECT_EQ(answer.status, c.status) << c.sent << ": " << answer.body;
        if (c.status == 200) {
            EXPECT_EQ(answer.Json()["name"], c.stored);
            EXPECT_EQ(Top(1)[0]["name"], c.stored);
        } else {
            EXPECT_EQ(answer.Json()["error"], "bad_name");
        }
    }
}

TEST_P(LeaderboardApiTest, InvalidUtf8InANameIsRefused) {
    const std::string token = running.NewIdentity();
    // 0xFF never occurs in UTF-8, C0 AF is an overlong form of "/", and ED A0 80 encodes a
    // surrogate, which UTF-8 does not allow.
    for (const std::string& bad : {std::string("R\xFFx"), std::string("\xC0\xAF"), std::string("\xED\xA0\x80")}) {
        // The body is joined by hand because nlohmann's dump() throws on invalid UTF-8 by default,
        // so the bytes would never reach the server.
        const std::string body = std::string(R"({"name":")") + bad + R"(","score":5})";
        const HttpAnswer answer = Request(running.Port(), "POST", "/v1/boards/" + board + "/entries", body, token);
        EXPECT_EQ(answer.status, 400) << answer.body;
    }
    EXPECT_EQ(Top(10), nlohmann::json::array());
}

TEST_P(LeaderboardApiTest, ScoresAreIntegersFromZeroTo2147483647Only) {
    const std::string token = running.NewIdentity();
    struct Case {
        std::string score;
        int status;
    };
    // The upper bound is the largest signed 32-bit value, and one more is refused. 3.0 and 1e3 are
    // whole numbers in value, but JSON written that way is read as floating point, so they fail as
    // well. The last number is too big even for 64 bits.
    const std::vector<Case> cases = {
        {"0", 200},    {"2147483647", 200}, {"2147483648", 400}, {"-1", 400},
        {"1.5", 400},  {"3.0", 400},        {"1e3", 400},        {"\"10\"", 400},
        {"true", 400}, {"null", 400},       {"[1]", 400},        {"99999999999999999999999", 400},
    };
    for (const Case& c : cases) {
        // The score is pasted in as text so that its exact spelling reaches the server.
        const std::string body = R"({"name":"Rex","score":)" + c.score + "}";
        const HttpAnswer answer = Request(running.Port(), "POST", "/v1/boards/" + board + "/entries", body, token);
        EXPECT_EQ(answer.status, c.status) << c.score << ": " << answer.body;
    }
    // The accepted maximum is still the best score, untouched by the refused uploads after it.
    EXPECT_EQ(Top(1)[0]["score"], 2147483647);
}

TEST_P(LeaderboardApiTest, ABodyOf4096BytesIsReadAndOneMoreByteIsRefusedWith413) {
    const std::string token = running.NewIdentity();
    const std::string core = R"({"name":"Rex","score":42})";
    // JSON allows trailing spaces, so padding changes the size and not the meaning: 25 bytes of
    // entry and 4071 spaces make 4096.
    const std::string fits = core + std::string(4096 - core.size(), ' ');
    const std::string path = "/v1/boards/" + board + "/entries";
    EXPECT_EQ(Request(running.Port(), "POST", path, fits, token).status, 200);
    const HttpAnswer tooBig = Request(running.Port(), "POST", path, fits + " ", token);
    EXPECT_EQ(tooBig.status, 413);
    EXPECT_EQ(tooBig.Json()["error"], "too_large");
}

TEST_P(LeaderboardApiTest, TheHtmlPageEscapesAHostileName) {
    // The board name is fixed here, unlike in the other tests, because the page at "/" takes no
    // board in its path and is expected to list this one.
    running.Upload("dinogrove-highscores", running.NewIdentity(), "<script>alert(1)</script>&\"'", 77);
    const HttpAnswer page = Request(running.Port(), "GET", "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.Header("Content-Type").find("text/html"), std::string::npos);
    // This holds for the whole page, so adding a plain script element to the page itself would
    // also fail here.
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    // The name carries all five characters that HTML escaping has to cover: both angle brackets,
    // the ampersand and both kinds of quote.
    EXPECT_NE(page.body.find("&lt;script&gt;alert(1)&lt;/script&gt;&amp;&quot;&#39;"), std::string::npos);
    EXPECT_NE(page.body.find("77"), std::string::npos);
}

TEST_P(LeaderboardApiTest, HealthAnswersOk) {
    const HttpAnswer health = Request(running.Port(), "GET", "/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.Json(), (nlohmann::json{{"status", "ok"}}));
}

// Without this line none of the TEST_P bodies would run. A new kind of store joins the whole suite
// by being added to the list.
INSTANTIATE_TEST_SUITE_P(Stores, LeaderboardApiTest, testing::Values(StoreKind::Sqlite, StoreKind::Redis), StoreName);

} // namespace
} // namespace dino::test
