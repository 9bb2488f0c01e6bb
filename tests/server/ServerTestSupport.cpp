/*
 * Tests reach the service through real loopback sockets: Request formats a call, RawRequest sends
 * it and collects bytes, and Parse turns them into an HttpAnswer whose status stays 0 unless a
 * usable answer arrived. The store behind the service is either SQLite in a folder of its own or
 * Redis on a child process that the first Redis test starts. A TestStore has to be built before
 * the RunningServer that works over it and destroyed after it, since the server gets the store by
 * reference and serves from its own thread.
 */
#include "ServerTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "server/RedisStore.h"
#include "server/SqliteStore.h"

namespace dino::test {
namespace {

using Clock = std::chrono::steady_clock;

int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Searches a lower-cased copy, so any spelling of the header name matches, and includes the
// preceding line break so that only the start of a header line does. The 17 skips
// "\r\ncontent-length:", and strtoull then skips the blank before the digits.
std::optional<std::size_t> ContentLength(const std::string& head) {
    std::string lower = head;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

HttpAnswer Parse(const std::string& raw) {
    HttpAnswer answer;
    const std::size_t headEnd = raw.find("\r\n\r\n");
    // The shortest accepted start is "HTTP/1.1 200", 12 characters, with the status digits at
    // offset 9.
    if (raw.rfind("HTTP/1.", 0) != 0 || raw.size() < 12 || headEnd == std::string::npos) {
        return answer;
    }
    answer.status = std::atoi(raw.c_str() + 9);
    answer.headers = raw.substr(0, headEnd);
    answer.body = raw.substr(headEnd + 4);
    if (const std::optional<std::size_t> length = ContentLength(answer.headers); length) {
        if (answer.body.size() < *length) {
            return HttpAnswer{}; // cut short: no answer as far as a client can tell
        }
        // Bytes past the announced length are dropped: 8 received with a length of 5 leave 5.
        // Without the header the body is everything after the head.
        answer.body.resize(*length);
    }
    return answer;
}

bool AnswerComplete(const std::string& raw) {
    const std::size_t headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return false;
    }
    const std::optional<std::size_t> length = ContentLength(raw.substr(0, headEnd));
    // An answer without Content-Length never counts as complete, so RawRequest then reads until
    // the server closes or time runs out.
    return length && raw.size() >= headEnd + 4 + *length;
}

std::shared_ptr<RedisProcess> SharedRedis() {
    // The static keeps one reference until the process exits, so the child outlives each single
    // TestStore.
    static std::shared_ptr<RedisProcess> redis = std::make_shared<RedisProcess>();
    return redis;
}

} // namespace

std::string StoreName(const testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Redis";
}

// The port field stays 0, which lets bind pick a free port, and getsockname reads the choice back.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::filesystem::path FreshTempDir(const std::string& label) {
    std::random_device random;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("dinogrove-" + label + "-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(dir);
    return dir;
}

RedisProcess::RedisProcess() {
    if (std::system("command -v redis-server >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "redis-server is not installed; scripts/setup installs it (Debian package redis-server)";
        // Leaving pid at -1 makes Running() false and the destructor a no-op.
        return;
    }
    port = FreeLoopbackPort();
    const std::string portText = std::to_string(port);
    pid = ::fork();
    // The death signal ends redis-server even when the test process crashes and no destructor
    // runs. If exec fails, _exit leaves without running the exit handlers copied from the parent.
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::execlp("redis-server", "redis-server", "--port", portText.c_str(), "--bind", "127.0.0.1", "--save", "",
                 "--appendonly", "no", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Being ready means accepting a connection, which is tried every 10 ms.
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
        if (const int fd = ConnectLoopback(port); fd >= 0) {
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "redis-server did not start on port " << port;
}

RedisProcess::~RedisProcess() {
    // The guard matters: kill with a pid of -1 would signal every process this user may signal.
    // The wait afterwards reaps the child.
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// The name must match the server's spelling exactly, including case; a missing header gives an
// empty string.
std::string HttpAnswer::Header(const std::string& name) const {
    const std::string needle = "\r\n" + name + ": ";
    const std::size_t at = headers.find(needle);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + needle.size();
    // The last header has no line break after it, because Parse cuts the head there; the count is
    // then huge and substr stops at the end.
    return headers.substr(start, headers.find("\r\n", start) - start);
}

HttpAnswer RawRequest(int port, const std::string& request, int timeoutMs) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) {
        return {};
    }
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t result = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        // A failed send does not end the request, because the server may have answered before
        // reading everything.
        if (result <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(result);
    }
    std::string raw;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[8192];
    while (Clock::now() < until && !AnswerComplete(raw)) {
        pollfd entry{fd, POLLIN, 0};
        // Short waits of 50 ms let the loop check the deadline even when nothing arrives.
        if (::poll(&entry, 1, 50) <= 0) {
            continue;
        }
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        raw.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return Parse(raw);
}

HttpAnswer Request(int port, const std::string& method, const std::string& target, const std::string& body,
                   const std::string& token) {
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!token.empty()) {
        request += "Authorization: Bearer " + token + "\r\n";
    }
    // A POST without a body still announces a length of 0.
    if (!body.empty() || method == "POST") {
        request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return RawRequest(port, request + "\r\n" + body);
}

// The service member is declared before port, so Port() can be asked here; the thread starts last,
// once both are set.
RunningServer::RunningServer(server::LeaderboardStore& store, server::ServerSettings settings)
    : service(std::make_unique<server::LeaderboardServer>(store, std::move(settings), server::LogSink{})),
      port(service->Port()) {
    runner = std::thread([this] { service->Run(); });
}

RunningServer::~RunningServer() {
    // Stop has to come before join, which waits for Run to return.
    service->Stop();
    runner.join();
}

std::string RunningServer::NewIdentity() const {
    const HttpAnswer answer = Request(port, "POST", "/v1/identity");
    EXPECT_EQ(answer.status, 201) << answer.body;
    const nlohmann::json json = answer.Json();
    // EXPECT_EQ lets the test go on after a failure, so a body that is not the expected JSON
    // yields an empty token here.
    return json.is_object() && json.contains("token") ? json["token"].get<std::string>() : std::string();
}

HttpAnswer RunningServer::Upload(const std::string& board, const std::string& token, const std::string& name,
                                 long long score) const {
    const std::string body = nlohmann::json{{"name", name}, {"score", score}}.dump();
    return Request(port, "POST", "/v1/boards/" + board + "/entries", body, token);
}

server::ServerSettings TestSettings() {
    server::ServerSettings settings;
    settings.port = 0;
    settings.workerThreads = 4;
    settings.perAddress.perSecond = 0.0;
    settings.perIdentity.perSecond = 0.0;
    return settings;
}

TestStore::TestStore(StoreKind kind) {
    if (kind == StoreKind::Sqlite) {
        folder = FreshTempDir("store");
        store = std::make_unique<server::SqliteStore>(folder / "leaderboard.sqlite");
        return;
    }
    const std::shared_ptr<RedisProcess> redis = SharedRedis();
    if (!redis->Running()) {
        throw std::runtime_error("no redis-server to test against");
    }
    store = std::make_unique<server::RedisStore>("127.0.0.1", redis->Port());
}

TestStore::~TestStore() {
    // The store goes first so that its files are no longer in use when the folder is removed. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    store.reset();
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

// Works only while a test runs. A parameterised name such as "Both/Store-Adds/Redis" becomes
// "Both_Store-Adds_Redis", cut to 64 characters.
std::string TestBoard() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string key = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : key) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') {
            c = '_';
        }
    }
    return key.substr(0, 64);
}

} // namespace dino::test
