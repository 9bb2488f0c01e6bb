// The executable as an operator runs it: flags, the request log, a clean stop on SIGTERM, a
// consistent backup while serving, and no acknowledged upload lost to kill -9.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "ChildServer.h"
#include "ServerTestSupport.h"
#include "server/SqliteStore.h"

namespace dino::test {
namespace {

// Each test works in a directory of its own. It is removed in the destructor, which runs after the
// test body, when any ChildServer local to that body is already gone.
class LeaderboardBinaryTest : public testing::Test {
protected:
    ~LeaderboardBinaryTest() override { std::filesystem::remove_all(dir); }

    // The same path comes back on each call within a test, which lets a backup or a second server
    // open what the first server wrote.
    std::string Store() const { return "sqlite:" + (dir / "leaderboard.sqlite").string(); }

    std::filesystem::path dir = FreshTempDir("binary");
};

// Gives an empty string when the answer is not a JSON object or has no token, so a failed request
// shows up as a refused upload later instead of an exception here. The is_object test is needed
// because value() throws on other JSON types.
std::string TokenOf(int port) {
    const HttpAnswer answer = Request(port, "POST", "/v1/identity");
    const nlohmann::json json = answer.Json();
    return json.is_object() ? json.value("token", std::string()) : std::string();
}

// dump() does the quoting and escaping, so the name can be any valid UTF-8.
HttpAnswer UploadTo(int port, const std::string& token, const std::string& name, long long score) {
    return Request(port, "POST", "/v1/boards/dinogrove-highscores/entries",
                   nlohmann::json{{"name", name}, {"score", score}}.dump(), token);
}

TEST_F(LeaderboardBinaryTest, VersionAndHelpNameTheToolAndItsCommands) {
    std::string out;
    std::string err;
    EXPECT_EQ(RunLeaderboardTool("--version", out, err), 0);
    // The version is spelled out, so this line has to change together with the tool's version.
    EXPECT_NE(out.find("dinogrove-leaderboard 0.1.0"), std::string::npos);
    EXPECT_EQ(RunLeaderboardTool("--help", out, err), 0);
    EXPECT_NE(out.find("serve"), std::string::npos);
    EXPECT_NE(out.find("backup"), std::string::npos);
    EXPECT_EQ(RunLeaderboardTool("serve --help", out, err), 0);
    EXPECT_NE(out.find("--store"), std::string::npos);
}

TEST_F(LeaderboardBinaryTest, ABadStoreOrAddressEndsWithOneLineAndStatus1) {
    const std::filesystem::path foreign = dir / "notes.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool sees the file.
    std::ofstream(foreign) << "not a database, and it must stay as it is\n";
    struct Case {
        std::string arguments;
        std::string says;
    };
    // Each case pairs a command line with a fragment its error must contain. Port 99999 is above
    // the 65535 that TCP allows, and the foreign file must be named in the message so that an
    // operator knows which path was wrong.
    const std::vector<Case> cases = {
        {"serve --store mysql://db --listen 127.0.0.1:0", "expected sqlite:PATH or redis://HOST:PORT"},
        {"serve --store redis://127.0.0.1:99999 --listen 127.0.0.1:0", "port"},
        {"serve --listen nowhere", "expected HOST:PORT"},
        {"serve --listen 127.0.0.1:0 --store sqlite:" + foreign.string(), foreign.string()},
        {"backup --store sqlite:" + (dir / "missing.sqlite").string() + " " + (dir / "copy").string(), "no such store"},
    };
    for (const Case& c : cases) {
        std::string out;
        std::string err;
        EXPECT_EQ(RunLeaderboardTool(c.arguments, out, err), 1) << c.arguments;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.arguments << ": " << err;
        // Exactly one newline means one line of error, with no usage text after it.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.arguments << ": " << err;
    }
    // Reading the file back shows that the refused store was not overwritten or turned into a
    // database.
    std::ifstream in(foreign);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a database, and it must stay as it is\n");
}

TEST_F(LeaderboardBinaryTest, TheRequestLogHasOneLinePerRequestAndNeverAToken) {
    ChildServer child({"--store", Store()});
    ASSERT_GT(child.Port(), 0);
    const std::string token = TokenOf(child.Port());
    ASSERT_EQ(UploadTo(child.Port(), token, "Rex", 10).status, 200);
    // The token is sent in the query as well as in the header. The log line expected below stops
    // at the path, so neither copy may show up in it.
    Request(child.Port(), "GET", "/v1/boards/dinogrove-highscores/around?limit=3&token=" + token, {}, token);
    // Decoded, this path holds a newline and spaces that could pass for a second log line. The log
    // must write them as \x0A and \x20, keeping the request on one line.
    Request(child.Port(), "GET", "/no%0Aforged%20200%20line");
    // The log is examined only after the child has ended, so lines written late are not missed.
    ASSERT_EQ(child.StopWith(SIGTERM, 5000), 0);
    const std::string& log = child.Output();
    EXPECT_NE(log.find("POST /v1/identity 201 "), std::string::npos) << log;
    EXPECT_NE(log.find("POST /v1/boards/dinogrove-highscores/entries 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /v1/boards/dinogrove-highscores/around 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /no\\x0Aforged\\x20200\\x20line 404 "), std::string::npos) << log;
    EXPECT_EQ(log.find(token), std::string::npos) << log;
}

TEST_F(LeaderboardBinaryTest, SigtermLetsARequestInFlightFinishThenExits0) {
    ChildServer child({"--store", Store(), "--quiet"});
    ASSERT_GT(child.Port(), 0);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(child.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The blank line that ends a request head is left out, so the server has a request it has
    // begun to read but cannot answer yet.
    const std::string head = "GET /healthz HTTP/1.1\r\nHost: x\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    // This pause lets the server pick up the connection before the signal; the next one lets it
    // act on the signal while the request is still open. Only then is the head completed.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::kill(child.Pid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::send(fd, "\r\n", 2, MSG_NOSIGNAL);
    std::string answer;
    char buffer[1024];
    // Reads until the server closes the connection or an error ends it, since one recv may return
    // only part of the answer.
    for (ssize_t got = 0; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // rfind with position 0 can match only at the start, so this checks that the answer begins
    // with the status line.
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find(R"({"status":"ok"})"), std::string::npos);
    EXPECT_EQ(child.StopWith(SIGTERM, 5000), 0);
    EXPECT_NE(child.Output().find("stopped"), std::string::npos);
}

TEST_F(LeaderboardBinaryTest, ABackupTakenWhileUploadsGoOnIsAConsistentStore) {
    // A rate of 0 turns the limit off; otherwise the many uploads from one address would soon be
    // refused.
    ChildServer child({"--store", Store(), "--quiet", "--identity-rate", "0", "--address-rate", "0"});
    ASSERT_GT(child.Port(), 0);
    // These twenty uploads are all acknowledged before the backup starts, so the copy must hold
    // every one of them.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(UploadTo(child.Port(), TokenOf(child.Port()), "before" + std::to_string(i), 100 + i).status, 200);
    }
    std::atomic<bool> uploading{true};
    // One more player keeps beating its own best, so the store is being written to while the
    // backup runs.
    std::thread busy([&] {
        const std::string token = TokenOf(child.Port());
        for (int score = 0; uploading.load(); ++score) {
            UploadTo(child.Port(), token, "during", score);
        }
    });
    const std::filesystem::path copy = dir / "copy.sqlite";
    std::string out;
    std::string err;
    const int status = RunLeaderboardTool("backup --store " + Store() + " " + copy.string(), out, err);
    uploading = false;
    // The join has to come before the ASSERT below: a failed ASSERT returns at once, and
    // destroying a std::thread that was not joined ends the whole process.
    busy.join();
    ASSERT_EQ(status, 0) << err;
    // A finished backup must leave no partial file next to the copy.
    EXPECT_FALSE(std::filesystem::exists(copy.string() + ".partial"));
    // The copy is opened directly with the store class, with no server in between, to show that it
    // is a usable store on its own.
    server::SqliteStore restored(copy);
    // The limit of 100 leaves room for the twenty early players and the one still uploading.
    const std::vector<server::BoardEntry> top = restored.Top("dinogrove-highscores", 100);
    int before = 0;
    for (const server::BoardEntry& entry : top) {
        before += entry.name.rfind("before", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(before, 20);
}

TEST_F(LeaderboardBinaryTest, KillNineDuringABurstOfUploadsLosesNoAcknowledgedUpload) {
    constexpr int kPlayers = 16;
    constexpr int kThreads = 8;
    std::vector<std::string> tokens;
    // Atomics cannot be moved, so the vector gets its full size here and never grows.
    std::vector<std::atomic<long long>> acknowledged(kPlayers);
    {
        // The inner scope makes sure this child is gone before the second server opens the same
        // store.
        ChildServer child({"--store", Store(), "--quiet", "--identity-rate", "0", "--address-rate", "0"});
        ASSERT_GT(child.Port(), 0);
        for (int i = 0; i < kPlayers; ++i) {
            tokens.push_back(TokenOf(child.Port()));
            // -1 means that nothing was acknowledged, and it matches the value used below for a
            // player without a row.
            acknowledged[i] = -1;
        }
        std::atomic<bool> bursting{true};
        std::atomic<int> acknowledgedCount{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (long long score = 1; bursting.load(); ++score) {
                    // Each thread has its own players: thread 3 uploads for 3 and 11. With one
                    // writer per slot, an older score cannot overwrite a newer one.
                    for (int player = t; player < kPlayers; player += kThreads) {
                        const HttpAnswer answer = UploadTo(child.Port(), tokens[player], "p", score);
                        const nlohmann::json json = answer.Json();
                        // Requests cut off by the kill also end up here, and only a 200 that
                        // carries a score counts as a promise to keep.
                        if (answer.status == 200 && json.is_object() && json.contains("score")) {
                            acknowledged[player] = json["score"].get<long long>();
                            ++acknowledgedCount;
                        }
                    }
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::kill(child.Pid(), SIGKILL);
        // The threads go on uploading for a moment after the kill, so it lands in the middle of
        // the burst and not after it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bursting = false;
        for (std::thread& thread : threads) {
            thread.join();
        }
        // Without enough acknowledged uploads the comparison at the end would pass while proving
        // nothing.
        ASSERT_GT(acknowledgedCount.load(), 50) << "the burst must have been under way when the server died";
    }
    ChildServer again({"--store", Store(), "--quiet", "--identity-rate", "0", "--address-rate", "0"});
    ASSERT_GT(again.Port(), 0);
    for (int player = 0; player < kPlayers; ++player) {
        const HttpAnswer answer =
            Request(again.Port(), "GET", "/v1/boards/dinogrove-highscores/around?limit=1", {}, tokens[player]);
        ASSERT_EQ(answer.status, 200) << answer.body;
        const nlohmann::json page = answer.Json();
        // With limit=1 the window is just the caller's own row, so the first entry is this
        // player's stored score.
        const long long stored = page["entries"].empty() ? -1 : page["entries"][0]["score"].get<long long>();
        // The stored score may be higher than the acknowledged one, because an upload can be saved
        // while its answer is lost in the kill. It must never be lower.
        EXPECT_GE(stored, acknowledged[player].load()) << "player " << player;
    }
}

} // namespace
} // namespace dino::test
