#pragma once
// Seeded random numbers with the game's draw semantics: an integer draw excludes its upper bound,
// a float draw includes both ends. The same seed gives the same sequence on every machine
// (our own generator and mappings, no standard-library distributions). Frame-thread only.

#include <cstdint>

namespace dino {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }

    /// Restarts the sequence.
    void Seed(std::uint64_t seed);
    /// Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    /// Uniform float in [minInclusive, maxInclusive], both ends reachable.
    float Range(float minInclusive, float maxInclusive);
    /// Uniform float in [0, 1].
    float Value();
    /// Next raw 32 random bits.
    std::uint32_t NextBits();

private:
    std::uint64_t state_ = 0;
    std::uint64_t increment_ = 0;
};

} // namespace dino
