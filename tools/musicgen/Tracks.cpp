#include "tools/musicgen/Tracks.h"

namespace dino::musicgen {

const std::vector<TrackRecipe>& Tracks() {
    static const std::vector<TrackRecipe> tracks = [] {
        std::vector<TrackRecipe> all;

        // Bright and bouncy for the menu: G major, marimba over piano chords, a light pop beat.
        TrackRecipe meadow;
        meadow.name = "SunnyMeadow";
        meadow.tonic = 67;
        meadow.tempo = 112;
        meadow.progression = {0, 4, 5, 3}; // I V vi IV
        meadow.form = "ABACA";
        meadow.lead = Lead::Marimba;
        meadow.accompaniment = Accompaniment::PianoStabs;
        meadow.drums = {
            {Drum::Kick, "x.....x.x......."}, {Drum::Snare, "....x.......x..."}, {Drum::HiHat, "x.o.x.o.x.o.x.o."}};
        meadow.bassPattern = "r.....r.f...o...";
        meadow.seed = 11;
        all.push_back(meadow);

        // Slow and warm under the trees: F major, a flute over a pad, two bars per chord, a shaker.
        TrackRecipe grove;
        grove.name = "FernGrove";
        grove.tonic = 65;
        grove.tempo = 88;
        grove.barsPerChord = 2;
        grove.progression = {0, 5, 1, 4}; // I vi ii V
        grove.form = "ABAB";
        grove.lead = Lead::Flute;
        grove.accompaniment = Accompaniment::WarmPad;
        grove.drums = {
            {Drum::Kick, "x.........x....."}, {Drum::Snare, "........o......."}, {Drum::Shaker, "xoooxoooxoooxooo"}};
        grove.bassPattern = "r.......f.....r.";
        grove.seed = 23;
        all.push_back(grove);

        // Quick and playful: D major, a square-wave lead over plucked arpeggios, four on the floor.
        TrackRecipe lagoon;
        lagoon.name = "LagoonHop";
        lagoon.tonic = 62;
        lagoon.tempo = 132;
        lagoon.progression = {0, 3, 5, 4}; // I IV vi V
        lagoon.form = "AABACA";
        lagoon.lead = Lead::Square;
        lagoon.accompaniment = Accompaniment::Arpeggio;
        lagoon.drums = {
            {Drum::Kick, "x...x...x...x..."}, {Drum::Snare, "....x.......x..o"}, {Drum::HiHat, "..x...x...x...x."}};
        lagoon.bassPattern = "r.r.o.r.r.r.o.f.";
        lagoon.seed = 37;
        all.push_back(lagoon);
        return all;
    }();
    return tracks;
}

const TrackRecipe* FindTrack(std::string_view name) {
    for (const TrackRecipe& track : Tracks()) {
        if (track.name == name) {
            return &track;
        }
    }
    return nullptr;
}

} // namespace dino::musicgen
