#include "Scripts/Enemy.h"

// An enemy acts alone: each frame it measures whether the player is in sight and in reach and
// picks one behaviour from those two flags. It knows only the player and the run controller; the
// spawner is reached through the run controller when a kill needs a replacement.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Scripts/DinoControll.h"
#include "Scripts/GameController.h"
#include "Scripts/GameData/Counters.h"
#include "Scripts/GameData/DinoStats.h"
#include "Scripts/GameData/StoredKeys.h"
#include "Scripts/PlayerController.h"
#include "platform/Animator.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace dino {

namespace {

const Tag& PlayerTag() {
    static const Tag tag = Tag::Named("Player");
    return tag;
}

constexpr std::int32_t kStateAttack = 1;
constexpr std::int32_t kStateDeath = 6;
constexpr std::int32_t kStateWalk = 12;

constexpr float kSetAgeDelay = 0.2f;
constexpr float kRemoveDeadAfter = 5.0f;
// Patrol targets are accepted only with ground this close below them.
constexpr float kGroundProbeLength = 2.0f;
constexpr float kWalkPointReached = 1.0f;

// The counter is a whole number: a fractional hit adds its whole part (rounded toward zero).
std::int32_t WholeDamage(float value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    const float limit = static_cast<float>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::trunc(std::clamp(value, -limit, limit)));
}

} // namespace

void Enemy::Describe(ComponentTypeBuilder<Enemy>& type) {
    type.Name("Enemy")
        .Field("healthBar", &Enemy::healthBar)
        .Required()
        .Field("levelTextUI", &Enemy::levelTextUI)
        .Required()
        .Field("groundLayer", &Enemy::groundLayer)
        .Field("playerLayer", &Enemy::playerLayer)
        .Field("walkPointRange", &Enemy::walkPointRange)
        .Range(0.0, 1e4)
        .Field("sightRange", &Enemy::sightRange)
        .Range(0.0, 1e4)
        .Field("IsPassive", &Enemy::IsPassive);
}

void Enemy::OnSetUp() {
    FindDinosaurParts();
    FindPlayer();
    const std::int32_t playerLevel = playerController->Level;
    level = scene().random().Range(std::max(playerLevel - 5, 1), playerLevel + 9);
    levelTextUI->SetText(std::to_string(level));
    StartRoutine(SetDinoAge());
    MaxHealth = Stats->MaxHealth + static_cast<float>(2 * level);
    Health = MaxHealth;
    AttackDamage = static_cast<float>(level) * 1.1f + Stats->AttackPower;
    AttackRange = Stats->AttackRange;
    sightRange = AttackRange + 5.0f;
    UpdateHealthBar();
    setUp_ = true;
}

void Enemy::OnFrame() {
    // Stopped game time (the end-run panel) freezes the enemy with the rest of the world: no
    // chase, and above all no bite on a player who cannot move.
    if (isDead || scene().time().timeScale() <= 0.0f) {
        return;
    }
    const PhysicsWorld& physics = *PhysicsWorld::Of(scene());
    const Vector3 position = transform().position();
    playerInSightRange = physics.CheckSphere(position, sightRange, playerLayer);
    playerInAttackRange = physics.CheckSphere(position, AttackRange, playerLayer);
    if (playerController->IsDead()) {
        playerInSightRange = false;
        playerInAttackRange = false;
        return;
    }
    if (IsPassive) {
        return;
    }
    if (idleCooldown > 0.0f) {
        idleCooldown -= scene().time().deltaTime();
    }
    if (!playerInSightRange && !playerInAttackRange) {
        if (idleCooldown <= 0.0f) {
            Patroling();
        }
    } else if (playerInSightRange && !playerInAttackRange) {
        ChasePlayer();
    } else if (playerInSightRange && playerInAttackRange) {
        AttackPlayer();
    }
}

bool Enemy::TakeDamage(float value) {
    // An enemy spawned during this frame's physics steps can reach the player's swing before its
    // set-up has given it health, stats and a rig; until then it is not yet in the fight.
    if (isDead || !setUp_) {
        return false;
    }
    Health -= value;
    UpdateHealthBar();
    StartRoutine(FlashDamageColor());
    if (Health <= 0.0f) {
        Die();
    }
    IncrementCounter(scene().preferences(), keys::StatDealDamage, WholeDamage(value));
    return true;
}

