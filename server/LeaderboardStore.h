#pragma once
// The storage behind the leaderboard service: identities (only a hash of each token) and boards
// of best scores. Two implementations share this interface and the same ranking rule, so a suite
// written against it holds for both. Every call may come from any server thread at once.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dino::server {

/// SHA-256 of a device token, as 64 lower-case hex digits; the only form a token is stored in.
using TokenHash = std::string;

/// One ranked row of a board. Ranks start at 1.
struct BoardEntry {
    std::int64_t rank = 0;
    std::string name;
    std::int64_t score = 0;
};

/// What an upload left on the board for its identity.
struct UploadOutcome {
    std::int64_t rank = 0;
    std::int64_t score = 0; ///< The identity's best score on the board.
    std::string name;       ///< The name of the latest upload.
};

/// The rows around an identity's own row; `rank` is 0 and `entries` empty when it has no entry.
struct AroundPage {
    std::vector<BoardEntry> entries;
    std::int64_t rank = 0;
};

/// A store that cannot answer (disk full, store server gone); the service answers 503.
struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Ranking rule shared by every store: higher score first; equal scores by the time the best was
/// reached, earlier first; equal times by the identity's creation order, older first.
class LeaderboardStore {
public:
    virtual ~LeaderboardStore() = default;

    /// Records a new identity. False when the hash is already known (a fresh random token never is).
    virtual bool AddIdentity(const TokenHash& hash) = 0;
    /// Whether an identity with this token hash exists.
    virtual bool HasIdentity(const TokenHash& hash) = 0;
    /// Keeps the better of `score` and the stored best for the identity on `board` (creating the
    /// board on its first upload) and always the latest `name`. Returns nothing when the identity
    /// is unknown. Acknowledged only once durable in the store.
    virtual std::optional<UploadOutcome> Upload(const std::string& board, const TokenHash& hash,
                                                const std::string& name, std::int64_t score) = 0;
    /// The best `limit` rows of `board` in rank order; empty for a board nobody uploaded to.
    virtual std::vector<BoardEntry> Top(const std::string& board, int limit) = 0;
    /// About `limit` rows centred on the identity's own row (see AroundWindow).
    virtual AroundPage Around(const std::string& board, const TokenHash& hash, int limit) = 0;
    /// Whether the store answers at all (the health check).
    virtual bool Healthy() = 0;
};

/// The first and last rank (inclusive) of a window of `limit` rows that holds `rank` on a board of
/// `total` rows: centred where it can be, shifted at either end so it stays full when the board is.
struct RankWindow {
    std::int64_t first = 1;
    std::int64_t last = 0;
};
RankWindow AroundWindow(std::int64_t rank, std::int64_t total, int limit);

} // namespace dino::server
