#pragma once
// The stat block of one dinosaur species, on the root of its template and on each menu preview.
// Scene data only: the game reads these values and never writes them.

#include <cstdint>
#include <string>

#include "Scripts/GameData/UnlockTypes.h"
#include "platform/Component.h"
#include "platform/ComponentType.h"

namespace dino {

class DinoStats : public Component {
public:
    static void Describe(ComponentTypeBuilder<DinoStats>& type);

    // Name
    std::string Name;

    // Stats
    float Health = 0.0f; // kept with the block but used by nobody; the player and enemies track their own
    float MaxHealth = 0.0f;
    float AttackPower = 0.0f;
    float AttackCooldown = 0.0f; // seconds between two attacks
    float AttackRange = 0.0f;    // world units
    float MovementSpeed = 0.0f;  // world units per second
    float MagnetRange = 0.0f;    // informational; the magnet's reach is its trigger volume's size

    // Unlock properties
    UnlockTypes UnlockType = UnlockTypes::None;
    std::int32_t UnlockAmountNeeded = 0;
    std::string PlayerPrefTag = "None";
    std::string PlayerPrefDescription = "Description";
    std::int32_t PlayerPrefExpected = 0;
    /// False: listed in the menu but never selectable.
    bool Released = false;

    float GetAttackCooldown() const { return AttackCooldown; }
};

} // namespace dino
