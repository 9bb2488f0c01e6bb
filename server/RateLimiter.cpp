#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace dino::server {

RateLimiter::RateLimiter(RateLimit limit, std::size_t maxKeys) : limit(limit), maxKeys(maxKeys) {}

int RateLimiter::Take(const std::string& key, Clock::time_point now) {
    if (limit.perSecond <= 0.0) {
        return 0;
    }
    const std::lock_guard lock(mutex);
    if (buckets.size() >= maxKeys || now - lastPrune > std::chrono::seconds(10)) {
        Prune(now);
    }
    auto [found, fresh] = buckets.try_emplace(key, Bucket{limit.burst, now});
    Bucket& bucket = found->second;
    const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
    bucket.tokens = std::min(limit.burst, bucket.tokens + std::max(0.0, elapsed) * limit.perSecond);
    bucket.updated = now;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return 0;
    }
    return std::max(1, static_cast<int>(std::ceil((1.0 - bucket.tokens) / limit.perSecond)));
}

void RateLimiter::Prune(Clock::time_point now) {
    lastPrune = now;
    const double refill = limit.burst / limit.perSecond;
    std::erase_if(buckets, [&](const auto& item) {
        return std::chrono::duration<double>(now - item.second.updated).count() >= refill;
    });
    // Still full of keys that are all busy: drop them all rather than grow without bound; a
    // dropped key starts again with a full bucket, which errs on the side of letting players in.
    if (buckets.size() >= maxKeys) {
        buckets.clear();
    }
}

} // namespace dino::server
