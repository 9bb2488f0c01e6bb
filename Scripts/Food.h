#pragma once
// A food item: drifts toward the player's dinosaur once the dinosaur's magnet has reached it.

#include "Scripts/GameController.h"
#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"

namespace dino {

class Collider;

class Food : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Food>& type);

    GameController::PointsAction foodPoints = GameController::PointsAction::FoodPickup;
    bool pickedUp = false;
    Vector3 targetPos;
    /// Set when a mouth takes the item. The item stays until the end of the frame, and a second
    /// touch in the meantime (another collider, a later physics step) must not eat it again.
    bool eaten = false;

protected:
    void OnPhysicsStep() override;
    void OnTriggerStaying(Collider& other) override;
};

} // namespace dino
