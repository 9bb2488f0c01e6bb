#pragma once
// What the service's tests share: a real redis-server on a free loopback port, a service running
// in-process on a free port over either store, and two small HTTP clients (a plain one, and a raw
// one that sends exactly the bytes it is given).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/LeaderboardServer.h"
#include "server/LeaderboardStore.h"
#include "server/ServerSettings.h"

namespace dino::test {

enum class StoreKind : int {
    Sqlite = 0,
    Redis = 1,
};

std::string StoreName(const testing::TestParamInfo<StoreKind>& info);

/// A free TCP port on 127.0.0.1 at the time of asking.
int FreeLoopbackPort();
/// A fresh empty folder under the system's temporary folder, removed by the caller.
std::filesystem::path FreshTempDir(const std::string& label);

/// redis-server as a child process: no persistence, loopback only. Stopped by the destructor.
class RedisProcess {
public:
    /// Starts it and waits until it answers; fails the current test with a clear message when
    /// redis-server is not installed or does not come up.
    RedisProcess();
    ~RedisProcess();
    int Port() const { return port; }
    bool Running() const { return pid > 0; }

private:
    int pid = -1;
    int port = 0;
};

struct HttpAnswer {
    int status = 0; ///< 0 when no answer came.
    std::string body;
    std::string headers; ///< The raw head, lower-cased names kept as sent.
    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
    std::string Header(const std::string& name) const;
};

/// Sends `request` as raw bytes to 127.0.0.1:`port` and reads the answer until the server closes
/// or `timeoutMs` passes. The answer's status is 0 when none came or it was cut short.
HttpAnswer RawRequest(int port, const std::string& request, int timeoutMs = 3000);
/// A well-formed request with Connection: close.
HttpAnswer Request(int port, const std::string& method, const std::string& target, const std::string& body = {},
                   const std::string& token = {});

/// The service over one store, serving on a free port for the fixture's lifetime.
class RunningServer {
public:
    RunningServer(server::LeaderboardStore& store, server::ServerSettings settings);
    ~RunningServer();
    int Port() const { return port; }

    /// A new identity's token (asserts the 201).
    std::string NewIdentity() const;
    /// Uploads and returns the answer.
    HttpAnswer Upload(const std::string& board, const std::string& token, const std::string& name,
                      long long score) const;

private:
    std::unique_ptr<server::LeaderboardServer> service;
    std::thread runner;
    int port = 0;
};

/// Settings for tests: a free port, no rate limits unless a test sets them.
server::ServerSettings TestSettings();

/// A store of the asked kind for one test: SQLite in a fresh folder, or Redis on a per-process
/// redis-server (started once, shared by the tests of one process, each test on its own boards).
class TestStore {
public:
    explicit TestStore(StoreKind kind);
    ~TestStore();
    server::LeaderboardStore& Get() { return *store; }

private:
    std::filesystem::path folder;
    std::unique_ptr<server::LeaderboardStore> store;
};

/// A board key unique to the running test.
std::string TestBoard();

} // namespace dino::test
