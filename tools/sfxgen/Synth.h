#pragma once
// The building blocks the sound recipes are made of: envelopes, oscillators, filters and the last
// step that turns a signal into 16-bit samples. Everything runs at one sample rate, in doubles,
// with the arithmetic of SynthMath.h, so a recipe renders the same samples on every machine.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dino::sfxgen {

constexpr int kSampleRate = 44100;

/// A sound being made: one value per sample, roughly within -1..1 (Finish scales it).
using Signal = std::vector<double>;

/// Samples in `seconds`, rounded to the nearest sample.
std::size_t SampleCount(double seconds);
/// The time of sample `index`, seconds.
double TimeOf(std::size_t index);
/// `seconds` of silence.
Signal Silence(double seconds);

/// The loudness shape of a note: a smooth rise over `attack`, then an exponential fall towards
/// `sustain` with time constant `decay` (0: no fall), then a smooth fall to silence over the last
/// `release` seconds of `length`. Zero before 0 and from `length` on.
struct Envelope {
    double attack = 0.005; ///< seconds
    double decay = 0.0;    ///< seconds for the level above `sustain` to fall to 1/e
    double sustain = 1.0;  ///< level the decay falls towards, 0..1
    double length = 0.1;   ///< seconds from the start to silence
    double release = 0.02; ///< seconds

    /// The level at `t` seconds after the note starts, 0..1.
    double At(double t) const;
};

/// A phase that runs at a frequency which may change every sample.
class Phase {
public:
    explicit Phase(double startTurns = 0.0) : turns_(startTurns) {}
    /// The phase now, in turns (0..1), then moves on by one sample at `frequency` Hz.
    double Advance(double frequency);

private:
    double turns_ = 0.0;
};

/// A band-limited buzz (all harmonics of `frequency` at level 1/k, a sawtooth's spectrum) at
/// `phase` turns. Harmonics fade out between 6 and 9 kHz so nothing folds back as the pitch moves.
double Buzz(double phase, double frequency);

/// A state-variable filter (the trapezoidal form: stable however fast its settings change).
class Filter {
public:
    /// Sets the centre or corner frequency (Hz, clamped below Nyquist) and the resonance (Q > 0).
    void Tune(double frequency, double q);
    /// Filters one sample; the results are read with the queries below.
    void Process(double input);

    double LowPass() const { return low_; }
    /// Band-pass with a peak gain of 1 at the centre frequency.
    double BandPass() const { return band_ * damping_; }
    double HighPass() const { return high_; }

private:
    double a1_ = 1.0, a2_ = 0.0, a3_ = 0.0, damping_ = 1.0;
    double state1_ = 0.0, state2_ = 0.0;
    double low_ = 0.0, band_ = 0.0, high_ = 0.0;
};

/// Adds the signal to itself `delay` seconds later, each repeat `feedback` times the one before.
void AddEcho(Signal& signal, double delay, double feedback);

/// Turns a signal into the samples that are written: any DC offset removed, faded in over the
/// first 1.5 ms and out over the last 8 ms so the first and last samples are 0, and scaled so
/// the loudest sample sits at `peakDecibels` below full scale. A silent signal stays silent.
std::vector<std::int16_t> Finish(Signal signal, double peakDecibels = -3.0);

} // namespace dino::sfxgen
