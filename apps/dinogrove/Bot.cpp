#include "apps/dinogrove/Bot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Scripts/Enemy.h"
#include "Scripts/GameController.h"
#include "Scripts/PlayerController.h"
#include "Scripts/PowerUp.h"
#include "Scripts/SpawnManager.h"
#include "apps/dinogrove/GameButtons.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"
#include "platform/touch/Joystick.h"

namespace dino::app {
namespace {

constexpr float kSightOfThreats = 14.0f; // enemies nearer than this count when hurt
constexpr float kHurt = 0.4f;            // health fraction below which the bot stops fighting
constexpr float kHuntRadius = 12.0f;     // enemies nearer than this are worth a fight
constexpr float kPowerUpRadius = 30.0f;  // power-ups nearer than this beat food
constexpr float kStuckAfter = 1.5f;      // seconds of pushing without moving
constexpr float kDetourFor = 1.2f;       // seconds of sidestepping after getting stuck

float FlatDistanceSquared(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

} // namespace

Vector2 Bot::SteerToward(const Vector3& from, const Vector3& forward, const Vector3& to, bool fixedCamera) const {
    Vector2 direction{to.x - from.x, to.z - from.z};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (length < 1e-4f) {
        return {0.0f, 0.0f};
    }
    direction = {direction.x / length, direction.y / length};
    if (detourSeconds_ > 0.0f) {
        // Sidestep around whatever blocks the way: turn the wanted direction by 70 degrees.
        const float angle = 70.0f * detourSide_ * 3.14159265f / 180.0f;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        direction = {direction.x * c + direction.y * s, -direction.x * s + direction.y * c};
    }
    if (fixedCamera) {
        return direction; // stick right is world +x, stick up is world +z
    }
    // Dynamic camera: the stick turns the dinosaur and pushes it forward.
    const float headingNow = std::atan2(forward.x, forward.z);
    const float headingWanted = std::atan2(direction.x, direction.y);
    float turn = headingWanted - headingNow;
    while (turn > 3.14159265f) {
        turn -= 2.0f * 3.14159265f;
    }
    while (turn < -3.14159265f) {
        turn += 2.0f * 3.14159265f;
    }
    const float x = std::clamp(turn / 0.5f, -1.0f, 1.0f);
    const float y = std::cos(turn) > 0.5f ? 1.0f : 0.0f;
    return {x, y};
}

// Everything the bot looks at lives under the run controller's holders and the enemy spawner, so
// it walks those instead of searching the whole world every frame.
template <class T>
void CollectUnder(const Transform* holder, std::vector<T*>& out) {
    out.clear();
    if (holder == nullptr) {
        return;
    }
    for (const Transform* child : holder->children()) {
        if (!child->object().isRemoved()) {
            if (T* found = child->object().GetComponentInDescendants<T>()) {
                out.push_back(found);
            }
        }
    }
}

void Bot::CountTakenPowerUps(Scene& scene, const std::vector<PowerUp*>& powerUps) {
    for (const ObjectHandle handle : powerUpsSeen_) {
        if (scene.Resolve(handle) == nullptr) {
            ++powerUpsTaken_;
        }
    }
    powerUpsSeen_.clear();
    for (const PowerUp* powerUp : powerUps) {
        powerUpsSeen_.push_back(powerUp->object().handle());
    }
}

void Bot::Act(Scene& scene) {
    GameController* controller = GameController::instance;
    PlayerController* player = controller != nullptr ? controller->playerController : nullptr;
    if (player == nullptr || player->joystick == nullptr || player->dinoTransform == nullptr) {
        return;
    }
    if (controller != lastController_) {
        powerUpsSeen_.clear(); // a new run: the old map's power-ups were not taken, they went with it
        lastController_ = controller;
    }
    std::vector<PowerUp*>& powerUps = powerUps_;
    CollectUnder(controller->powerUpParent, powerUps);
    CountTakenPowerUps(scene, powerUps);
    Joystick& joystick = *player->joystick;
    if (player->IsDead()) {
        joystick.SetInput({0.0f, 0.0f});
        return;
    }
    const float dt = scene.time().deltaTime();
    const Vector3 position = player->dinoTransform->position();
    const Vector3 forward = player->dinoTransform->forward();
    const bool hurt = player->maxHealth > 0.0f && player->Health / player->maxHealth < kHurt;

    std::vector<Enemy*>& enemies = enemies_;
    CollectUnder(controller->spawnManager != nullptr ? &controller->spawnManager->transform() : nullptr, enemies);
    Enemy* nearestEnemy = nullptr;
    float nearestEnemyDistance = std::numeric_limits<float>::infinity();
    Vector3 threatCentre;
    int threats = 0;
    for (Enemy* enemy : enemies) {
        if (enemy->isDead) {
            continue;
        }
        const Vector3 at = enemy->transform().position();
        const float d = FlatDistanceSquared(position, at);
        if (d < nearestEnemyDistance) {
            nearestEnemyDistance = d;
            nearestEnemy = enemy;
        }
        if (d < kSightOfThreats * kSightOfThreats) {
            threatCentre += at;
            ++threats;
        }
    }

    const PowerUp* bestPowerUp = nullptr;
    float bestPowerUpDistance = kPowerUpRadius * kPowerUpRadius;
    for (const PowerUp* powerUp : powerUps) {
        if (hurt && powerUp->type != PowerUpType::Heal) {
            continue; // hurt: only a heal is worth a detour
        }
        const float d = FlatDistanceSquared(position, powerUp->transform().position());
        if (d < bestPowerUpDistance) {
            bestPowerUpDistance = d;
            bestPowerUp = powerUp;
        }
    }

    Vector3 target = position;
    Goal goal = Goal::Rest;
    if (hurt && bestPowerUp != nullptr) {
        goal = Goal::PowerUp;
        target = bestPowerUp->transform().position();
    } else if (hurt && threats > 0) {
        goal = Goal::Flee;
        const Vector3 centre = threatCentre * (1.0f / static_cast<float>(threats));
        Vector3 away = position - centre;
        // Flee toward the middle of the map when the way out leads to its edge.
        const Vector3 middle{100.0f, position.y, 100.0f};
        away = away + (middle - position) * 0.02f;
        target = position + away;
    } else if (nearestEnemy != nullptr && nearestEnemyDistance < kHuntRadius * kHuntRadius &&
               nearestEnemy->level <= player->Level + 3) {
        goal = Goal::Enemy;
        target = nearestEnemy->transform().position();
    } else if (bestPowerUp != nullptr) {
        goal = Goal::PowerUp;
        target = bestPowerUp->transform().position();
    } else {
        const SceneObject* foods = controller->foodParent;
        float best = std::numeric_limits<float>::infinity();
        if (foods != nullptr) {
            for (const Transform* food : foods->transform().children()) {
                if (food->object().isRemoved()) {
                    continue;
                }
                const float d = FlatDistanceSquared(position, food->position());
                if (d < best) {
                    best = d;
                    target = food->position();
                    goal = Goal::Food;
                }
            }
        }
    }

    // Getting stuck against a tree or a rock: push sideways for a moment.
    const bool pushing = goal != Goal::Rest;
    const float moved = std::sqrt(FlatDistanceSquared(position, lastPosition_));
    if (pushing && dt > 0.0f && moved < 0.5f * dt) { // slower than half a unit per second
        stuckSeconds_ += dt;
    } else {
        stuckSeconds_ = 0.0f;
    }
    lastPosition_ = position;
    if (stuckSeconds_ > kStuckAfter) {
        stuckSeconds_ = 0.0f;
        detourSeconds_ = kDetourFor;
        detourSide_ = -detourSide_;
    }
    if (detourSeconds_ > 0.0f) {
        detourSeconds_ -= dt;
    }

    Vector2 stick{0.0f, 0.0f};
    const bool inReach = !player->enemiesInRange.empty();
    if (goal == Goal::Enemy && inReach) {
        // Face the enemy and hold still while swinging.
        const Vector2 towards = SteerToward(position, forward, target, player->newMovementSystem);
        stick = player->newMovementSystem ? Vector2{0.0f, 0.0f} : Vector2{towards.x, 0.0f};
    } else if (goal != Goal::Rest) {
        stick = SteerToward(position, forward, target, player->newMovementSystem);
    }
    joystick.SetInput(stick);

    if (inReach && player->attackCooldown <= 0.0f) {
        if (Button* attack = ActiveAttackButton(*controller)) {
            attack->Click();
        }
    }
}

} // namespace dino::app
