/*
 * Turns a recipe into a score of melody, chords, bass and drums, with times counted in beats.
 * Compose writes one melody section for each distinct letter of the form and repeats it wherever
 * the letter returns, then lays the other parts over the whole length. The pitched parts look up
 * their harmony in ChordAt, which keeps them together. Only the melody draws random numbers, from
 * a generator seeded by recipe and letter, so the same recipe gives the same score.
 */
#include "tools/musicgen/Composer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

#include "tools/common/Pcg32.h"

namespace dino::musicgen {
namespace {

// Semitones above the tonic for scale degrees 0 to 6.
constexpr std::array<int, 7> kMajorSteps = {0, 2, 4, 5, 7, 9, 11};

// Rhythm figures of one bar, in eighth notes; each entry is a note's length.
const std::vector<std::vector<int>> kFigures = {
    {2, 1, 1, 2, 2}, {1, 1, 2, 1, 1, 2}, {3, 1, 2, 2}, {2, 2, 1, 1, 2}, {1, 1, 1, 1, 2, 2}, {2, 1, 1, 1, 1, 2},
};
// The last bar of a phrase: a held note after a short pickup.
const std::vector<int> kCadenceFigure = {2, 6};

// Rounds down where plain division rounds toward zero, for positive `b`: -1 over 7 gives -1, not
// 0. ScalePitch needs this for degrees below the tonic.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

/// The chord's degree that sounds at `bar`.
int ChordAt(const TrackRecipe& recipe, int bar) {
    // The progression starts over when it runs out: with four chords of two bars each, bar 9 is
    // back on the first. Both barsPerChord and the progression's length must be above zero.
    const int index = (bar / recipe.barsPerChord) % static_cast<int>(recipe.progression.size());
    return recipe.progression[static_cast<std::size_t>(index)];
}

bool IsChordTone(int degree, int chordRoot) {
    // The second modulo folds negative remainders into 0..6, so degree -3 over root 0 becomes 4, a
    // chord tone an octave down.
    const int offset = ((degree - chordRoot) % 7 + 7) % 7;
    return offset == 0 || offset == 2 || offset == 4;
}

/// The chord tone nearest `degree` (ties go up), keeping the melody within its range.
int NearestChordTone(int degree, int chordRoot) {
    // Chord tones lie two or three degrees apart, so one is found at distance 0 or 1: over root 0,
    // degree 3 moves up to 4 and degree 5 down to 4.
    for (int distance = 0; distance < 4; ++distance) {
        if (IsChordTone(degree + distance, chordRoot)) {
            return degree + distance;
        }
        if (IsChordTone(degree - distance, chordRoot)) {
            return degree - distance;
        }
    }
    return degree;
}

// Carried from bar to bar, so each bar goes on from where the line last stood.
struct MelodyState {
    int degree = 2; // starts on the third
};

/// A melody note with the scale degree it was written as, so a motif can move with the chords.
struct MelodyNote {
    Note note;
    int degree = 0;
};

/// One bar of melody with its figure; the first note of each beat pair lands on a chord tone.
void ComposeBar(const TrackRecipe& recipe, int bar, const std::vector<int>& figure, tools::Pcg32& random,
                MelodyState& state, std::vector<MelodyNote>& out, double startBeat) {
    const int chord = ChordAt(recipe, bar);
    int eighth = 0;
    for (const int length : figure) {
        const bool strong = eighth % 4 == 0;
        if (strong) {
            state.degree = NearestChordTone(state.degree + static_cast<int>(random.Next() % 5) - 2, chord);
        } else {
            const int step = static_cast<int>(random.Next() % 4);
            state.degree += step == 0 ? -2 : step == 1 ? -1 : step == 2 ? 1 : 2;
        }
        // Folds a line that strays back into -2..9. The clamp stops one degree short at each end
        // because the nearest chord tone can lie one further: over root 0, degree 11 is cut to 8
        // and lands on 9.
        if (state.degree < -2 || state.degree > 9) {
            state.degree = NearestChordTone(std::clamp(state.degree, -1, 8), chord);
        }
        // A rest now and then keeps the line breathing, never on the downbeat.
        const bool rest = eighth != 0 && length == 1 && random.Next() % 7 == 0;
        // A rest still moves the degree and the time on, so the next note keeps its place in the
        // figure.
        if (!rest) {
            const double velocity = strong ? 0.95 : 0.75 + 0.1 * random.Unit();
            const double pitch = ScalePitch(recipe.tonic, state.degree);
            out.push_back({{startBeat + eighth * 0.5, length * 0.5, pitch, velocity}, state.degree});
        }
        eighth += length;
    }
}

/// An 8-bar section: two four-bar phrases; the second restates the first's opening bars (a
/// motif the ear can hold), moved along the scale to fit its chords, and the section ends on the
/// tonic.
std::vector<Note> ComposeSection(const TrackRecipe& recipe, char letter) {
    tools::Pcg32 random(recipe.seed * 131u + static_cast<std::uint64_t>(letter));
    // Picked once for the section and indexed by the bar's place in its phrase, so bar 6 has the
    // rhythm of bar 2 under new pitches.
    std::array<std::size_t, 4> figures{};
    for (std::size_t& figure : figures) {
        figure = random.Next() % kFigures.size();
    }
    std::vector<MelodyNote> notes;
    MelodyState state;
    for (int bar = 0; bar < kBarsPerSection; ++bar) {
        const double start = bar * static_cast<double>(kBeatsPerBar);
        const int inPhrase = bar % 4;
        if (bar >= 4 && inPhrase < 2) {
            // The distance between the two chords in scale degrees: from a chord on 0 to one on 5,
            // every copied note rises five degrees and keeps its rhythm and velocity.
            const int move = ChordAt(recipe, bar) - ChordAt(recipe, inPhrase);
            const double from = inPhrase * static_cast<double>(kBeatsPerBar);
            // Fixed before the loop because the loop appends to the same vector. Each note is also
            // copied out first, as growth may move the elements.
            const std::size_t count = notes.size();
            for (std::size_t i = 0; i < count; ++i) {
                const MelodyNote original = notes[i];
                if (original.note.start >= from && original.note.start < from + kBeatsPerBar) {
                    const int degree = original.degree + move;
                    Note moved = original.note;
                    moved.start += start - from;
                    moved.pitch = ScalePitch(recipe.tonic, degree);
                    notes.push_back({moved, degree});
                }
            }
            // The next freshly composed bar continues from the last copied note.
            state.degree = notes.back().degree;
            continue;
        }
        const bool cadence = inPhrase == 3;
        const std::size_t before = notes.size();
        ComposeBar(recipe, bar, cadence ? kCadenceFigure : kFigures[figures[static_cast<std::size_t>(inPhrase)]],
                   random, state, notes, start);
        if (cadence && bar == kBarsPerSection - 1 && notes.size() > before) {
            // Takes the nearer tonic, so degree 3 falls to 0 and degree 5 rises to 7. The last
            // note is the long one of the cadence, which cannot be a rest because only single
            // eighths are dropped.
            notes.back().note.pitch = ScalePitch(recipe.tonic, state.degree >= 4 ? 7 : 0);
        }
    }
    std::vector<Note> melody;
    for (const MelodyNote& note : notes) {
        melody.push_back(note.note);
    }
    return melody;
}

void ComposeChords(const TrackRecipe& recipe, int bars, Score& score) {
    for (int bar = 0; bar < bars; bar += recipe.barsPerChord) {
        const int root = ChordAt(recipe, bar);
        for (const int third : {0, 2, 4}) {
            // Voiced in the octave below the melody, the chord's notes kept within a sixth.
            int pitch = ScalePitch(recipe.tonic - 12, root + third);
            // Folds each note by octaves into tonic - 13 to tonic - 1. With tonic 60 and chord
            // root 5, the notes 57, 60 and 64 become 57, 48 and 52.
            while (pitch > recipe.tonic - 1) {
                pitch -= 12;
            }
            while (pitch < recipe.tonic - 13) {
                pitch += 12;
            }
            score.chords.push_back({bar * static_cast<double>(kBeatsPerBar),
                                    recipe.barsPerChord * static_cast<double>(kBeatsPerBar), static_cast<double>(pitch),
                                    0.8});
        }
    }
}

void ComposeBass(const TrackRecipe& recipe, int bars, Score& score) {
    const int steps = static_cast<int>(recipe.bassPattern.size());
    for (int bar = 0; bar < bars; ++bar) {
        int root = ScalePitch(recipe.tonic - 24, ChordAt(recipe, bar));
        // Keeps the root at or below tonic - 17: with tonic 60, degree 4 stays at 43 while degree
        // 5 drops from 45 to 33.
        while (root > recipe.tonic - 17) {
            root -= 12;
        }
        for (int step = 0; step < steps; ++step) {
            const char c = recipe.bassPattern[static_cast<std::size_t>(step)];
            if (c == '.') {
                continue;
            }
            // Dots after a letter hold its note, up to the end of the bar at most. A letter with
            // three dots lasts four steps, one beat, and sounds for 0.9 of it, which leaves a gap
            // before the next.
            int length = 1;
            while (step + length < steps && recipe.bassPattern[static_cast<std::size_t>(step + length)] == '.') {
                ++length;
            }
            // 'f' plays the fifth and 'o' the octave above the root; any other letter plays the
            // root.
            const int pitch = c == 'f' ? root + 7 : c == 'o' ? root + 12 : root;
            score.bass.push_back({bar * static_cast<double>(kBeatsPerBar) + step * 0.25, length * 0.25 * 0.9,
                                  static_cast<double>(pitch), step == 0 ? 1.0 : 0.8});
        }
    }
}

void ComposeDrums(const TrackRecipe& recipe, int bars, Score& score) {
    // One list per drum, indexed by the line's `drum`, whose value must therefore lie in 0..3.
    score.drums.assign(4, {});
    for (int bar = 0; bar < bars; ++bar) {
        for (const DrumLine& line : recipe.drums) {
            for (std::size_t step = 0; step < line.pattern.size(); ++step) {
                const char c = line.pattern[step];
                if (c == '.') {
                    continue;
                }
                score.drums[static_cast<std::size_t>(line.drum)].push_back(
                    {bar * static_cast<double>(kBeatsPerBar) + static_cast<double>(step) * 0.25, 0.25, 0.0,
                     c == 'x' ? 1.0 : 0.5});
            }
        }
    }
}

} // namespace

// Degree 9 is an octave plus step 2, so tonic + 16; degree -1 is an octave down plus step 6, so
// tonic - 1.
int ScalePitch(int tonic, int degree) {
    const int octave = FloorDiv(degree, 7);
    const int step = degree - octave * 7;
    return tonic + octave * 12 + kMajorSteps[static_cast<std::size_t>(step)];
}

Score Compose(const TrackRecipe& recipe) {
    Score score;
    const int bars = static_cast<int>(recipe.form.size()) * kBarsPerSection;
    score.beats = bars * static_cast<double>(kBeatsPerBar);
    std::map<char, std::vector<Note>> sections;
    for (std::size_t i = 0; i < recipe.form.size(); ++i) {
        const char letter = recipe.form[i];
        const int firstBar = static_cast<int>(i) * kBarsPerSection;
        // Sections count their bars from 0, while ComposeChords and ComposeBass count from the
        // start of the track. The two agree on the harmony in every section when the progression,
        // in bars, divides kBarsPerSection evenly.
        if (!sections.contains(letter)) {
            sections[letter] = ComposeSection(recipe, letter);
        }
        for (const Note& note : sections[letter]) {
            score.melody.push_back({note.start + firstBar * kBeatsPerBar, note.length, note.pitch, note.velocity});
        }
    }
    ComposeChords(recipe, bars, score);
    ComposeBass(recipe, bars, score);
    ComposeDrums(recipe, bars, score);
    return score;
}

} // namespace dino::musicgen
