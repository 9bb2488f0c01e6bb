#pragma once
// The game's three music tracks, by name.

#include <string_view>
#include <vector>

#include "tools/musicgen/Score.h"

namespace dino::musicgen {

const std::vector<TrackRecipe>& Tracks();
/// The track called `name`, or null.
const TrackRecipe* FindTrack(std::string_view name);

} // namespace dino::musicgen
