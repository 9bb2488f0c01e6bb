#include "Scripts/FoodPickup.h"

#include "Scripts/Food.h"
#include "Scripts/GameController.h"
#include "Scripts/PlayerController.h"
#include "platform/Physics.h"
#include "platform/Scene.h"

namespace dino {

namespace {

const Tag& FoodTag() {
    static const Tag tag = Tag::Named("Food");
    return tag;
}

} // namespace

void FoodPickup::Describe(ComponentTypeBuilder<FoodPickup>& type) {
    type.Name("FoodPickup");
}

void FoodPickup::OnSetUp() {
    player = object().GetComponentInAncestors<PlayerController>();
}

void FoodPickup::OnTriggerEntered(Collider& other) {
    SceneObject& food = other.object();
    if (!food.CompareTag(FoodTag())) {
        return;
    }
    Food& item = *food.GetComponent<Food>();
    // A fallen dinosaur eats nothing: the run's score is final once the death panel shows it.
    if (item.eaten || player->IsDead()) {
        return;
    }
    item.eaten = true;
    // The removal waits for the end of the frame, so the item is still there while it is counted.
    scene().Remove(food);
    player->PickupFood(item.foodPoints);
    GameController::instance->SpawnNewFood();
}

} // namespace dino
