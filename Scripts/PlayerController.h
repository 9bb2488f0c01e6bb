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
#include "platform/SceneObject.h"

namespace dino {

class Animator;
class DinoControll;
class DinoStats;
class FillImage;
class FollowCameraRig;
class Joystick;
class NavigationAgent;
class ObjectTemplate;
class Scene;
class SFXController;
class SkinnedMeshRenderer;
class Slider;
class Transform;

class PlayerController : public Behaviour {
public:
    /// One entry of `enemiesInRange`: the transform of an enemy collider's object. An object can be
    /// removed while it is still listed (a dying enemy takes out one entry, but two tagged colliders
    /// made two), so the entry names the object by handle and is resolved before each use.
    class InRangeEntry {
    public:
        /// Entries are made from the transforms the trigger events report.
        InRangeEntry(Transform* transform);
        /// The transform, or null once its object is gone.
        Transform* Resolve(const Scene& scene) const;
        friend bool operator==(const InRangeEntry& a, const InRangeEntry& b) { return a.object_ == b.object_; }

    private:
        ObjectHandle object_;
    };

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
    std::vector<InRangeEntry> enemiesInRange;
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
    /// Ignored once dead: a run is counted and its death panel opened only once.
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
    void CountDownSpeedUp(float deltaTime);
    bool Move(const Vector2& stick, float deltaTime);
    bool MoveFixedCamera(const Vector2& stick);
    bool MoveDynamicCamera(const Vector2& stick, float deltaTime);
    void WalkTo(const Vector3& destination);
    void UpdateCooldownDisplay(float deltaTime);
    void UpdateAnimationState();
    void HitEnemiesInRange();
    void Die();
    void FindSoundEffects();
    void AttachCamera();
    void DisableHealFX();
    void DisableLevelUpFX();
    void DisableAttackAnimation();
    void DisableTakingDamageAnimation();
    Routine FlashDamageColor();
};

} // namespace dino
