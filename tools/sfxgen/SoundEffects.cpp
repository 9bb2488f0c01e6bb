#include "tools/sfxgen/SoundEffects.h"

#include <array>

#include "tools/sfxgen/Pcg32.h"
#include "tools/sfxgen/SynthMath.h"

// Design note. Two families of sound: the rewards (the coin chime, the level-up arpeggio) are
// short bright notes with a bell-like fast decay; the body sounds (the hurt grunt, the death groan)
// are one voice, a buzz shaped by three moving vowel formants, so they read as a creature rather
// than a tone. The swing is filtered noise sweeping upwards into a pitch-dropping thump. Every
// recipe leaves its own tail to fall silent; Finish only guards the very ends.

namespace dino::sfxgen {
namespace {

double Lerp(double from, double to, double amount) {
    return from + (to - from) * amount;
}

// A sine with a little of its octave and twelfth: round but bright enough to cut through music.
double Bell(double phase) {
    return SineTurns(phase) + 0.4 * SineTurns(2.0 * phase) + 0.15 * SineTurns(3.0 * phase);
}

// Adds one note of `frequency` Hz starting at `start` seconds, shaped by `envelope`.
void AddNote(Signal& out, double start, double frequency, const Envelope& envelope, double gain) {
    Phase phase;
    const std::size_t first = SampleCount(start);
    for (std::size_t i = first; i < out.size(); ++i) {
        const double t = TimeOf(i - first);
        if (t >= envelope.length) {
            break;
        }
        out[i] += gain * envelope.At(t) * Bell(phase.Advance(frequency));
    }
}

Signal MakePickUpCoin(double seconds) {
    Signal out = Silence(seconds);
    // B5 then E6, a fourth up: the second note starts before the first has gone, as a chime rings.
    AddNote(out, 0.0, NoteFrequency(83.0),
            {.attack = 0.002, .decay = 0.03, .sustain = 0.3, .length = 0.07, .release = 0.02}, 0.8);
    AddNote(out, 0.05, NoteFrequency(88.0),
            {.attack = 0.002, .decay = 0.035, .sustain = 0.0, .length = 0.1, .release = 0.04}, 1.0);
    return out;
}

Signal MakePowerUp(double seconds) {
    Signal out = Silence(seconds);
    // C major climbing to the octave: C5 E5 G5 C6, the top note left to ring.
    constexpr std::array<double, 3> kSteps = {72.0, 76.0, 79.0};
    for (std::size_t step = 0; step < kSteps.size(); ++step) {
        AddNote(out, 0.1 * static_cast<double>(step), NoteFrequency(kSteps[step]),
                {.attack = 0.004, .decay = 0.07, .sustain = 0.35, .length = 0.16, .release = 0.06}, 0.7);
    }
    AddNote(out, 0.3, NoteFrequency(84.0),
            {.attack = 0.004, .decay = 0.12, .sustain = 0.25, .length = seconds - 0.3 - 0.08, .release = 0.15}, 0.9);
    AddEcho(out, 0.075, 0.3);
    // The echoes would run past the end; a last release lets them die away instead.
    const Envelope tail{.attack = 0.0, .length = seconds, .release = 0.12};
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] *= tail.At(TimeOf(i));
    }
    return out;
}

// The air of the swing: noise through a band-pass that sweeps up as the swing speeds up.
void AddWhoosh(Signal& out, Pcg32& random) {
    const Envelope envelope{.attack = 0.09, .length = 0.15, .release = 0.06};
    Filter filter;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = TimeOf(i);
        if (t >= envelope.length) {
            break;
        }
        filter.Tune(450.0 * Exp2(2.4 * t / envelope.length), 1.8);
        filter.Process(random.Noise());
        out[i] += 2.2 * envelope.At(t) * filter.BandPass();
    }
}

// The blow landing at `start`: a low sine whose pitch drops fast, with a short dull click on top.
void AddThump(Signal& out, double start, Pcg32& random) {
    const Envelope body{.attack = 0.002, .decay = 0.04, .sustain = 0.0, .length = 0.15, .release = 0.06};
    const Envelope click{.attack = 0.001, .decay = 0.01, .sustain = 0.0, .length = 0.04, .release = 0.02};
    Phase phase;
    Filter dull;
    dull.Tune(1400.0, 0.7);
    const std::size_t first = SampleCount(start);
    for (std::size_t i = first; i < out.size(); ++i) {
        const double t = TimeOf(i - first);
        const double frequency = 70.0 + 130.0 * Exp(-t / 0.03);
        dull.Process(random.Noise());
        out[i] += body.At(t) * SineTurns(phase.Advance(frequency)) + 0.5 * click.At(t) * dull.LowPass();
    }
}

