#pragma once
// One enemy dinosaur: picks its level from the player's, patrols, chases and bites the player,
// takes the player's swings, and at zero health dies, rewards the player and is replaced.

#include <cstdint>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"
#include "platform/Routine.h"
#include "platform/Tag.h"

namespace dino {

class Animator;
class DinoControll;
class DinoStats;
class NavigationAgent;
class PlayerController;
class SkinnedMeshRenderer;
class Slider;
class TextLabel;
class Transform;

class Enemy : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Enemy>& type);

    /// Added to x and z of every patrol destination.
    static constexpr float agentDrift = 0.0001f;

    float AttackDamage = 0.0f;
    float Health = 0.0f;
    float MaxHealth = 0.0f;
    float AttackRange = 0.0f;
    Slider* healthBar = nullptr;
    TextLabel* levelTextUI = nullptr;
    DinoStats* Stats = nullptr;
    DinoControll* dinoControl = nullptr;
    Animator* dinoAnimator = nullptr;
    bool isDead = false;
    NavigationAgent* agent = nullptr;
    Transform* player = nullptr;
    LayerMask groundLayer;
    LayerMask playerLayer;
    Vector3 walkPoint;
    bool walkPointSet = false;
    float walkPointRange = 10.0f;
    bool alreadyAttacked = false;
    float sightRange = 0.0f;
    bool playerInSightRange = false;
    bool playerInAttackRange = false;
    float idleCooldown = 0.0f;
    PlayerController* playerController = nullptr;
    bool IsPassive = false;
    std::int32_t level = 1;
    std::vector<SkinnedMeshRenderer*> skinnedMeshRenderers;
    Color originalColor;
    const Color damageColor{1.0f, 0.0f, 0.0f, 1.0f};
    const float flashDuration = 0.1f;

    /// Whether the hit landed: an enemy not yet set up, or dead, takes none.
    bool TakeDamage(float value);

protected:
    void OnSetUp() override;
    void OnFrame() override;

private:
    void FindDinosaurParts();
    void FindPlayer();
    void Patroling();
    void SearchWalkPoint();
    void ChasePlayer();
    void AttackPlayer();
    void ResetAttack();
    void Die();
    void LeavePlayersReach();
    /// Fires "Reset" first, as every change of "State" does.
    void SetState(std::int32_t state);
    void UpdateHealthBar();
    Routine SetDinoAge();
    Routine FlashDamageColor();

    bool setUp_ = false;
};

} // namespace dino
