#pragma once
// The lifetime counters that unlock dinosaurs: each event adds to its counter in the store at
// once, so a run that ends abruptly keeps everything counted up to then.

#include <cstdint>

#include "Scripts/GameData/StoredKeys.h"
#include "platform/Preferences.h"

namespace dino {

/// Reads `counter` (absent counts as 0), adds `amount` and writes the sum back, once per call.
/// The sum stops at the limits of a 32-bit integer instead of wrapping around.
void IncrementCounter(Preferences& preferences, const IntKey& counter, std::int32_t amount = 1);

} // namespace dino
