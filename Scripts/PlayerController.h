#pragma once
// The player's dinosaur: set-up of the chosen dinosaur under the player root, movement over the
// navigation mesh from the on-screen joystick, experience and levels, power-up effects, the
// swing, damage and death. Lives on the player root (tagged "Player").

#include <cstdint>
#include <vector>

#include "Scripts/GameController.h"
#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"
#include "platform/Routine.h"

namespace dino {

class Animator;
class DinoControll;
class DinoStats;
class FillImage;
class FollowCameraRig;
class Joystick;
class NavigationAgent;
class ObjectTemplate;
class SceneObject;
class SFXController;
class SkinnedMeshRenderer;
class Slider;
class Transform;

class PlayerController : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<PlayerController>& type);

    /// Added to x and z of every destination given to the navigation agent.
    static constexpr float agentDrift = 0.0001f;

    std::int32_t Level = 0;
    float Health = 0.0f;
    float AttackStat = 0.0f;
    float AttackRange = 0.0f;
    float Speed = 0.0f;
    Joystick* joystick = nullptr;
    FollowCameraRig* virtualCamera = nullptr;
    Slider* healthBar = nullptr;
    FillImage* attackCooldownUILeft = nullptr;
    FillImage* attackCooldownUIRight = nullptr;
    SceneObject* speedUpFX = nullptr;
    SceneObject* healFX = nullptr;
    SceneObject* levelUpFX = nullptr;
    SceneObject* attackRangeCollider = nullptr;
    const ObjectTemplate* musicControllerTemplate = nullptr;
    std::vector<Transform*> enemiesInRange;
    NavigationAgent* agent = nullptr;
    DinoControll* dinoControl = nullptr;
    Transform* dinoTransform = nullptr;
    Animator* dinoAnimator = nullptr;
    DinoStats* dinoStats = nullptr;
    std::int32_t xpAmount = 0;
    std::int32_t xpRequiredForNextLevel = 0;
    float rotationSpeed = 180.0f;
    bool isDead = false;
    float attackCooldown = 0.0f;
    float maxHealth = 0.0f;
    bool isTempSpeedOn = false;
    float tempSpeedDurationLeft = 0.0f;
    float defaultAnimationSpeed = 1.5f;
    std::vector<SkinnedMeshRenderer*> skinnedMeshRenderers;
    Color originalColor;
    Color damageColor{1.0f, 0.0f, 0.0f, 1.0f};
    float flashDuration = 0.1f;
    bool animAttacking = false;
    bool animWalking = false;
    bool animTakingDamage = false;
    bool animRunning = false;
    bool newMovementSystem = false;
    Vector3 dinoCameraPosDiff;
    SFXController* sFXController = nullptr;

    // Set-up and progress.
    void LoadStats();
    // Progression and power-ups.
    void PickupFood(GameController::PointsAction foodPoints);
    void AddXPKilledEnemy(std::int32_t enemyLevel);
    void LevelUp();
    void PowerUpLevelUp();
    void Heal();
    void TemporarySpeedUp();
    // Combat.
    void Attack();
    void AttackUI();
    void TakeDamage(float value);
    bool IsDead() const { return isDead; }

protected:
    void OnSetUp() override;
    void OnFrame() override;
    void OnAfterFrame() override;

private:
    void SetupComponents();
    void UpdateAge();
    void UpdateLevelUI();
    void UpdateXPBarUI();
    void IncreaseAttackRange();
    bool Move(const Vector2& stick);
    void UpdateAnimationState();
    void DisableHealFX();
    void DisableLevelUpFX();
    void DisableAttackAnimation();
    void DisableTakingDamageAnimation();
    Routine FlashDamageColor();
};

} // namespace dino
