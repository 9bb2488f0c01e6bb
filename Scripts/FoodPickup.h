#pragma once
// The player's mouth: eats every food item that touches its trigger volume.

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"

namespace dino {

class Collider;
class PlayerController;

class FoodPickup : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<FoodPickup>& type);

    PlayerController* player = nullptr;

protected:
    void OnSetUp() override;
    void OnTriggerEntered(Collider& other) override;
};

} // namespace dino
