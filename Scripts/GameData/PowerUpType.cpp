/*
 * Pairs power-up names with enum values; the table's size also sets the required length of
 * `powerUps`.
 */
#include "Scripts/GameData/PowerUpType.h"

namespace dino {

const EnumTable kPowerUpTypeNames = {
    {"TemporarySpeed", static_cast<std::int32_t>(PowerUpType::TemporarySpeed)},
    {"Heal", static_cast<std::int32_t>(PowerUpType::Heal)},
    {"LevelUp", static_cast<std::int32_t>(PowerUpType::LevelUp)},
};

} // namespace dino
