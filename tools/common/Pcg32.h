#pragma once
// A small permuted congruential generator (32-bit output, 64-bit state) with our own mappings to
// floats, shared by the generators. The standard library's distributions may produce different
// numbers on different standard libraries; generated data must come out byte for byte the same
// everywhere, so the generators seed it from their recipes, never from the clock.

#include <cstdint>

namespace dino::tools {

class Pcg32 {
public:
    /// Seeds the generator; different `stream` values give independent sequences for one seed.
    explicit Pcg32(std::uint64_t seed, std::uint64_t stream = 0) : increment((stream << 1u) | 1u) {
        Next();
        state += seed;
        Next();
    }

    /// The next 32 random bits.
    std::uint32_t Next() {
        const std::uint64_t old = state;
        state = old * 6364136223846793005ULL + increment;
        const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rotation = static_cast<std::uint32_t>(old >> 59u);
        return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
    }

    /// A uniform value in [0, 1) with 24 bits of resolution, exact in both float and double.
    double Unit() { return static_cast<double>(Next() >> 8u) * (1.0 / 16777216.0); }

    /// A uniform value in [low, high).
    double Range(double low, double high) { return low + (high - low) * Unit(); }

    /// White noise: a uniform value in [-1, 1) with 24 bits of resolution.
    double Noise() { return static_cast<double>(Next() >> 8u) * (2.0 / 16777216.0) - 1.0; }

private:
    std::uint64_t state = 0;
    std::uint64_t increment;
};

} // namespace dino::tools
