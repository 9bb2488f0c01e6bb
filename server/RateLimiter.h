#pragma once
// Token buckets per key (an address or an identity): each key may spend `burst` requests at once
// and earns `perSecond` back over time. Memory stays bounded: full buckets are forgotten, and when
// more than `maxKeys` are busy at once all are forgotten. Safe to call from any thread.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace dino::server {

struct RateLimit {
    double perSecond = 10.0; ///< Requests earned back per second; 0 or less turns the limit off.
    double burst = 20.0;     ///< Requests a fresh key may make at once.
};

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(RateLimit limit, std::size_t maxKeys = 100000);

    /// Spends one request for `key` at `now`. Returns 0 when allowed, else the whole seconds
    /// (at least 1) until the next request would be, for a Retry-After header.
    int Take(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens = 0.0;
        Clock::time_point updated;
    };
    void Prune(Clock::time_point now);

    RateLimit limit;
    std::size_t maxKeys;
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
    Clock::time_point lastPrune;
};

} // namespace dino::server
