#pragma once
// The human-readable board at "/": one small self-contained page (no scripts, no outside links)
// that reads well on a phone. Every text from players is escaped.

#include <string>
#include <string_view>
#include <vector>

#include "server/LeaderboardStore.h"

namespace dino::server {

/// `text` with &, <, >, " and ' replaced by character references.
std::string EscapeHtml(std::string_view text);
/// The page for `board` listing `entries` in order.
std::string RenderBoardPage(std::string_view board, const std::vector<BoardEntry>& entries);

} // namespace dino::server
