/*
 * Computes which ranks a page around one row covers. An impossible rank or limit leaves the
 * window's defaults, 1 to 0, which callers read as empty.
 */
#include "server/LeaderboardStore.h"

#include <algorithm>

namespace dino::server {

RankWindow AroundWindow(std::int64_t rank, std::int64_t total, int limit) {
    RankWindow window;
    if (rank < 1 || rank > total || limit < 1) {
        return window;
    }
    window.first = std::max<std::int64_t>(1, rank - (limit - 1) / 2);
    window.last = std::min<std::int64_t>(total, window.first + limit - 1);
    // Rank 10 of 10 with limit 5 first gives 8 to 10; moving the start back to 6 fills the window.
    window.first = std::max<std::int64_t>(1, window.last - limit + 1);
    return window;
}

} // namespace dino::server
