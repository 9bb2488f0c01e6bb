#pragma once
// Turns a track's recipe into notes: a melody built from a few seeded rhythm figures that steps
// along the major scale and lands on chord tones on the strong beats, phrases that answer each
// other, the progression voiced near middle C, a bass line and the drum pattern.

#include "tools/musicgen/Score.h"

namespace dino::musicgen {

Score Compose(const TrackRecipe& recipe);

/// The MIDI pitch of scale degree `degree` (0 the tonic; negative and past 6 move by octaves)
/// of the major scale on `tonic`.
int ScalePitch(int tonic, int degree);

} // namespace dino::musicgen
