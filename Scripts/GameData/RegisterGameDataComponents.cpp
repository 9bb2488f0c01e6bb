/*
 * Adds DinoStats to the registry it is given.
 */
#include "Scripts/GameData/RegisterGameDataComponents.h"

#include "Scripts/GameData/DinoStats.h"

namespace dino {

void RegisterGameDataComponents(ComponentRegistry& registry) {
    registry.Add<DinoStats>();
}

} // namespace dino
