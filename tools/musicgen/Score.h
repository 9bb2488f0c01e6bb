#pragma once
// What a piece of music is made of before it is played: notes on a grid of beats, and the recipe
// of one track (key, tempo, chords, instruments, drum pattern) that the composer turns into them.

#include <cstdint>
#include <string>
#include <vector>

namespace dino::musicgen {

/// One note: when it starts and how long it lasts in beats, its MIDI pitch, its loudness 0..1.
struct Note {
    double start = 0.0;
    double length = 1.0;
    double pitch = 60.0;
    double velocity = 1.0;
};

enum class Lead : std::int32_t { Marimba = 0, Flute = 1, Square = 2 };
enum class Accompaniment : std::int32_t { PianoStabs = 0, WarmPad = 1, Arpeggio = 2 };
enum class Drum : std::int32_t { Kick = 0, Snare = 1, HiHat = 2, Shaker = 3 };

/// A drum's hits over one bar of sixteenth notes: 'x' a full hit, 'o' a soft one, '.' none.
struct DrumLine {
    Drum drum = Drum::Kick;
    std::string pattern;
};

struct TrackRecipe {
    std::string name;
    int tonic = 60;     ///< MIDI note of the key's first degree, in the melody's octave
    double tempo = 120; ///< beats per minute
    int barsPerChord = 1;
    /// Scale degrees (0 = the tonic's chord) of the progression, one per chord.
    std::vector<int> progression;
    /// The sections in playing order; each letter is an 8-bar section with its own melody.
    std::string form;
    Lead lead = Lead::Marimba;
    Accompaniment accompaniment = Accompaniment::PianoStabs;
    std::vector<DrumLine> drums;
    /// Bass hits over one bar in sixteenths: 'r' root, 'f' fifth, 'o' octave, '.' rest.
    std::string bassPattern;
    std::uint64_t seed = 1;
};

/// Every part of a track, notes in beats from the start.
struct Score {
    std::vector<Note> melody;
    std::vector<Note> chords;
    std::vector<Note> bass;
    std::vector<std::vector<Note>> drums; // by Drum
    double beats = 0.0;                   ///< the loop's length
};

constexpr int kBeatsPerBar = 4;
constexpr int kBarsPerSection = 8;

} // namespace dino::musicgen
