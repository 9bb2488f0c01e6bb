#include "tools/musicgen/Voices.h"

#include <algorithm>

#include "tools/sfxgen/SynthMath.h"

namespace dino::musicgen {
namespace {

using sfxgen::CosineTurns;
using sfxgen::Envelope;
using sfxgen::Exp;
using sfxgen::kSampleRate;
using sfxgen::NoteFrequency;
using sfxgen::Phase;
using sfxgen::SineTurns;

/// A sawtooth at `turns` with its steps smoothed (polyBLEP), cheap enough for chords of many
/// voices and free of the worst folding; `frequency` sets how wide the smoothing is.
double Saw(double turns, double frequency) {
    const double dt = frequency / kSampleRate;
    double value = 2.0 * turns - 1.0;
    if (turns < dt) {
        const double x = turns / dt;
        value -= x + x - x * x - 1.0;
    } else if (turns > 1.0 - dt) {
        const double x = (turns - 1.0) / dt;
        value -= x * x + x + x + 1.0;
    }
    return value;
}

double Wrap(double turns) {
    return turns >= 1.0 ? turns - 1.0 : turns;
}

std::size_t StartSample(const Note& note, double secondsPerBeat) {
    return static_cast<std::size_t>(note.start * secondsPerBeat * kSampleRate + 0.5);
}

/// Calls `sample(t)` for each sample of a sound of `seconds` from the note's start, adding the
/// result into the bus (a sound that would run past the bus is cut there).
template <class F>
void AddSound(Signal& bus, std::size_t first, double seconds, F&& sample) {
    const std::size_t count = static_cast<std::size_t>(seconds * kSampleRate);
    const std::size_t end = std::min(bus.size(), first + count);
    for (std::size_t i = first; i < end; ++i) {
        bus[i] += sample(static_cast<double>(i - first) / kSampleRate);
    }
}

// A struck wooden bar: the fundamental with its fourth and tenth partials, which die first.
void Marimba(const Note& note, double secondsPerBeat, Signal& bus) {
    const double f = NoteFrequency(note.pitch);
    const double seconds = std::min(note.length * secondsPerBeat + 0.35, 1.6);
    const Envelope shape{0.002, 0.45, 0.0, seconds, 0.05};
    Phase p1, p4, p10;
    AddSound(bus, StartSample(note, secondsPerBeat), seconds, [&](double t) {
        const double body = SineTurns(p1.Advance(f));
        const double wood = 0.3 * SineTurns(p4.Advance(4.0 * f)) * Exp(-t / 0.06);
        const double click = 0.12 * SineTurns(p10.Advance(9.8 * f)) * Exp(-t / 0.012);
        return 0.5 * note.velocity * shape.At(t) * (body + wood + click);
    });
}

// A soft flute: a breathy onset, then a near-sine tone with a slow vibrato that grows in.
void Flute(const Note& note, double secondsPerBeat, Signal& bus) {
    const double f = NoteFrequency(note.pitch);
    const double seconds = note.length * secondsPerBeat + 0.12;
    const Envelope shape{0.05, 0.3, 0.8, seconds, 0.12};
    Phase p1, p2, p3, vibrato;
    tools::Pcg32 breath(static_cast<std::uint64_t>(note.start * 1000.0) + 7u);
    sfxgen::Filter air;
    air.Tune(2.0 * f, 2.0);
    AddSound(bus, StartSample(note, secondsPerBeat), seconds, [&](double t) {
        const double depth = 0.005 * std::min(1.0, std::max(0.0, (t - 0.15) / 0.3));
        const double bend = 1.0 + depth * SineTurns(vibrato.Advance(5.2));
        const double tone = SineTurns(p1.Advance(f * bend)) + 0.22 * SineTurns(p2.Advance(2.0 * f * bend)) +
                            0.07 * SineTurns(p3.Advance(3.0 * f * bend));
        air.Process(breath.Noise());
        const double chiff = 0.35 * air.BandPass() * (0.3 + Exp(-t / 0.04));
        return 0.45 * note.velocity * shape.At(t) * (tone + chiff);
    });
}

// A game-console square lead, band-limited, softened by a low-pass that closes after the attack.
void Square(const Note& note, double secondsPerBeat, Signal& bus) {
    const double f = NoteFrequency(note.pitch);
    const double seconds = note.length * secondsPerBeat * 0.9 + 0.05;
    const Envelope shape{0.004, 0.12, 0.55, seconds, 0.04};
    Phase phase;
    sfxgen::Filter tone;
    AddSound(bus, StartSample(note, secondsPerBeat), seconds, [&](double t) {
        const double turns = phase.Advance(f);
        const double square = 0.5 * (Saw(turns, f) - Saw(Wrap(turns + 0.5), f));
        tone.Tune(900.0 + 3500.0 * Exp(-t / 0.08), 0.8);
        tone.Process(square);
        return 0.28 * note.velocity * shape.At(t) * tone.LowPass();
    });
}

// An electric piano played in short chords on the beat: two sine partials, a bell-like decay.
void PianoStab(const Note& chordNote, double secondsPerBeat, Signal& bus) {
    const double f = NoteFrequency(chordNote.pitch);
    for (int beat = 0; beat < static_cast<int>(chordNote.length); ++beat) {
        if (beat % 2 == 1) {
            continue;
        }
        Note stab = chordNote;
        stab.start += beat + 0.0;
        const double seconds = 1.4 * secondsPerBeat;
        const Envelope shape{0.003, 0.5, 0.2, seconds, 0.15};
        Phase p1, p2;
        AddSound(bus, StartSample(stab, secondsPerBeat), seconds, [&](double t) {
            const double tine = SineTurns(p2.Advance(2.0 * f)) * Exp(-t / 0.15);
            return 0.22 * chordNote.velocity * shape.At(t) * (SineTurns(p1.Advance(f)) + 0.4 * tine);
        });
    }
}

// A warm pad: two slightly detuned buzzes through a gentle low-pass, swelling in and out.
void WarmPad(const Note& chordNote, double secondsPerBeat, Signal& bus) {
    const double f = NoteFrequency(chordNote.pitch);
    const double seconds = chordNote.length * secondsPerBeat + 0.4;
    const Envelope shape{0.35, 0.0, 1.0, seconds, 0.6};
    Phase a, b(0.37);
    sfxgen::Filter warm;
    warm.Tune(1100.0, 0.7);
    AddSound(bus, StartSample(chordNote, secondsPerBeat), seconds, [&](double t) {
        const double buzz = 0.5 * (Saw(a.Advance(f * 1.003), f) + Saw(b.Advance(f * 0.997), f));
        warm.Process(buzz);
        return 0.1 * chordNote.velocity * shape.At(t) * warm.LowPass();
    });
}

// The chord's notes plucked in turn, one every sixteenth, over a soft sustained bed.
void Arpeggio(const Note& chordNote, int voice, double secondsPerBeat, Signal& bus) {
    const double f = NoteFrequency(chordNote.pitch + 12.0);
    const int steps = static_cast<int>(chordNote.length * 4.0);
    for (int step = voice; step < steps; step += 3) {
        Note pluck = chordNote;
        pluck.start += step * 0.25;
        const double seconds = 0.35;
        const Envelope shape{0.002, 0.09, 0.0, seconds, 0.05};
        Phase phase;
        sfxgen::Filter tone;
        AddSound(bus, StartSample(pluck, secondsPerBeat), seconds, [&](double t) {
            tone.Tune(600.0 + 4000.0 * Exp(-t / 0.05), 0.9);
            tone.Process(0.5 * Saw(phase.Advance(f), f));
            return 0.2 * chordNote.velocity * shape.At(t) * tone.LowPass();
        });
    }
    const double seconds = chordNote.length * secondsPerBeat + 0.2;
    const Envelope bed{0.2, 0.0, 1.0, seconds, 0.3};
    Phase low;
    AddSound(bus, StartSample(chordNote, secondsPerBeat), seconds,
             [&](double t) { return 0.06 * bed.At(t) * SineTurns(low.Advance(f * 0.5)); });
}

} // namespace

void RenderLead(Lead lead, const Note& note, double secondsPerBeat, Signal& bus) {
    switch (lead) {
    case Lead::Marimba:
        Marimba(note, secondsPerBeat, bus);
        break;
    case Lead::Flute:
        Flute(note, secondsPerBeat, bus);
        break;
    case Lead::Square:
        Square(note, secondsPerBeat, bus);
        break;
    }
}

void RenderAccompaniment(Accompaniment kind, const Note& chordNote, double secondsPerBeat, Signal& bus) {
    switch (kind) {
    case Accompaniment::PianoStabs:
        PianoStab(chordNote, secondsPerBeat, bus);
        WarmPad(Note{chordNote.start, chordNote.length, chordNote.pitch, 0.45}, secondsPerBeat, bus);
        break;
    case Accompaniment::WarmPad:
        WarmPad(chordNote, secondsPerBeat, bus);
        break;
    case Accompaniment::Arpeggio: {
        // Which of the chord's three notes this is decides where it falls in the pattern.
        const int voice = static_cast<int>(chordNote.pitch) % 3;
        Arpeggio(chordNote, voice, secondsPerBeat, bus);
        break;
    }
    }
}

// A round bass: a sine with a touch of its second harmonic and a short pluck at the start.
void RenderBass(const Note& note, double secondsPerBeat, Signal& bus) {
    const double f = NoteFrequency(note.pitch);
    const double seconds = note.length * secondsPerBeat + 0.06;
    const Envelope shape{0.006, 0.35, 0.6, seconds, 0.06};
    Phase p1, p2;
    AddSound(bus, StartSample(note, secondsPerBeat), seconds, [&](double t) {
        const double pluck = 0.35 * SineTurns(p2.Advance(2.0 * f)) * Exp(-t / 0.05);
        return 0.55 * note.velocity * shape.At(t) * (SineTurns(p1.Advance(f)) + pluck);
    });
}

void RenderDrum(Drum drum, const Note& hit, double secondsPerBeat, tools::Pcg32& noise, Signal& bus) {
    const std::size_t first = StartSample(hit, secondsPerBeat);
    const double level = hit.velocity;
    switch (drum) {
    case Drum::Kick: {
        Phase phase;
        AddSound(bus, first, 0.32, [&](double t) {
            const double f = 48.0 + 110.0 * Exp(-t / 0.03);
            return 0.9 * level * Exp(-t / 0.11) * SineTurns(phase.Advance(f)) * std::min(1.0, t / 0.001);
        });
        break;
    }
    case Drum::Snare: {
        Phase body;
        sfxgen::Filter snap;
        snap.Tune(2200.0, 0.8);
        AddSound(bus, first, 0.2, [&](double t) {
            snap.Process(noise.Noise());
            const double tone = 0.5 * SineTurns(body.Advance(190.0)) * Exp(-t / 0.03);
            return 0.5 * level * (snap.BandPass() * Exp(-t / 0.06) + tone) * std::min(1.0, t / 0.001);
        });
        break;
    }
    case Drum::HiHat:
    case Drum::Shaker: {
        const bool hat = drum == Drum::HiHat;
        sfxgen::Filter bright;
        bright.Tune(hat ? 8000.0 : 5500.0, 0.7);
        const double decay = hat ? 0.018 : 0.035;
        AddSound(bus, first, hat ? 0.08 : 0.12, [&](double t) {
            bright.Process(noise.Noise());
            const double rise = hat ? std::min(1.0, t / 0.0005) : std::min(1.0, t / 0.012);
            return (hat ? 0.28 : 0.16) * level * rise * Exp(-t / decay) * bright.HighPass();
        });
        break;
    }
    }
}

} // namespace dino::musicgen
