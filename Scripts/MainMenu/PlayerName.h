#pragma once
// The player's leaderboard name: the one a fresh installation gets, and the cleaning a name gets
// before it is stored, so that neither a typed line break nor a tampered store puts control
// characters or an endless text on the board.

#include <cstdint>
#include <string>
#include <string_view>

namespace dino {

class Random;

/// "player" and eight digits, drawn uniformly from 10000000 to 99999998.
std::string GeneratePlayerName(Random& random);
/// `name` without control characters (line feeds, carriage returns, tabs, DEL and the rest of
/// them), cut to `characterLimit` code points (0: no limit). Invalid UTF-8 bytes are dropped.
std::string CleanPlayerName(std::string_view name, std::int32_t characterLimit);

} // namespace dino
