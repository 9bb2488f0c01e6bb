#pragma once
// The kinds of power-up. The value is also the index of the power-up's template in the run
// controller's `powerUps` list.

#include <cstdint>

#include "platform/ComponentType.h"

namespace dino {

enum class PowerUpType : std::int32_t {
    TemporarySpeed = 0,
    Heal = 1,
    LevelUp = 2,
};

/// Member names for scene-data fields of this type.
extern const EnumTable kPowerUpTypeNames;

} // namespace dino
