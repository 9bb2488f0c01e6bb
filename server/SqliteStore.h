#pragma once
// The embedded store: one SQLite file in WAL mode. Reads run on a pool of read connections in
// parallel; every write goes through one writer thread that commits queued writes together, so an
// upload is acknowledged only after the commit that holds it (synchronous=FULL), and many uploads
// share one disk flush.

#include <filesystem>
#include <memory>

#include "server/LeaderboardStore.h"

namespace dino::server {

class SqliteStore final : public LeaderboardStore {
public:
    /// Opens or creates the store at `file` (its folder is created too). Throws std::runtime_error
    /// with one line naming the file when it cannot be opened or is not a leaderboard store.
    explicit SqliteStore(const std::filesystem::path& file);
    /// Finishes the writes already queued, then closes every connection.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool AddIdentity(const TokenHash& hash) override;
    bool HasIdentity(const TokenHash& hash) override;
    std::optional<UploadOutcome> Upload(const std::string& board, const TokenHash& hash, const std::string& name,
                                        std::int64_t score) override;
    std::vector<BoardEntry> Top(const std::string& board, int limit) override;
    AroundPage Around(const std::string& board, const TokenHash& hash, int limit) override;
    bool Healthy() override;

    /// Writes a consistent copy of the store at `source` into `target` with SQLite's online backup,
    /// while servers keep using it. The copy lands under a temporary name and is renamed into place,
    /// so `target` is never half written. Throws std::runtime_error with one line on failure.
    static void Backup(const std::filesystem::path& source, const std::filesystem::path& target);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace dino::server
