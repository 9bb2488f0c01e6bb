/*
 * Checks the range of ranks, both ends included, that is shown around one player.
 */
#include "server/LeaderboardStore.h"

#include <gtest/gtest.h>

namespace dino::server {
namespace {

// For rank 50 and limit 10, four ranks go above and five below: 46 to 55. Near an end the window
// slides instead of shrinking, so rank 7 of 7 with limit 3 gives 5 to 7.
TEST(AroundWindowTest, TheWindowHoldsTheRankAndStaysFullAtEitherEnd) {
    struct Case {
        std::int64_t rank;
        std::int64_t total;
        int limit;
        std::int64_t first;
        std::int64_t last;
    };
    const Case cases[] = {
        {50, 100, 10, 46, 55}, {1, 100, 10, 1, 10}, {100, 100, 10, 91, 100}, {3, 7, 4, 2, 5},
        {2, 3, 10, 1, 3},      {5, 100, 1, 5, 5},   {4, 7, 3, 3, 5},         {7, 7, 3, 5, 7},
    };
    for (const Case& c : cases) {
        const RankWindow window = AroundWindow(c.rank, c.total, c.limit);
        EXPECT_EQ(window.first, c.first) << c.rank << "/" << c.total << " limit " << c.limit;
        EXPECT_EQ(window.last, c.last) << c.rank << "/" << c.total << " limit " << c.limit;
    }
}

// An empty window has its last rank below its first.
TEST(AroundWindowTest, ARankOffTheBoardGivesAnEmptyWindow) {
    EXPECT_LT(AroundWindow(0, 10, 5).last, AroundWindow(0, 10, 5).first);
    EXPECT_LT(AroundWindow(11, 10, 5).last, AroundWindow(11, 10, 5).first);
}

} // namespace
} // namespace dino::server
