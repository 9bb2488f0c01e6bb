#pragma once
// The service's routes over a store: identity, upload, top, around, health and the HTML page,
// with the per-address and per-identity limits. Every refusal is a 4xx with a JSON error; only a
// store that cannot answer gives 503.

#include <httplib.h>

#include "server/LeaderboardStore.h"
#include "server/RateLimiter.h"
#include "server/ServerSettings.h"

namespace dino::server {

class LeaderboardApi {
public:
    LeaderboardApi(LeaderboardStore& store, const ServerSettings& settings);

    /// Answers one request whose head has been read; the body is read only when the route wants
    /// one. Returns Unhandled to let the server read the body and call Finish.
    httplib::Server::HandlerResponse Start(const httplib::Request& request, httplib::Response& response);
    /// Answers a request that has a route with a body (uploads), once the body is in.
    void Finish(const httplib::Request& request, httplib::Response& response);

private:
    void CreateIdentity(const httplib::Request& request, httplib::Response& response);
    void Upload(const std::string& board, const httplib::Request& request, httplib::Response& response);
    void Top(const std::string& board, const httplib::Request& request, httplib::Response& response);
    void Around(const std::string& board, const httplib::Request& request, httplib::Response& response);
    void Health(httplib::Response& response);
    void Page(httplib::Response& response);

    LeaderboardStore& store;
    const ServerSettings& settings;
    RateLimiter perAddress;
    RateLimiter perIdentity;
};

/// Whether `key` names a board: 1 to 64 of [A-Za-z0-9_-].
bool IsBoardKey(std::string_view key);

} // namespace dino::server
