#pragma once
// How a dinosaur becomes selectable in the menu: from the start, when a lifetime counter reaches
// the dinosaur's goal, or when a stored key the dinosaur names holds an expected value.

#include <cstdint>

#include "platform/ComponentType.h"

namespace dino {

enum class UnlockTypes : std::int32_t {
    None = 0,
    EliminateDinos = 1, // counter "StatEliminateDinos"
    EatFood = 2,        // counter "StatPickedFood"
    PlayMatches = 3,    // counter "StatPlayMatches"
    DealDamage = 4,     // counter "StatDealDamage"
    LevelUps = 5,       // counter "StatLevelUp"
    CustomPref = 6,     // the key named by the dinosaur's PlayerPrefTag
};

/// Member names for scene-data fields of this type.
extern const EnumTable kUnlockTypesNames;

} // namespace dino
