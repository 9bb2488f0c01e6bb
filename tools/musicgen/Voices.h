#pragma once
// The instruments: each renders one note into a mono bus, starting at a sample offset. The buses
// are as long as the loop plus a tail; what rings past the loop's end is folded back to its start.

#include <cstddef>

#include "tools/common/Pcg32.h"
#include "tools/musicgen/Score.h"
#include "tools/sfxgen/Synth.h"

namespace dino::musicgen {

using sfxgen::Signal;

/// Seconds of sound an instrument may leave after its note ends.
constexpr double kTail = 1.5;

void RenderLead(Lead lead, const Note& note, double secondsPerBeat, Signal& bus);
void RenderAccompaniment(Accompaniment kind, const Note& chordNote, double secondsPerBeat, Signal& bus);
void RenderBass(const Note& note, double secondsPerBeat, Signal& bus);
void RenderDrum(Drum drum, const Note& hit, double secondsPerBeat, tools::Pcg32& noise, Signal& bus);

} // namespace dino::musicgen
