#include "tools/mapgen/Pcg32.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace dino::mapgen {
namespace {

// The published reference output of the 32-bit permuted congruential generator for seed 42,
// stream 54: matching it means the map's random numbers are the same on every machine.
TEST(Pcg32, MatchesThePublishedReferenceSequence) {
    Pcg32 rng(42u, 54u);
    constexpr std::array<std::uint32_t, 6> expected = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u,
                                                       0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (const std::uint32_t value : expected) {
        EXPECT_EQ(rng.Next(), value);
    }
}

TEST(Pcg32, RangesStayInsideTheirBounds) {
    Pcg32 rng(7u);
    for (int i = 0; i < 10000; ++i) {
        const double value = rng.Range(-2.0, 3.0);
        ASSERT_GE(value, -2.0);
        ASSERT_LT(value, 3.0);
    }
}

} // namespace
} // namespace dino::mapgen
