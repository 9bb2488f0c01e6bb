#pragma once
// The scale-out store: one Redis server shared by any number of service processes. Each board is
// a sorted set whose members sort in rank order by themselves (so ranks are exact and ties need no
// second look-up), beside hashes for the names and for the identities' token hashes. Every change
// is one server-side script, so a best-only update is atomic however many processes upload.

#include <memory>
#include <string>

#include "server/LeaderboardStore.h"

namespace dino::server {

class RedisStore final : public LeaderboardStore {
public:
    /// Connects to `host`:`port` (and checks the connection with PING). Throws std::runtime_error
    /// naming the address when Redis does not answer.
    RedisStore(std::string host, int port);
    ~RedisStore() override;
    RedisStore(const RedisStore&) = delete;
    RedisStore& operator=(const RedisStore&) = delete;

    bool AddIdentity(const TokenHash& hash) override;
    bool HasIdentity(const TokenHash& hash) override;
    std::optional<UploadOutcome> Upload(const std::string& board, const TokenHash& hash, const std::string& name,
                                        std::int64_t score) override;
    std::vector<BoardEntry> Top(const std::string& board, int limit) override;
    AroundPage Around(const std::string& board, const TokenHash& hash, int limit) override;
    bool Healthy() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace dino::server
