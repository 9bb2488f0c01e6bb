/*
 * Tests the synthesis building blocks by their measurable behaviour: filter gain at chosen
 * frequencies, envelope levels at chosen times, and the 16-bit samples that come out of finishing.
 * Expected values are worked out from the formulas, not recorded from earlier output.
 */
#include "tools/sfxgen/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/sfxgen/SynthMath.h"

namespace dino::sfxgen {
namespace {

// The steady amplitude of a filter's output for a unit sine of `frequency`, after it has settled.
template <typename Output>
double SteadyGain(double centre, double q, double frequency, Output output) {
    Filter filter;
    filter.Tune(centre, q);
    Phase phase;
    double peak = 0.0;
    for (std::size_t i = 0; i < SampleCount(0.2); ++i) {
        filter.Process(SineTurns(phase.Advance(frequency)));
        // The first 0.1 s is left out because the filter is still ringing from its start. What
        // remains holds ten cycles even at 100 Hz, enough to meet the crest.
        if (TimeOf(i) > 0.1) {
            peak = std::max(peak, std::fabs(output(filter)));
        }
    }
    return peak;
}

// One measurement: `bandPass` picks which of the filter's outputs is read, and the gain must lie
// within [lowest, highest].
struct FilterCase {
    const char* what;
    double centre, q, frequency;
    bool bandPass;
    double lowest, highest;
};

TEST(Filter, PassesItsBandAndCutsFarFromIt) {
    // The bounds sit just above textbook second-order responses. Two octaves off centre with q = 5
    // gives 1/sqrt(1 + (5 · 3.75)²) ≈ 0.053, the same on either side; three octaves above the
    // corner gives about 1/64 ≈ 0.016.
    const FilterCase cases[] = {
        {"band-pass at its centre", 1000.0, 5.0, 1000.0, true, 0.98, 1.02},
        {"band-pass two octaves up", 1000.0, 5.0, 4000.0, true, 0.0, 0.07},
        {"band-pass two octaves down", 1000.0, 5.0, 250.0, true, 0.0, 0.07},
        {"low-pass well below its corner", 1000.0, 0.7071, 100.0, false, 0.98, 1.02},
        {"low-pass three octaves above its corner", 1000.0, 0.7071, 8000.0, false, 0.0, 0.02},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        const double gain = SteadyGain(c.centre, c.q, c.frequency, [&](const Filter& filter) {
            return c.bandPass ? filter.BandPass() : filter.LowPass();
        });
        EXPECT_GE(gain, c.lowest);
        EXPECT_LE(gain, c.highest);
    }
}

TEST(Envelope, RisesDecaysTowardsSustainAndReleasesToSilence) {
    const Envelope envelope{.attack = 0.01, .decay = 0.05, .sustain = 0.25, .length = 0.5, .release = 0.1};
    EXPECT_EQ(envelope.At(0.0), 0.0);
    EXPECT_NEAR(envelope.At(0.01), 1.0, 1e-9);
    // One decay constant after the attack ends, so about 0.526.
    EXPECT_NEAR(envelope.At(0.06), 0.25 + 0.75 * std::exp(-1.0), 1e-9);
    // Just before the release starts at 0.5 - 0.1 = 0.4 s. After 7.6 decay constants only about
    // 0.0004 is left above the sustain level.
    EXPECT_NEAR(envelope.At(0.39), 0.25, 0.001);
    EXPECT_EQ(envelope.At(0.5), 0.0);
    EXPECT_EQ(envelope.At(-0.001), 0.0);
    double previous = envelope.At(0.4);
    for (double t = 0.401; t < 0.5; t += 0.001) {
        ASSERT_LE(envelope.At(t), previous) << "at " << t << " s";
        previous = envelope.At(t);
    }
}

TEST(Finish, CentresFadesAndScalesToTheAskedPeak) {
    Signal signal = Silence(0.5);
    Phase phase;
    for (double& sample : signal) {
        sample = 0.5 + 0.2 * SineTurns(phase.Advance(440.0)); // a DC offset that must go
    }
    const std::vector<std::int16_t> samples = Finish(signal, -6.0);
    ASSERT_EQ(samples.size(), signal.size());
    EXPECT_EQ(samples.front(), 0);
    EXPECT_EQ(samples.back(), 0);
    int peak = 0;
    long long tailSum = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        peak = std::max(peak, std::abs(int{samples[i]}));
        if (i >= samples.size() - samples.size() / 5) {
            tailSum += samples[i];
        }
    }
    // Exactly 16422, so the scaling has to account for whatever the centring and the fades did to
    // the peak.
    EXPECT_EQ(peak, static_cast<int>(std::lround(32767.0 * 0.5011872336)));
    // The DC blocker forgets the offset within a fraction of a second: the last fifth is centred.
    EXPECT_LT(std::abs(static_cast<double>(tailSum) / static_cast<double>(samples.size() / 5)), peak * 0.01);
}

TEST(Finish, LeavesSilenceSilent) {
    // Silence has no peak to scale up to the asked level, so it must come through as zeros.
    const std::vector<std::int16_t> samples = Finish(Silence(0.05));
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }));
}

} // namespace
} // namespace dino::sfxgen