Signal MakeHit(double seconds) {
    Signal out = Silence(seconds);
    Pcg32 random(0x5717ULL);
    AddWhoosh(out, random);
    AddThump(out, 0.1, random);
    return out;
}

// A vowel: three formant frequencies (Hz) with their gains.
struct Vowel {
    std::array<double, 3> frequency;
    std::array<double, 3> gain;
};

constexpr std::array<double, 3> kFormantQ = {5.0, 7.0, 9.0};

// One creature voice: a buzz gliding from `startNote` to `endNote` (MIDI numbers), wobbling by a
// vibrato that deepens to `vibratoDepth` semitones, sung through a vowel moving `from` → `to`.
struct Voice {
    double startNote = 50.0;
    double endNote = 42.0;
    double vibratoRate = 6.0;  ///< Hz
    double vibratoDepth = 0.3; ///< semitones, reached at the end
    Vowel from;
    Vowel to;
    double breath = 0.2; ///< noise mixed into the buzz
    Envelope envelope;
    double subOctave = 0.0; ///< a sine an octave below the voice, for weight
};

Signal Sing(const Voice& voice, double seconds, std::uint64_t seed) {
    Signal out = Silence(seconds);
    Pcg32 random(seed);
    Phase phase;
    Phase sub;
    Phase vibrato;
    std::array<Filter, 3> formants;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double s = TimeOf(i) / seconds;
        const double wobble = voice.vibratoDepth * s * SineTurns(vibrato.Advance(voice.vibratoRate));
        const double frequency = NoteFrequency(Lerp(voice.startNote, voice.endNote, s) + wobble);
        const double source = Buzz(phase.Advance(frequency), frequency) + voice.breath * random.Noise();
        double sum = voice.subOctave * SineTurns(sub.Advance(0.5 * frequency));
        for (std::size_t k = 0; k < formants.size(); ++k) {
            formants[k].Tune(Lerp(voice.from.frequency[k], voice.to.frequency[k], s), kFormantQ[k]);
            formants[k].Process(source);
            sum += Lerp(voice.from.gain[k], voice.to.gain[k], s) * formants[k].BandPass();
        }
        out[i] = voice.envelope.At(TimeOf(i)) * sum;
    }
    return out;
}

Signal MakeHurt(double seconds) {
    // A short "uh!" pushed out from low in the chest, sagging a few semitones.
    const Voice voice{.startNote = 50.5,
                      .endNote = 43.0,
                      .vibratoRate = 11.0,
                      .vibratoDepth = 0.5,
                      .from = {{640.0, 1190.0, 2390.0}, {1.0, 0.5, 0.2}},
                      .to = {{560.0, 1000.0, 2300.0}, {1.0, 0.4, 0.12}},
                      .breath = 0.35,
                      .envelope = {.attack = 0.012, .decay = 0.09, .sustain = 0.3, .length = seconds, .release = 0.12},
                      .subOctave = 0.3};
    return Sing(voice, seconds, 0x4a27ULL);
}

Signal MakeDeath(double seconds) {
    // An "aah" sinking to an "ooh" over nearly two octaves, the voice shaking more as it fades.
    const Voice voice{.startNote = 54.0,
                      .endNote = 33.0,
                      .vibratoRate = 5.0,
                      .vibratoDepth = 0.8,
                      .from = {{730.0, 1090.0, 2440.0}, {1.0, 0.55, 0.2}},
                      .to = {{350.0, 700.0, 2300.0}, {1.0, 0.3, 0.05}},
                      .breath = 0.25,
                      .envelope = {.attack = 0.04, .decay = 0.35, .sustain = 0.45, .length = seconds, .release = 0.45},
                      .subOctave = 0.4};
    return Sing(voice, seconds, 0xdea7ULL);
}

constexpr std::array<SoundEffect, 5> kSoundEffects = {{
    {"pickUpCoin", 0.15, MakePickUpCoin},
    {"hit1", 0.25, MakeHit},
    {"hit2", 0.3, MakeHurt},
    {"powerUp1", 0.6, MakePowerUp},
    {"death", 1.0, MakeDeath},
}};

} // namespace

std::span<const SoundEffect> SoundEffects() {
    return kSoundEffects;
}

const SoundEffect* FindSoundEffect(std::string_view name) {
    for (const SoundEffect& effect : kSoundEffects) {
        if (effect.name == name) {
            return &effect;
        }
    }
    return nullptr;
}

std::vector<std::int16_t> Render(const SoundEffect& effect) {
    return Finish(effect.make(effect.seconds));
}

} // namespace dino::sfxgen
