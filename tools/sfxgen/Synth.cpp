/*
 * Turns signals of doubles into 16-bit samples and supplies the pieces that shape them on the way:
 * envelopes, a phase counter, a harmonic buzz, a filter and an echo. Times in seconds become
 * sample counts through one rounding function, so notes, fades and echoes share the same grid.
 * Phase and Filter carry state from sample to sample, so each voice needs its own and must feed it
 * in order. Finish comes last, because it sets the level from the loudest sample.
 */
#include "tools/sfxgen/Synth.h"

#include <algorithm>
#include <cmath>

#include "tools/sfxgen/SynthMath.h"

namespace dino::sfxgen {
namespace {

constexpr double kFadeInSeconds = 0.0015;
constexpr double kFadeOutSeconds = 0.008;
// Pole of the DC blocker: a corner near 3.5 Hz, far below the lowest note of any sound.
constexpr double kDcBlockerPole = 0.9995;
constexpr double kBuzzFadeStart = 6000.0;
constexpr double kBuzzFadeEnd = 9000.0;

// 0 at x = 0 rising to 1 at x = 1 along half a cosine, so the slope is 0 at both ends.
double SmoothStep(double x) {
    if (x <= 0.0) {
        return 0.0;
    }
    if (x >= 1.0) {
        return 1.0;
    }
    return 0.5 - 0.5 * CosineTurns(0.5 * x);
}

// Each output is the input's change plus most of the last output, so a constant input of 1 gives
// 1, 0.9995, 0.9990 and so on towards 0.
void RemoveDc(Signal& signal) {
    double previousInput = 0.0;
    double previousOutput = 0.0;
    for (double& sample : signal) {
        const double output = sample - previousInput + kDcBlockerPole * previousOutput;
        previousInput = sample;
        previousOutput = output;
        sample = output;
    }
}

void FadeEnds(Signal& signal) {
    // Capping at the signal's size keeps both loops in bounds for very short sounds; normally the
    // fades cover 66 and 353 samples.
    const std::size_t fadeIn = std::min(SampleCount(kFadeInSeconds), signal.size());
    const std::size_t fadeOut = std::min(SampleCount(kFadeOutSeconds), signal.size());
    for (std::size_t i = 0; i < fadeIn; ++i) {
        signal[i] *= SmoothStep(static_cast<double>(i) / static_cast<double>(fadeIn));
    }
    for (std::size_t i = 0; i < fadeOut; ++i) {
        signal[signal.size() - 1 - i] *= SmoothStep(static_cast<double>(i) / static_cast<double>(fadeOut));
    }
}

} // namespace

std::size_t SampleCount(double seconds) {
    return seconds > 0.0 ? static_cast<std::size_t>(std::lround(seconds * kSampleRate)) : 0;
}

double TimeOf(std::size_t index) {
    return static_cast<double>(index) / kSampleRate;
}

Signal Silence(double seconds) {
    return Signal(SampleCount(seconds), 0.0);
}

double Envelope::At(double t) const {
    if (t < 0.0 || t >= length) {
        return 0.0;
    }
    const double rise = attack > 0.0 ? SmoothStep(t / attack) : 1.0;
    double level = 1.0;
    if (decay > 0.0 && t > attack) {
        level = sustain + (1.0 - sustain) * Exp(-(t - attack) / decay);
    }
    // With length 0.07 and release 0.02 the fall starts at 0.05; a release longer than the note
    // also lowers its attack.
    const double fall = release > 0.0 ? SmoothStep((length - t) / release) : 1.0;
    return rise * level * fall;
}

double Phase::Advance(double frequency) {
    const double now = turns_;
    turns_ += frequency / kSampleRate;
    turns_ -= std::floor(turns_);
    return now;
}

double Buzz(double phase, double frequency) {
    double sum = 0.0;
    // Needs a frequency above 0, or the loop has no proper end. At 440 Hz it sums 20 harmonics,
    // fading from the 14th (6160 Hz).
    for (int k = 1; k * frequency < kBuzzFadeEnd; ++k) {
        const double fade = 1.0 - SmoothStep((k * frequency - kBuzzFadeStart) / (kBuzzFadeEnd - kBuzzFadeStart));
        sum += fade / k * SineTurns(k * phase);
    }
    return sum;
}

void Filter::Tune(double frequency, double q) {
    // The upper limit keeps the tangent below finite, since its cosine reaches 0 at half the
    // sample rate.
    const double clamped = std::clamp(frequency, 10.0, 0.45 * kSampleRate);
    const double half = clamped / (2.0 * kSampleRate);
    const double g = SineTurns(half) / CosineTurns(half); // tan(π f / rate), the prewarped gain
    damping_ = 1.0 / std::max(q, 0.05);
    a1_ = 1.0 / (1.0 + g * (g + damping_));
    a2_ = g * a1_;
    a3_ = g * a2_;
}

void Filter::Process(double input) {
    const double v3 = input - state2_;
    const double v1 = a1_ * state1_ + a2_ * v3;
    const double v2 = state2_ + a2_ * state1_ + a3_ * v3;
    state1_ = 2.0 * v1 - state1_;
    state2_ = 2.0 * v2 - state2_;
    low_ = v2;
    band_ = v1;
    high_ = input - damping_ * v1 - v2;
}

void AddEcho(Signal& signal, double delay, double feedback) {
    const std::size_t offset = SampleCount(delay);
    if (offset == 0) {
        return;
    }
    // Going forwards reads samples that already hold echoes, so feedback 0.3 gives repeats of 0.3,
    // 0.09, 0.027.
    for (std::size_t i = offset; i < signal.size(); ++i) {
        signal[i] += feedback * signal[i - offset];
    }
}

std::vector<std::int16_t> Finish(Signal signal, double peakDecibels) {
    // DC removal comes before the fades, as its feedback would lift the faded end off 0 again.
    RemoveDc(signal);
    FadeEnds(signal);
    double peak = 0.0;
    for (const double sample : signal) {
        peak = std::max(peak, std::fabs(sample));
    }
    const double scale = peak > 0.0 ? DecibelsToGain(peakDecibels) * 32767.0 / peak : 0.0;
    std::vector<std::int16_t> samples(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const long value = std::lround(signal[i] * scale);
        samples[i] = static_cast<std::int16_t>(std::clamp(value, -32767L, 32767L));
    }
    return samples;
}

} // namespace dino::sfxgen
