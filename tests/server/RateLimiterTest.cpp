/*
 * Checks a per-key request budget that refills over time. The limiter takes a rate per second and
 * a burst; Take spends one request and returns 0, or returns the whole seconds to wait. Most tests
 * pass their own times, so nothing has to sleep.
 */
#include "server/RateLimiter.h"

#include <gtest/gtest.h>

namespace dino::server {
namespace {

using namespace std::chrono_literals;

TEST(RateLimiterTest, AKeySpendsItsBurstThenEarnsRequestsBackAtItsRate) {
    RateLimiter limiter({2.0, 3.0});
    const auto start = RateLimiter::Clock::time_point{} + 1h;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(limiter.Take("a", start), 0);
    }
    EXPECT_EQ(limiter.Take("a", start), 1);
    EXPECT_EQ(limiter.Take("b", start), 0) << "keys have their own buckets";
    // 600 ms at 2 per second earns 1.2 requests. One is spent, and the 0.2 left is too little for
    // the next call.
    EXPECT_EQ(limiter.Take("a", start + 600ms), 0) << "half a second earns one request at 2/s";
    EXPECT_EQ(limiter.Take("a", start + 600ms), 1);
}

TEST(RateLimiterTest, RetryAfterCoversTheWholeWaitInSeconds) {
    RateLimiter limiter({0.1, 1.0});
    const auto start = RateLimiter::Clock::time_point{} + 1h;
    EXPECT_EQ(limiter.Take("a", start), 0);
    EXPECT_EQ(limiter.Take("a", start), 10);
    // After 9.5 seconds 0.95 of a request is back. The rest takes half a second, rounded up to 1.
    EXPECT_EQ(limiter.Take("a", start + 9500ms), 1);
}

TEST(RateLimiterTest, ARateOfZeroTurnsTheLimitOff) {
    RateLimiter limiter({0.0, 1.0});
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(limiter.Take("a"), 0);
    }
}

TEST(RateLimiterTest, ManyKeysStayBoundedAndAForgottenKeyStartsFull) {
    RateLimiter limiter({1.0, 1.0}, 10);
    const auto start = RateLimiter::Clock::time_point{} + 1h;
    EXPECT_EQ(limiter.Take("first", start), 0);
    for (int i = 0; i < 50; ++i) {
        limiter.Take("key" + std::to_string(i), start);
    }
    // "first" was dropped along the way rather than the map growing to 51 keys.
    EXPECT_EQ(limiter.Take("first", start), 0);
}

} // namespace
} // namespace dino::server
