#pragma once
// The game's sound effects: one recipe per sound, each a few notes or voices built from Synth.h.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tools/sfxgen/Synth.h"

namespace dino::sfxgen {

/// One sound: the file name it is written under (without ".wav"), its length and its recipe.
struct SoundEffect {
    std::string_view name;
    double seconds = 0.0;
    /// Makes the sound's signal, `seconds` long, before Finish.
    Signal (*make)(double seconds) = nullptr;
};

/// Every sound the game plays, in a fixed order.
std::span<const SoundEffect> SoundEffects();
/// The sound called `name`, or null.
const SoundEffect* FindSoundEffect(std::string_view name);
/// The finished 16-bit samples of `effect`, at kSampleRate.
std::vector<std::int16_t> Render(const SoundEffect& effect);

} // namespace dino::sfxgen
