#pragma once
// Device tokens: 32 random bytes handed out once as base64url text; the service keeps only their
// SHA-256, so a copy of the store cannot be used to speak for a player.

#include <optional>
#include <string>
#include <string_view>

#include "server/LeaderboardStore.h"

namespace dino::server {

/// A fresh token: 43 characters of unpadded base64url over 32 bytes from the system's CSPRNG.
/// Throws std::runtime_error when the system has no randomness to give.
std::string NewToken();
/// SHA-256 of the token's text as lower-case hex.
TokenHash HashToken(std::string_view token);
/// The token of an "Authorization: Bearer <token>" header value, when it has a token's exact shape.
std::optional<std::string> BearerToken(std::string_view header);

} // namespace dino::server
