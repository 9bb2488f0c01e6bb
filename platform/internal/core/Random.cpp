#include "platform/Random.h"

namespace dino {

// PCG32 (XSH RR): small, fast and identical everywhere.
void Random::Seed(std::uint64_t seed) {
    state_ = 0;
    increment_ = (seed << 1u) | 1u;
    NextBits();
    state_ += seed ^ 0x853c49e6748fea9bULL;
    NextBits();
}

std::uint32_t Random::NextBits() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + increment_;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection sampling keeps every value equally likely.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t bits = NextBits();
    while (bits >= limit) {
        bits = NextBits();
    }
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(bits % span));
}

float Random::Value() {
    // 24 random bits over 2^24 steps, so that both 0 and 1 are reachable.
    return static_cast<float>(NextBits() >> 8u) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

} // namespace dino
