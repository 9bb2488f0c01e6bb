#pragma once
// Makes the game-data components known to the scene-data loader.

#include "platform/ComponentType.h"

namespace dino {

void RegisterGameDataComponents(ComponentRegistry& registry);

} // namespace dino
