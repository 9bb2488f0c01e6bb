#pragma once
// Keeps the player's list of enemies inside the attack-range box from its trigger events.

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"

namespace dino {

class Collider;
class PlayerController;

class PlayerAttackCollider : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<PlayerAttackCollider>& type);

    PlayerController* controller = nullptr;

protected:
    void OnSetUp() override;
    void OnTriggerEntered(Collider& other) override;
    void OnTriggerExited(Collider& other) override;
};

} // namespace dino
