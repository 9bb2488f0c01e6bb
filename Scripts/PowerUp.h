#pragma once
// A power-up on the map: applies its effect when the player's dinosaur touches it.

#include "Scripts/GameData/PowerUpType.h"
#include "platform/Behaviour.h"
#include "platform/ComponentType.h"

namespace dino {

class Collider;
class PlayerController;

class PowerUp : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<PowerUp>& type);

    PowerUpType type = PowerUpType::TemporarySpeed;

protected:
    void OnTriggerEntered(Collider& other) override;

private:
    void ApplyEffect(PlayerController& player) const;

    // The object stays until the end of the frame; a second touch before then must not apply the
    // effect (or spawn a replacement) again.
    bool collected_ = false;
};

} // namespace dino
