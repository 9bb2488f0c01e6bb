#include "Scripts/PlayerLevels.h"

namespace dino {

std::int32_t PlayerLevels::GetXPRequiredForNextLevel(std::int32_t currentLevel) {
    if (currentLevel >= static_cast<std::int32_t>(_xp.size())) {
        return _xp.back();
    }
    // Levels only grow from the scene's start level, so a negative one would be a scene fault;
    // treat it as level 0 rather than read outside the table.
    return _xp[static_cast<std::size_t>(currentLevel < 0 ? 0 : currentLevel)];
}

} // namespace dino
