/*
 * Pairs each unlock rule's text name with its number, so scene data can say EatFood where the code
 * holds 2.
 */
#include "Scripts/GameData/UnlockTypes.h"

namespace dino {

// A new enum member needs a row here before scene data can name it.
const EnumTable kUnlockTypesNames = {
    {"None", static_cast<std::int32_t>(UnlockTypes::None)},
    {"EliminateDinos", static_cast<std::int32_t>(UnlockTypes::EliminateDinos)},
    {"EatFood", static_cast<std::int32_t>(UnlockTypes::EatFood)},
    {"PlayMatches", static_cast<std::int32_t>(UnlockTypes::PlayMatches)},
    {"DealDamage", static_cast<std::int32_t>(UnlockTypes::DealDamage)},
    {"LevelUps", static_cast<std::int32_t>(UnlockTypes::LevelUps)},
    {"CustomPref", static_cast<std::int32_t>(UnlockTypes::CustomPref)},
};

} // namespace dino
