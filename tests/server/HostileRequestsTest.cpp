// Requests an attacker or a broken client would send: every one is answered 4xx (never 5xx, never
// silence), the service stays up, and the board is exactly as it was.
#include <gtest/gtest.h>

#include "ServerTestSupport.h"

namespace dino::test {
namespace {

// One request and the label that failure messages print for it. The request is kept as raw bytes
// because several of them break HTTP itself, which an ordinary client would not send.
struct Hostile {
    std::string what;
    std::string request; ///< Raw bytes; "{TOKEN}" and "{BOARD}" are filled in.
};

// Content-Length is taken from the body before the marks are filled in, so a body must not contain
// a mark: the replacement would change its size and the header would no longer match. Marks in the
// target or the headers are harmless to the length. Each extra header must bring its own line
// ending.
std::string Post(const std::string& target, const std::string& body, const std::string& extraHeaders = {}) {
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer {TOKEN}\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The identity and the board are valid here, so a refusal has to come from the body.
std::string Upload(const std::string& body) {
    return Post("/v1/boards/{BOARD}/entries", body);
}

// The authorization is a whole header line with its line ending, or empty to send no such header
// at all.
std::string UploadAs(const std::string& authorization, const std::string& body) {
    return "POST /v1/boards/{BOARD}/entries HTTP/1.1\r\nHost: x\r\n" + authorization +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The closing blank line ends the request; there is no body and no length.
std::string Get(const std::string& target, const std::string& extraHeaders = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer {TOKEN}\r\n" + extraHeaders + "\r\n";
}

// Builds the table, with the bulky requests put together first. Where a number is at stake, the
// values sit just outside a limit: 2147483648 is one more than a signed 32-bit integer holds,
// 18446744073709551616 one more than an unsigned 64-bit one, and 1e400 is beyond a double. The
// scores 3.0 and 1e3 are whole numbers by value, yet must be refused for the way they are written.
std::vector<Hostile> HostileRequests() {
    const std::string deepArrays = std::string(2000, '[') + std::string(2000, ']');
    // The name and the score are acceptable and the JSON is well formed, so only the 50 nested
    // arrays in a field nobody asked for can be the reason for a refusal.
    const std::string deepInName =
        R"({"name":"x","score":1,"extra":)" + std::string(50, '[') + std::string(50, ']') + "}";
    std::string manyHeaders;
    // Each header is small, 28 to 30 bytes, but together they come to almost 24 kB, so the request
    // tests the number and the sum of headers, unlike the single header of 20000 characters.
    for (int i = 0; i < 800; ++i) {
        manyHeaders += "X-H" + std::to_string(i) + ": " + std::string(20, 'v') + "\r\n";
    }
    std::string chunked = "POST /v1/boards/{BOARD}/entries HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer {TOKEN}\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n";
    // The chunk size is hexadecimal: 400 means 1024 bytes, and five chunks make 5120. A chunked
    // request announces no total, so the server can notice the excess only while the body comes
    // in.
    for (int i = 0; i < 5; ++i) {
        chunked += "400\r\n" + std::string(1024, ' ') + "\r\n";
    }
    chunked += "0\r\n\r\n";
    return {
        {"truncated JSON", Upload(R"({"name":"x","score":)")},
        {"JSON array", Upload("[]")},
        {"JSON string", Upload(R"("hello")")},
        {"JSON null", Upload("null")},
        {"empty body", Upload("")},
        {"not JSON at all", Upload("name=x&score=1")},
        {"deeply nested arrays", Upload(deepArrays)},
        {"deep nesting in an extra field", Upload(deepInName)},
        {"score 1e400", Upload(R"({"name":"x","score":1e400})")},
        {"score with 30 digits", Upload(R"({"name":"x","score":123456789012345678901234567890})")},
        {"score 2^31", Upload(R"({"name":"x","score":2147483648})")},
        {"score 2^64", Upload(R"({"name":"x","score":18446744073709551616})")},
        {"negative score", Upload(R"({"name":"x","score":-5})")},
        {"float score", Upload(R"({"name":"x","score":3.0})")},
        {"exponent score", Upload(R"({"name":"x","score":1e3})")},
        {"string score", Upload(R"({"name":"x","score":"10"})")},
        {"bool score", Upload(R"({"name":"x","score":true})")},
        {"null score", Upload(R"({"name":"x","score":null})")},
        {"object score", Upload(R"({"name":"x","score":{"v":1}})")},
        {"missing score", Upload(R"({"name":"x"})")},
        {"missing name", Upload(R"({"score":5})")},
        {"number name", Upload(R"({"name":5,"score":5})")},
        {"array name", Upload(R"({"name":["x"],"score":5})")},
        {"empty name", Upload(R"({"name":"","score":5})")},
        {"name of 200 characters", Upload(R"({"name":")" + std::string(200, 'n') + R"(","score":5})")},
        {"invalid UTF-8 name", Upload("{\"name\":\"\xFF\xFE\",\"score\":5}")},
        {"overlong UTF-8 name", Upload("{\"name\":\"\xC0\xAF\",\"score\":5}")},
        {"lone surrogate escape", Upload(R"({"name":"\ud800","score":5})")},
        {"NUL escape only", Upload(R"({"name":"\u0000","score":5})")},
        {"short token", UploadAs("Authorization: Bearer abc\r\n", R"({"name":"x","score":5})")},
        {"unknown token",
         UploadAs("Authorization: Bearer " + std::string(43, 'Q') + "\r\n", R"({"name":"x","score":5})")},
        {"token with bad characters",
         UploadAs("Authorization: Bearer " + std::string(42, 'Q') + "!\r\n", R"({"name":"x","score":5})")},
        {"basic auth", UploadAs("Authorization: Basic dXNlcjpwYXNz\r\n", R"({"name":"x","score":5})")},
        {"no authorization", UploadAs("", R"({"name":"x","score":5})")},
        {"SQL in the token",
         UploadAs("Authorization: Bearer ' OR 1=1 --" + std::string(27, 'x') + "\r\n", R"({"name":"x","score":5})")},
        {"path traversal", Get("/v1/boards/../../etc/passwd/top")},
        {"encoded path traversal", Get("/v1/boards/%2e%2e%2f%2e%2e%2fetc/top")},
        {"board key of 65 characters", Get("/v1/boards/" + std::string(65, 'k') + "/top")},
        {"board key with a space", Get("/v1/boards/a%20b/top")},
        {"board key with a Redis wildcard", Get("/v1/boards/*/top")},
        {"oversized header", Get("/v1/boards/{BOARD}/top", "X-Big: " + std::string(20000, 'h') + "\r\n")},
        {"too many headers", Get("/v1/boards/{BOARD}/top", manyHeaders)},
        {"request target of 9000 bytes", Get("/v1/boards/{BOARD}/top?pad=" + std::string(9000, 'p'))},
        {"limit 0", Get("/v1/boards/{BOARD}/top?limit=0")},
        {"limit 101", Get("/v1/boards/{BOARD}/top?limit=101")},
        {"limit -1", Get("/v1/boards/{BOARD}/top?limit=-1")},
        {"limit abc", Get("/v1/boards/{BOARD}/top?limit=abc")},
        {"limit 1e2", Get("/v1/boards/{BOARD}/around?limit=1e2")},
        {"PUT on entries", "PUT /v1/boards/{BOARD}/entries HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"},
        {"DELETE on top", "DELETE /v1/boards/{BOARD}/top HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"GET on identity", Get("/v1/identity")},
        {"GET on entries", Get("/v1/boards/{BOARD}/entries")},
        {"POST on the page", Post("/", "x")},
        {"unknown method", "BREW /v1/identity HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"unknown path", Get("/v2/anything")},
        {"binary garbage", std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03", 11) + "\r\n\r\n"},
        {"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"},
        {"negative Content-Length", "POST /v1/boards/{BOARD}/entries HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
                                    "{TOKEN}\r\nContent-Length: -1\r\n\r\n"},
        {"Content-Length past the limit", "POST /v1/boards/{BOARD}/entries HTTP/1.1\r\nHost: x\r\nAuthorization: "
                                          "Bearer {TOKEN}\r\nContent-Length: 99999999999\r\n\r\n{}"},
        {"chunked body past the limit", chunked},
    };
}

// Works on its own copy, so the table entry keeps its marks. With the board "b1",
// "/v1/boards/{BOARD}/top" becomes "/v1/boards/b1/top".
std::string Fill(std::string text, const std::string& token, const std::string& board) {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{TOKEN}", token}, {"{BOARD}", board}}) {
        // The search goes on behind the inserted value, so a value that contained the mark could
        // not keep the loop running forever.
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

class HostileRequestsTest : public testing::TestWithParam<StoreKind> {};

// All requests go to one running server in turn, so damage done by one of them can also show in
// the answers to those after it.
TEST_P(HostileRequestsTest, EveryHostileRequestGetsA4xxAndTheBoardIsUnchanged) {
    TestStore store(GetParam());
    RunningServer running(store.Get(), TestSettings());
    const std::string board = TestBoard();
    const std::string token = running.NewIdentity();
    // The board needs a real entry, and the upload must succeed: it proves that the token and the
    // board filled into the requests work, and gives the final comparison something to lose.
    ASSERT_EQ(running.Upload(board, token, "Keeper", 1234).status, 200);
    const std::string before = Request(running.Port(), "GET", "/v1/boards/" + board + "/top?limit=100").body;

    const std::vector<Hostile> requests = HostileRequests();
    // Guards against a table that has shrunk or come back empty, with which the loop below would
    // pass without testing much.
    ASSERT_GE(requests.size(), 40u);
    for (const Hostile& hostile : requests) {
        const HttpAnswer answer = RawRequest(running.Port(), Fill(hostile.request, token, board));
        // The lower bound catches a request that was accepted, the upper one a request that made
        // the server itself fail.
        EXPECT_GE(answer.status, 400) << hostile.what;
        EXPECT_LT(answer.status, 500) << hostile.what << ": " << answer.body;
        // Even a request that is not HTTP must be answered with a JSON object holding both fields,
        // so clients can read every refusal in the same way.
        const nlohmann::json error = answer.Json();
        EXPECT_TRUE(error.is_object() && error.contains("error") && error.contains("message"))
            << hostile.what << ": " << answer.body;
    }

    EXPECT_EQ(Request(running.Port(), "GET", "/healthz").status, 200);
    // The whole body is compared as text, so an added entry, a changed score or a new order would
    // all show.
    EXPECT_EQ(Request(running.Port(), "GET", "/v1/boards/" + board + "/top?limit=100").body, before);
}

// The same requests run once per store, since both must leave the board untouched.
INSTANTIATE_TEST_SUITE_P(Stores, HostileRequestsTest, testing::Values(StoreKind::Sqlite, StoreKind::Redis), StoreName);

} // namespace
} // namespace dino::test
