#pragma once
// The HTTP service: a listening socket, a fixed pool of worker threads with a bounded queue of
// accepted connections, per-request deadlines, and the leaderboard routes. The HTTP parsing is the
// library's; connection handling is ours, so that slow clients, floods and shutdown are bounded.

#include <functional>
#include <memory>

#include "server/LeaderboardStore.h"
#include "server/RequestLog.h"
#include "server/ServerSettings.h"

namespace dino::server {

class LeaderboardServer {
public:
    /// Binds the listening socket at once. Throws std::runtime_error naming the address when it
    /// cannot. `log` gets one line per request; empty means no request log.
    LeaderboardServer(LeaderboardStore& store, ServerSettings settings, LogSink log);
    /// Stops and drains if still running.
    ~LeaderboardServer();
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    /// The port actually bound (the chosen one when the settings asked for 0).
    int Port() const;
    /// Accepts and serves until Stop; returns once every accepted connection is finished.
    void Run();
    /// Safe from any thread: stops accepting, lets requests in flight finish, closes idle
    /// connections, and makes Run return.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace dino::server
