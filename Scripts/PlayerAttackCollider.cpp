#include "Scripts/PlayerAttackCollider.h"

#include <algorithm>
#include <string>

#include "Scripts/GameController.h"
#include "Scripts/PlayerController.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"

namespace dino {

namespace {

const Tag& EnemyTag() {
    static const Tag tag = Tag::Named("Enemy");
    return tag;
}

// The enemy's dinosaur object names the enemy in the log; a collider without a parent is named itself.
const std::string& EnemyName(const Collider& collider) {
    const Transform* parent = collider.transform().parent();
    return parent != nullptr ? parent->object().name() : collider.object().name();
}

} // namespace

void PlayerAttackCollider::Describe(ComponentTypeBuilder<PlayerAttackCollider>& type) {
    // The controller is taken from the run controller at set-up, not from scene data.
    type.Name("PlayerAttackCollider");
}

void PlayerAttackCollider::OnSetUp() {
    controller = GameController::instance->playerController;
}

void PlayerAttackCollider::OnTriggerEntered(Collider& other) {
    if (!other.object().CompareTag(EnemyTag())) {
        return;
    }
    // Every tagged collider of an enemy makes its own entry, so one enemy may be listed twice.
    controller->enemiesInRange.emplace_back(&other.transform());
    Log::Info("Enemy " + EnemyName(other) + " added to the in range list");
}

void PlayerAttackCollider::OnTriggerExited(Collider& other) {
    if (!other.object().CompareTag(EnemyTag())) {
        return;
    }
    std::vector<PlayerController::InRangeEntry>& list = controller->enemiesInRange;
    const auto entry = std::find(list.begin(), list.end(), PlayerController::InRangeEntry(&other.transform()));
    if (entry != list.end()) {
        list.erase(entry);
    }
    Log::Info("Enemy " + EnemyName(other) + " removed from the in range list");
}

} // namespace dino
