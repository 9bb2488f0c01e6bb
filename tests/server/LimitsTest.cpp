// The service's limits over a real socket: rate limits with Retry-After, the head deadline against
// a client that trickles bytes, and the waiting-connection bound.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "ServerTestSupport.h"

namespace dino::test {
namespace {

using Clock = std::chrono::steady_clock;

// Only the store is shared here. Each test builds its own server because the limits under test are
// part of the settings, and that local server is destroyed before the store member.
class LimitsTest : public testing::TestWithParam<StoreKind> {
protected:
    LimitsTest() : store(GetParam()) {}
    TestStore store;
    std::string board = TestBoard();
};

TEST_P(LimitsTest, AnIdentityPastItsBurstGets429WithRetryAfter) {
    server::ServerSettings settings = TestSettings();
    // The pair is requests per second, then burst. At 0.01 per second a spent request takes 100
    // seconds to come back, so nothing is refilled while the test runs.
    settings.perIdentity = {0.01, 3.0};
    RunningServer running(store.Get(), settings);
    const std::string token = running.NewIdentity();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(running.Upload(board, token, "Rex", i).status, 200);
    }
    // A score of 1000 would lead the board if it were stored, which is what the last check relies
    // on: Rex's best stays at 2, so Other leads with 5.
    const HttpAnswer refused = running.Upload(board, token, "Rex", 1000);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.Json()["error"], "rate_limited");
    EXPECT_GE(std::stoi(refused.Header("Retry-After")), 1);
    // Another identity is not held back, and the refused upload left nothing.
    EXPECT_EQ(running.Upload(board, running.NewIdentity(), "Other", 5).status, 200);
    const HttpAnswer top = Request(running.Port(), "GET", "/v1/boards/" + board + "/top");
    EXPECT_EQ(top.Json()["entries"][0]["score"], 5);
}

TEST_P(LimitsTest, AnAddressPastItsBurstGets429ButHealthStillAnswers) {
    server::ServerSettings settings = TestSettings();
    // The four reads use up the burst, and the fifth request is refused although it goes to
    // another route: the count belongs to the address, not to the path.
    settings.perAddress = {0.01, 4.0};
    RunningServer running(store.Get(), settings);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Request(running.Port(), "GET", "/v1/boards/" + board + "/top").status, 200);
    }
    const HttpAnswer refused = Request(running.Port(), "POST", "/v1/identity");
    EXPECT_EQ(refused.status, 429);
    EXPECT_FALSE(refused.Header("Retry-After").empty());
    // The health check must answer even from an address over its limit, or monitoring would take a
    // busy server for a dead one.
    EXPECT_EQ(Request(running.Port(), "GET", "/healthz").status, 200);
}

// The caller owns the returned descriptor and has to close it. Nothing is sent, so to the server
// this is a client that has connected and stays silent.
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

// Whether the server has closed `fd` (reads end of file or a reset) without waiting.
bool ClosedByServer(int fd) {
    // A timeout of 0 makes poll return at once. It reports hangups and errors too, although only
    // POLLIN is asked for.
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0) {
        return false;
    }
    char buffer[512];
    // The server may send an error answer before it closes, so pending bytes are read and dropped
    // until the end of the stream shows.
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // 0 is an orderly close, and an error other than EAGAIN is a broken connection, such as a
        // reset. EAGAIN only means that the connection is open with nothing more to read.
        if (got == 0 || (got < 0 && errno != EAGAIN)) {
            return true;
        }
        if (got < 0) {
            return false;
        }
    }
}

TEST_P(LimitsTest, AClientTricklingItsHeadIsCutOffAtTheDeadline) {
    server::ServerSettings settings = TestSettings();
    // The deadline covers the head as a whole. A limit on the gap between bytes would never fire
    // here, since one arrives about every 20 ms.
    settings.headDeadline = std::chrono::milliseconds(400);
    RunningServer running(store.Get(), settings);
    const int fd = Connect(running.Port());
    const std::string head =
        "GET /v1/boards/" + board + "/top HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(100, 'a') + "\r\n\r\n";
    const auto start = Clock::now();
    bool cutOff = false;
    // One byte every 20 ms would take over 3 s; the deadline must end it long before.
    for (std::size_t i = 0; i < head.size() && !cutOff; ++i) {
        ::send(fd, &head[i], 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cutOff = ClosedByServer(fd);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    EXPECT_TRUE(cutOff);
    // This leaves over a second of slack above the 400 ms deadline, yet is only half of what
    // sending the full head would take.
    EXPECT_LT(seconds, 1.5);
    // The service itself is unharmed.
    EXPECT_EQ(Request(running.Port(), "GET", "/healthz").status, 200);
}

TEST_P(LimitsTest, AClientTricklingItsBodyIsCutOffAtTheDeadline) {
    server::ServerSettings settings = TestSettings();
    settings.bodyDeadline = std::chrono::milliseconds(400);
    RunningServer running(store.Get(), settings);
    const std::string token = running.NewIdentity();
    const int fd = Connect(running.Port());
    // The entry itself is 25 bytes, and the spaces bring the body to 175, about 3.5 seconds at
    // this pace. By 400 ms only some 20 bytes are out, so the server has not even seen a complete
    // entry.
    const std::string body = R"({"name":"Slow","score":7})" + std::string(150, ' ');
    // The head goes out in one piece, which leaves the body deadline as the one being tested.
    const std::string head = "POST /v1/boards/" + board + "/entries HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                             token + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    const auto start = Clock::now();
    bool cutOff = false;
    for (std::size_t i = 0; i < body.size() && !cutOff; ++i) {
        ::send(fd, &body[i], 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cutOff = ClosedByServer(fd);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    EXPECT_TRUE(cutOff);
    EXPECT_LT(seconds, 1.5);
    const HttpAnswer top = Request(running.Port(), "GET", "/v1/boards/" + board + "/top");
    // An upload that was cut off must not be stored, not even in part.
    EXPECT_EQ(top.Json()["entries"], nlohmann::json::array());
}

TEST_P(LimitsTest, ConnectionsPastThePoolAndItsQueueAreTurnedAwayWith503) {
    server::ServerSettings settings = TestSettings();
    settings.workerThreads = 1;
    settings.waitingConnections = 1;
    // A silent connection keeps the only thread until this deadline passes. The two pauses below
    // add up to about 200 ms, so the thread is still held when the third client arrives.
    settings.headDeadline = std::chrono::milliseconds(1500);
    RunningServer running(store.Get(), settings);
    // One connection holds the only thread, one waits; the third finds no room.
    const int busy = Connect(running.Port());
    // Each pause lets the server take in one connection before the next comes; otherwise it would
    // be unclear which one holds the thread and which one waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int waiting = Connect(running.Port());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // This is a complete, valid request to the health route, so a lack of room is the only reason
    // to turn it away.
    const HttpAnswer turned = RawRequest(running.Port(), "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", 1000);
    EXPECT_EQ(turned.status, 503);
    EXPECT_EQ(turned.Json()["error"], "busy");
    ::close(busy);
    ::close(waiting);
}

INSTANTIATE_TEST_SUITE_P(Stores, LimitsTest, testing::Values(StoreKind::Sqlite, StoreKind::Redis), StoreName);

} // namespace
} // namespace dino::test
