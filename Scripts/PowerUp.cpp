#include "Scripts/PowerUp.h"

#include "Scripts/GameController.h"
#include "Scripts/PlayerController.h"
#include "platform/Physics.h"
#include "platform/Scene.h"

namespace dino {

namespace {

const Tag& PlayerDinoTransformTag() {
    static const Tag tag = Tag::Named("PlayerDinoTransform");
    return tag;
}

} // namespace

void PowerUp::Describe(ComponentTypeBuilder<PowerUp>& type) {
    type.Name("PowerUp").Field("type", &PowerUp::type, kPowerUpTypeNames);
}

void PowerUp::OnTriggerEntered(Collider& other) {
    if (collected_ || !other.object().CompareTag(PlayerDinoTransformTag())) {
        return;
    }
    // A fallen dinosaur collects nothing; the power-up stays on the map.
    if (GameController::instance->playerController->IsDead()) {
        return;
    }
    collected_ = true;
    ApplyEffect(*GameController::instance->playerController);
    // Same type again, so the map keeps its mix of power-ups.
    GameController::instance->InstantiateNewPowerUp(type);
    scene().Remove(object());
}

void PowerUp::ApplyEffect(PlayerController& player) const {
    switch (type) {
    case PowerUpType::TemporarySpeed:
        player.TemporarySpeedUp();
        break;
    case PowerUpType::Heal:
        player.Heal();
        break;
    case PowerUpType::LevelUp:
        player.PowerUpLevelUp();
        break;
    }
}

} // namespace dino
