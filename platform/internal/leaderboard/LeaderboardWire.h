#pragma once
// The leaderboard's wire format on the client side: request bodies out, responses in. A response
// is checked whole before anything of it is used: size, nesting depth (before the parser sees it),
// JSON shape, types and ranges, names that are valid UTF-8. Pure functions, any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Http.h"
#include "platform/leaderboard/LeaderboardClient.h"

namespace dino::leaderboardwire {

/// Deepest nesting of arrays and objects a response may have; the answers need three.
inline constexpr int kMaxDepth = 8;
/// Most entries a list may hold (the server gives at most 100).
inline constexpr std::size_t kMaxEntries = 1000;

/// Whether the arrays and objects of `json` nest at most `maxDepth` deep (brackets inside
/// strings do not count). Cheap and iterative, so hostile depth never reaches a recursive parser.
bool DepthWithin(std::string_view json, int maxDepth);

/// {"entries": [{"rank", "name", "score"}, ...]}: the entries in the order given, or nothing
/// with the reason in `error`.
std::optional<std::vector<LeaderboardEntry>> ParseEntries(std::string_view body, std::string& error);
/// {"token": "<43 base64url characters>"}.
std::optional<std::string> ParseToken(std::string_view body, std::string& error);
/// {"rank", "score", "name"}: whether the upload's answer has its shape.
bool ParseStored(std::string_view body, std::string& error);

/// {"name": ..., "score": ...}; `name` must be valid UTF-8.
std::string UploadBody(std::string_view name, std::int32_t score);

/// What an exchange means for the request that made it.
enum class Outcome : std::int32_t {
    Answered = 0,        ///< the expected status arrived
    Unreachable = 1,     ///< no answer, or a server that cannot take it now: worth sending again
    Refused = 2,         ///< the server refused this request for good
    IdentityUnknown = 3, ///< the server does not know the player's identity
};
Outcome Classify(const HttpResponse& response, int expectedStatus);
/// A short description for the log: the transport error, or the status and the server's error
/// code. Never includes request headers.
std::string Describe(const HttpResponse& response);

} // namespace dino::leaderboardwire
