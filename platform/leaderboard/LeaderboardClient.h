#pragma once
// The online leaderboard service client: lists the entries of the game's board and uploads an
// entry (name, score) for the player's identity, which it obtains from the server once and keeps
// in the preference store. Requests run on one worker thread; every completion runs on the frame
// thread through the scene's completion queue, and never once the behaviour that asked is gone.
// An upload that fails for lack of network is kept in the preference store and sent once when a
// later upload is asked for or the next start reaches the server. Unconnected (no address
// configured) it sends nothing. Frame-thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Http.h"
#include "platform/SceneService.h"

namespace dino {

class Behaviour;
class Scene;

struct LeaderboardEntry {
    std::int32_t rank = 0; ///< 1 for the best entry
    std::string name;      ///< valid UTF-8
    std::int32_t score = 0;
};

struct LeaderboardSettings {
    /// The server's base address, http:// or https://, e.g. "http://127.0.0.1:8787".
    std::string url;
    /// The board's public key: 1 to 64 of A-Z a-z 0-9 _ -.
    std::string board = "dinogrove-highscores";
    /// Seconds to reach the server, and for a whole request.
    float connectTimeoutSeconds = 3.0f;
    float totalTimeoutSeconds = 10.0f;
    /// How many entries a list load asks for (1 to 100).
    std::int32_t entryLimit = 100;
};

/// The stored keys the client keeps in the preference store.
namespace leaderboardkeys {
inline constexpr std::string_view Token = "dinogrove.leaderboard.token";
inline constexpr std::string_view TokenServer = "dinogrove.leaderboard.tokenServer";
inline constexpr std::string_view PendingName = "dinogrove.leaderboard.pendingName";
inline constexpr std::string_view PendingScore = "dinogrove.leaderboard.pendingScore";
} // namespace leaderboardkeys

/// The length of UTF-8 text in UTF-16 code units, or nothing when it is not valid UTF-8.
std::optional<std::size_t> Utf16Length(std::string_view utf8);
/// Whether a player name may be sent: valid UTF-8, not empty, under 128 UTF-16 code units.
bool IsSendableName(std::string_view name);
/// Whether a board key has the shape the server accepts.
bool IsBoardKey(std::string_view key);

class LeaderboardClient : public SceneService {
public:
    using EntriesDone = std::function<void(const std::vector<LeaderboardEntry>& entries)>;
    using UploadDone = std::function<void(bool stored)>;

    /// The scene's client, or null when none is installed.
    static LeaderboardClient* Of(const Scene& scene);

    explicit LeaderboardClient(Scene& scene);
    /// Abandons the request in flight and waits for the worker to end.
    ~LeaderboardClient() override;

    /// Whether Connect succeeded: requests may reach a server.
    bool connected() const;
    /// Whether the player has an identity on this server (uploads are refused until then).
    bool hasIdentity() const;
    /// Whether a failed upload waits in the preference store to be sent again.
    bool hasPendingUpload() const;
    const LeaderboardSettings& settings() const;

    /// Starts talking to the server in `settings` through `transport`: obtains an identity unless
    /// one for this server is stored, then sends a pending upload. Returns false, logged, when the
    /// address or board key is unusable (the client stays unconnected). Call once.
    bool Connect(LeaderboardSettings settings, std::unique_ptr<HttpTransport> transport);

    /// Asks for the board's best entries, in rank order. `done` runs once on the frame thread on
    /// success, unless `requester` is gone by then; on failure nothing runs (one log line).
    void GetEntries(Behaviour& requester, EntriesDone done);
    /// Uploads `name` and `score` for the player's identity. Refused before sending, returning
    /// false and never completing, when the name is not sendable or there is no identity yet.
    /// Otherwise `done` runs once on the frame thread (unless `requester` is gone): true when the
    /// server stored the entry, false when the request failed.
    bool UploadEntry(Behaviour& requester, std::string_view name, std::int32_t score, UploadDone done);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Installs an unconnected client into `scene` (or returns the one already there).
LeaderboardClient& InstallLeaderboardClient(Scene& scene);

} // namespace dino
