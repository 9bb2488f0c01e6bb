#pragma once
// Plays a score with its recipe's instruments into stereo samples that loop without a seam.

#include <cstdint>
#include <vector>

#include "tools/musicgen/Score.h"

namespace dino::musicgen {

/// Interleaved stereo 16-bit samples at 44100 Hz.
struct StereoSamples {
    std::vector<std::int16_t> data;
    std::size_t frames() const { return data.size() / 2; }
};

/// Renders the whole loop. What still rings at the loop's end is added onto its start, so that
/// playing the track again right after itself sounds as one piece. The loudest sample sits at
/// -1 dBFS.
StereoSamples Render(const TrackRecipe& recipe, const Score& score);

} // namespace dino::musicgen
