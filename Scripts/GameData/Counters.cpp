#include "Scripts/GameData/Counters.h"

#include <algorithm>
#include <limits>

namespace dino {

void IncrementCounter(Preferences& preferences, const IntKey& counter, std::int32_t amount) {
    // Wrapping past the top would turn years of play into a negative count and lock every
    // dinosaur it had unlocked again; holding at the limit keeps them unlocked.
    const std::int64_t sum = std::int64_t{ReadStored(preferences, counter)} + amount;
    const std::int64_t held = std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::max());
    WriteStored(preferences, counter, static_cast<std::int32_t>(held));
}

} // namespace dino