void Enemy::FindDinosaurParts() {
    Stats = object().GetComponentInAncestors<DinoStats>();
    dinoControl = object().GetComponentInAncestors<DinoControll>();
    dinoAnimator = dinoControl->object().GetComponent<Animator>();
    agent = object().GetComponentInAncestors<NavigationAgent>();
    skinnedMeshRenderers.clear();
    dinoControl->object().GetComponentsInDescendants(skinnedMeshRenderers);
    // A material of its own per renderer, so that a flash reddens this dinosaur only.
    for (SkinnedMeshRenderer* renderer : skinnedMeshRenderers) {
        renderer->SetMaterial(renderer->material());
    }
    if (!skinnedMeshRenderers.empty()) {
        originalColor = skinnedMeshRenderers.front()->material().color;
    }
}

void Enemy::FindPlayer() {
    SceneObject& root = *scene().FindWithTag(PlayerTag());
    playerController = root.GetComponent<PlayerController>();
    player = &root.GetComponentInDescendants<DinoControll>()->transform();
}

void Enemy::Patroling() {
    if (!walkPointSet) {
        Random& random = scene().random();
        // One chance in five to stand still for a while instead of walking on.
        if (random.Range(0, 5) == 0) {
            idleCooldown = random.Range(1.0f, 5.0f);
            return;
        }
        SearchWalkPoint();
    }
    if (walkPointSet) {
        agent->SetDestination(walkPoint + Vector3{agentDrift, 0.0f, agentDrift});
    }
    if (Distance(transform().position(), walkPoint) < kWalkPointReached) {
        walkPointSet = false;
    }
}

void Enemy::SearchWalkPoint() {
    Random& random = scene().random();
    const float rz = random.Range(-walkPointRange, walkPointRange);
    const float rx = random.Range(-walkPointRange, walkPointRange);
    const Vector3 position = transform().position();
    walkPoint = {position.x + rx, position.y, position.z + rz};
    RaycastHit hit;
    if (!PhysicsWorld::Of(scene())->Raycast(walkPoint, -transform().up(), hit, kGroundProbeLength, groundLayer)) {
        return;
    }
    walkPointSet = true;
    SetState(kStateWalk);
}

void Enemy::ChasePlayer() {
    agent->SetDestination(player->position());
    SetState(kStateWalk);
}

void Enemy::AttackPlayer() {
    // A destination where it stands halts the agent there.
    agent->SetDestination(transform().position());
    transform().LookAt(player->position());
    if (alreadyAttacked) {
        return;
    }
    SetState(kStateAttack);
    playerController->TakeDamage(AttackDamage);
    alreadyAttacked = true;
    Invoke(&Enemy::ResetAttack, Stats->AttackCooldown * 1.5f);
}

void Enemy::ResetAttack() {
    alreadyAttacked = false;
}

void Enemy::Die() {
    SetState(kStateDeath);
    isDead = true;
    object().GetComponent<BoxCollider>()->SetEnabled(false);
    std::vector<SphereCollider*> spheres;
    object().GetComponentsInDescendants(spheres);
    for (SphereCollider* sphere : spheres) {
        sphere->SetEnabled(false);
    }
    LeavePlayersReach();
    // The body lingers for its death animation; the enemy object goes with it.
    scene().RemoveAfter(transform().parent()->object(), kRemoveDeadAfter);
    GameController::instance->SpawnNewEnemy();
    GameController::instance->AddPointsKilledEnemy(level);
    IncrementCounter(scene().preferences(), keys::StatEliminateDinos);
}

void Enemy::LeavePlayersReach() {
    // This runs inside the player's swing over this very list, which allows for entries leaving it.
    auto& inRange = GameController::instance->playerController->enemiesInRange;
    const auto entry = std::find(inRange.begin(), inRange.end(), &transform());
    if (entry != inRange.end()) {
        inRange.erase(entry);
    }
}

void Enemy::SetState(std::int32_t state) {
    dinoAnimator->SetTrigger(AnimatorParameters::Reset);
    dinoAnimator->SetInteger(AnimatorParameters::State, state);
}

void Enemy::UpdateHealthBar() {
    healthBar->SetValue(Health / MaxHealth);
}

Routine Enemy::SetDinoAge() {
    // The rig records its scale bounds in its own set-up, which may come after this one.
    co_await WaitSeconds{kSetAgeDelay};
    dinoControl->SetAge(level);
}

Routine Enemy::FlashDamageColor() {
    for (SkinnedMeshRenderer* renderer : skinnedMeshRenderers) {
        renderer->material().color = damageColor;
    }
    co_await WaitSeconds{flashDuration};
    for (SkinnedMeshRenderer* renderer : skinnedMeshRenderers) {
        renderer->material().color = originalColor;
    }
}

} // namespace dino
