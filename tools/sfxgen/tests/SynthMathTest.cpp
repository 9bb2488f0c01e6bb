#include "tools/sfxgen/SynthMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dino::sfxgen {
namespace {

// The sounds use these in place of the C library's functions, so they must agree with them to
// well below what a 16-bit sample can show (1/32768 ≈ 3e-5).
TEST(SynthMath, SineMatchesTheLibrarySineOverManyTurns) {
    for (int i = -4000; i <= 4000; ++i) {
        const double turns = i * 0.00173;
        ASSERT_NEAR(SineTurns(turns), std::sin(2.0 * kPi * turns), 1e-12) << "at " << turns << " turns";
        ASSERT_NEAR(CosineTurns(turns), std::cos(2.0 * kPi * turns), 1e-12) << "at " << turns << " turns";
    }
}

TEST(SynthMath, ExponentialsMatchTheLibrary) {
    for (int i = -2000; i <= 2000; ++i) {
        const double x = i * 0.0137;
        ASSERT_NEAR(Exp2(x) / std::exp2(x), 1.0, 1e-13) << "2^" << x;
        ASSERT_NEAR(Exp(x) / std::exp(x), 1.0, 1e-13) << "e^" << x;
    }
    EXPECT_NEAR(DecibelsToGain(-6.0), 0.501187, 1e-6);
}

TEST(SynthMath, NotesAreEqualTempered) {
    EXPECT_NEAR(NoteFrequency(69.0), 440.0, 1e-9);
    EXPECT_NEAR(NoteFrequency(81.0), 880.0, 1e-9);
    EXPECT_NEAR(NoteFrequency(60.0), 261.625565, 1e-6);
}

} // namespace
} // namespace dino::sfxgen
