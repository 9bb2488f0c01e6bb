/*
 * Binds the members of the dinosaur stat block to the names scene data uses for them; the unlock
 * type goes through a name table.
 */
#include "Scripts/GameData/DinoStats.h"

namespace dino {

void DinoStats::Describe(ComponentTypeBuilder<DinoStats>& type) {
    // These strings must match the scene data, so renaming one means changing the data too. None
    // of the fields is marked Required.
    type.Name("DinoStats")
        .Field("Name", &DinoStats::Name)
        .Field("Health", &DinoStats::Health)
        .Field("MaxHealth", &DinoStats::MaxHealth)
        .Field("AttackPower", &DinoStats::AttackPower)
        .Field("AttackCooldown", &DinoStats::AttackCooldown)
        .Field("AttackRange", &DinoStats::AttackRange)
        .Field("MovementSpeed", &DinoStats::MovementSpeed)
        .Field("MagnetRange", &DinoStats::MagnetRange)
        .Field("UnlockType", &DinoStats::UnlockType, kUnlockTypesNames)
        .Field("UnlockAmountNeeded", &DinoStats::UnlockAmountNeeded)
        .Field("PlayerPrefTag", &DinoStats::PlayerPrefTag)
        .Field("PlayerPrefDescription", &DinoStats::PlayerPrefDescription)
        .Field("PlayerPrefExpected", &DinoStats::PlayerPrefExpected)
        .Field("Released", &DinoStats::Released);
}

} // namespace dino
