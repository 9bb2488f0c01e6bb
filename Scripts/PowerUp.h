#pragma once
// A power-up on the map: applies its effect when the player's dinosaur touches it.

#include "Scripts/GameData/PowerUpType.h"
#include "platform/Behaviour.h"
#include "platform/ComponentType.h"

namespace dino {

class Collider;

class PowerUp : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<PowerUp>& type);

    PowerUpType type = PowerUpType::TemporarySpeed;

protected:
    void OnTriggerEntered(Collider& other) override;
};

} // namespace dino
