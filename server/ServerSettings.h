#pragma once
// Everything the service can be tuned by, with the defaults a single machine wants.

#include <chrono>
#include <cstddef>
#include <string>

#include "server/RateLimiter.h"

namespace dino::server {

struct ServerSettings {
    std::string host = "127.0.0.1";
    int port = 8787;                                   ///< 0 picks a free port (tests).
    std::string defaultBoard = "dinogrove-highscores"; ///< The board the HTML page shows.
    std::size_t maxBodyBytes = 4096;
    std::size_t maxHeadBytes = 16384;             ///< Request line and headers together.
    std::chrono::milliseconds headDeadline{5000}; ///< From the first wait for a request to its last header.
    std::chrono::milliseconds bodyDeadline{5000}; ///< From the last header to the last body byte.
    std::chrono::milliseconds keepAliveIdle{5000};
    int keepAliveMaxRequests = 100;
    int workerThreads = 16;               ///< Connections served at once.
    std::size_t waitingConnections = 512; ///< Accepted connections queued for a worker; more are turned away.
    RateLimit perAddress{50.0, 100.0};
    RateLimit perIdentity{2.0, 10.0}; ///< Uploads and own-rank queries of one identity.
};

} // namespace dino::server
