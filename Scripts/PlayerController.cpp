#include "Scripts/PlayerController.h"

// The controller works on the chosen dinosaur that the run controller puts under the player root
// at creation: the set-up takes that dinosaur's parts, moves the player's accessory objects (effects,
// magnet, mouth, attack box) under it so that they travel with it, and from then on every operation
// acts on the dinosaur object, never on the root. The root stays where the run started; in the
// fixed-camera mode the follow camera rig hangs from it and is placed every frame.

#include <fmt/format.h>

#include <string>

#include "Scripts/DinoControll.h"
#include "Scripts/Enemy.h"
#include "Scripts/FoodPickup.h"
#include "Scripts/GameData/Counters.h"
#include "Scripts/GameData/DinoStats.h"
#include "Scripts/GameData/StoredKeys.h"
#include "Scripts/PlayerLevels.h"
#include "Scripts/SFXController.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Preferences.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"
#include "platform/camera/FollowCameraRig.h"
#include "platform/touch/Joystick.h"

namespace dino {

namespace {

const Tag& PlayerMagnetTag() {
    static const Tag tag = Tag::Named("PlayerMagnet");
    return tag;
}
const Tag& PickupFXTag() {
    static const Tag tag = Tag::Named("PickupFX");
    return tag;
}
const Tag& PlayerCollidersTag() {
    static const Tag tag = Tag::Named("PlayerColliders");
    return tag;
}
const Tag& PlayerDinoTransformTag() {
    static const Tag tag = Tag::Named("PlayerDinoTransform");
    return tag;
}
const Tag& SFXControllerTag() {
    static const Tag tag = Tag::Named("SFXController");
    return tag;
}

// How far ahead of the dinosaur a full stick deflection aims the navigation agent.
constexpr float kStickReach = 4.0f;
constexpr float kSpeedUpSeconds = 5.0f;
constexpr float kSpeedUpAnimationSpeed = 2.0f;
constexpr float kSwingAnimationSeconds = 0.3f;
constexpr float kHurtAnimationSeconds = 0.3f;
constexpr float kHealFXSeconds = 2.0f;
constexpr float kLevelUpFXSeconds = 1.0f;

constexpr std::int32_t kStateIdle = 0;
constexpr std::int32_t kStateAttack = 1;
constexpr std::int32_t kStateHurt = 2;
constexpr std::int32_t kStateHurtOther = 7;
constexpr std::int32_t kStateDeath = 6;
constexpr std::int32_t kStateWalk = 12;
constexpr std::int32_t kStateRun = 15;

} // namespace

PlayerController::InRangeEntry::InRangeEntry(Transform* transform)
    : object_(transform != nullptr ? transform->object().handle() : ObjectHandle{}) {}

Transform* PlayerController::InRangeEntry::Resolve(const Scene& scene) const {
    SceneObject* object = scene.Resolve(object_);
    return object != nullptr ? &object->transform() : nullptr;
}

void PlayerController::Describe(ComponentTypeBuilder<PlayerController>& type) {
    type.Name("PlayerController")
        .Field("Level", &PlayerController::Level)
        .Field("joystick", &PlayerController::joystick)
        .Required()
        .Field("virtualCamera", &PlayerController::virtualCamera)
        .Required()
        .Field("healthBar", &PlayerController::healthBar)
        .Required()
        .Field("attackCooldownUILeft", &PlayerController::attackCooldownUILeft)
        .Required()
        .Field("attackCooldownUIRight", &PlayerController::attackCooldownUIRight)
        .Required()
        .Field("speedUpFX", &PlayerController::speedUpFX)
        .Required()
        .Field("healFX", &PlayerController::healFX)
        .Required()
        .Field("levelUpFX", &PlayerController::levelUpFX)
        .Required()
        .Field("attackRangeCollider", &PlayerController::attackRangeCollider)
        .Required()
        .Field("musicControllerTemplate", &PlayerController::musicControllerTemplate)
        // Made when the game scene starts without the menu, and then found by its tag.
        .Required()
        .TemplateHolds<SFXController>()
        .TemplateTagged("SFXController")
        .Field("rotationSpeed", &PlayerController::rotationSpeed)
        .Handler("AttackUI", &PlayerController::AttackUI);
}

// --- Set-up --------------------------------------------------------------------------------------

void PlayerController::OnSetUp() {
    const SceneObject& root = object();
    dinoControl = root.GetComponentInDescendants<DinoControll>();
    dinoTransform = &dinoControl->transform();
    dinoAnimator = dinoControl->object().GetComponent<Animator>();

    dinoStats = root.GetComponentInDescendants<DinoStats>();
    agent = root.GetComponentInDescendants<NavigationAgent>();
    root.GetComponentsInDescendants<SkinnedMeshRenderer>(skinnedMeshRenderers);
    // Each renderer gets its own material so that a damage flash reddens this dinosaur only.
    for (SkinnedMeshRenderer* renderer : skinnedMeshRenderers) {
        renderer->SetMaterial(renderer->material());
    }
    if (!skinnedMeshRenderers.empty()) {
        originalColor = skinnedMeshRenderers.front()->material().color;
    }
    dinoAnimator->SetFloat(AnimatorParameters::animSpeed, defaultAnimationSpeed);

    UpdateAge();
    UpdateLevelUI();
    LoadStats();
    xpRequiredForNextLevel = PlayerLevels::GetXPRequiredForNextLevel(Level);
    UpdateXPBarUI();
    Speed = agent->speed;
    newMovementSystem = IsFixedCameraMode(scene().preferences());

    for (SceneObject* fx : {levelUpFX, speedUpFX, healFX}) {
        fx->transform().SetParent(dinoTransform);
        fx->SetActive(false);
    }
    attackRangeCollider->transform().SetParent(dinoTransform);

    SetupComponents();
    FindSoundEffects();
    AttachCamera();
}

void PlayerController::SetupComponents() {
    if (dinoTransform == nullptr) {
        return;
    }
    SceneObject& dino = dinoTransform->object();
    BoxCollider& body = dino.AddComponent<BoxCollider>();
    body.SetSize({2.0f, 2.0f, 3.0f});
    body.SetCenter({0.0f, 1.0f, 0.0f});
    // Nothing simulates the body; it is there so that the dinosaur's volumes report overlaps.
    Rigidbody& rigidbody = dino.AddComponent<Rigidbody>();
    rigidbody.useGravity = false;
    rigidbody.isKinematic = true;
    rigidbody.freezeRotationX = true;
    rigidbody.freezeRotationZ = true;
    rigidbody.interpolation = RigidbodyInterpolation::None;

    if (FoodPickup* mouth = object().GetComponentInDescendants<FoodPickup>()) {
        mouth->transform().SetParent(dinoTransform);
    }
    // A copy: moving a child changes the list being walked.
    const std::vector<Transform*> children = transform().children();
    for (Transform* child : children) {
        const SceneObject& part = child->object();
        if (part.CompareTag(PlayerMagnetTag()) || part.CompareTag(PickupFXTag()) ||
            part.CompareTag(PlayerCollidersTag())) {
            child->SetParent(dinoTransform);
        }
    }

    const Layer playerLayer = scene().LayerNamed("Player");
    if (playerLayer >= 0) {
        dino.SetLayer(playerLayer);
    }
    dino.SetTag(PlayerDinoTransformTag());
}

void PlayerController::FindSoundEffects() {
    SceneObject* audio = scene().FindWithTag(SFXControllerTag());
    if (audio == nullptr) {
        // The game scene was started without passing through the menu, which creates the audio
        // object and keeps it across scene loads.
        scene().Instantiate(*musicControllerTemplate);
        audio = scene().FindWithTag(SFXControllerTag());
    }
    sFXController = audio != nullptr ? audio->GetComponent<SFXController>() : nullptr;
}

void PlayerController::AttachCamera() {
    Transform& rig = virtualCamera->transform();
    if (newMovementSystem) {
        // The rig keeps its view direction for the whole run; only its position follows.
        rig.SetParent(&transform());
        dinoCameraPosDiff = rig.position() - dinoTransform->position();
    } else {
        rig.SetParent(dinoTransform);
    }
}

void PlayerController::LoadStats() {
    Health = maxHealth = dinoStats->MaxHealth * 1.5f;
    healthBar->SetValue(Health / maxHealth);
    AttackStat = dinoStats->AttackPower;
    Speed = dinoStats->MovementSpeed;
    agent->speed = Speed;
    AttackRange = dinoStats->AttackRange;
    IncreaseAttackRange();
}

// --- Per frame -----------------------------------------------------------------------------------

void PlayerController::OnFrame() {
    if (isDead) {
        return;
    }
    const float deltaTime = scene().time().deltaTime();
    CountDownSpeedUp(deltaTime);
    animWalking = Move(joystick->Direction(), deltaTime);
    UpdateCooldownDisplay(deltaTime);
    UpdateAnimationState();
}

void PlayerController::CountDownSpeedUp(float deltaTime) {
    if (!isTempSpeedOn) {
        return;
    }
    tempSpeedDurationLeft -= deltaTime;
    // Strictly below 0: a speed-up that reaches exactly 0 still lasts this frame.
    if (tempSpeedDurationLeft < 0.0f) {
        agent->speed = Speed;
        isTempSpeedOn = false;
        speedUpFX->SetActive(false);
        animRunning = false;
        dinoAnimator->SetFloat(AnimatorParameters::animSpeed, defaultAnimationSpeed);
    }
}

bool PlayerController::Move(const Vector2& stick, float deltaTime) {
    return newMovementSystem ? MoveFixedCamera(stick) : MoveDynamicCamera(stick, deltaTime);
}

bool PlayerController::MoveFixedCamera(const Vector2& stick) {
    // Only a stick exactly at rest stops: the smallest deflection still walks.
    if (stick.x == 0.0f && stick.y == 0.0f) {
        agent->isStopped = true;
        return false;
    }
    const Vector3 p = dinoTransform->position();
    WalkTo({p.x + kStickReach * stick.x + agentDrift, p.y, p.z + kStickReach * stick.y + agentDrift});
    return true;
}

bool PlayerController::MoveDynamicCamera(const Vector2& stick, float deltaTime) {
    if (stick.x != 0.0f) {
        dinoTransform->Rotate(Vector3::Up(), stick.x * rotationSpeed * deltaTime);
    }
    // Pulling back never walks backwards; with a sideways push it turns on the spot.
    if (stick.y <= 0.0f) {
        agent->isStopped = true;
        return false;
    }
    const Vector3 f = dinoTransform->forward();
    const Vector3 p = dinoTransform->position();
    const float reach = kStickReach * stick.y;
    WalkTo({p.x + reach * f.x + agentDrift, p.y + reach * f.y, p.z + reach * f.z + agentDrift});
    return true;
}

void PlayerController::WalkTo(const Vector3& destination) {
    agent->SetDestination(destination);
    agent->isStopped = false;
}

void PlayerController::UpdateCooldownDisplay(float deltaTime) {
    FillImage& display = attackCooldownUIRight->isActiveAndEnabled() ? *attackCooldownUIRight : *attackCooldownUILeft;
    if (attackCooldown > 0.0f) {
        attackCooldown -= deltaTime;
        display.SetFillAmount(attackCooldown / dinoStats->AttackCooldown);
    } else {
        display.SetFillAmount(0.0f);
    }
}

void PlayerController::UpdateAnimationState() {
    // Later flags win: attack over hurt, hurt over run, run over walk.
    std::int32_t state = kStateIdle;
    if (animWalking) {
        state = kStateWalk;
    }
    if (animRunning) {
        state = kStateRun;
    }
    if (animTakingDamage) {
        state = scene().random().Range(0, 2) == 0 ? kStateHurt : kStateHurtOther;
    }
    if (animAttacking) {
        state = kStateAttack;
    }
    dinoAnimator->SetInteger(AnimatorParameters::State, state);
    dinoAnimator->SetTrigger(AnimatorParameters::Reset);
}

void PlayerController::OnAfterFrame() {
    if (newMovementSystem) {
        virtualCamera->transform().SetPosition(dinoTransform->position() + dinoCameraPosDiff);
    }
}

// --- Progress ------------------------------------------------------------------------------------

void PlayerController::UpdateAge() {
    dinoControl->SetAge(Level);
}

void PlayerController::UpdateLevelUI() {
    GameController::instance->UpdateLevel(Level);
}

void PlayerController::UpdateXPBarUI() {
    // Level 0 needs no experience at all; its bar shows empty rather than 0 / 0.
    const float fraction =
        xpRequiredForNextLevel > 0 ? static_cast<float>(xpAmount) / static_cast<float>(xpRequiredForNextLevel) : 0.0f;
    GameController::instance->UpdateXPBar(fraction);
}

void PlayerController::IncreaseAttackRange() {
    AttackRange += 0.5f;
    // The box starts at the dinosaur and reaches AttackRange ahead of it.
    BoxCollider& box = *attackRangeCollider->GetComponent<BoxCollider>();
    box.SetCenter({0.0f, 0.0f, AttackRange * 0.5f});
    box.SetSize({AttackRange, 1.0f, AttackRange});
}

// --- Progression and power-ups -------------------------------------------------------------------

void PlayerController::PickupFood(GameController::PointsAction foodPoints) {
    if (isDead) {
        return;
    }
    xpAmount += GameController::instance->AddPoints(foodPoints, 1);
    UpdateXPBarUI();
    // One test per gain: a gain raises at most one level and the surplus is dropped.
    if (xpAmount >= xpRequiredForNextLevel) {
        LevelUp();
    }
    IncrementCounter(scene().preferences(), keys::StatPickedFood);
    sFXController->PlayPickUpCoinSFX();
}

void PlayerController::AddXPKilledEnemy(std::int32_t enemyLevel) {
    xpAmount += GameController::instance->AddPoints(GameController::PointsAction::DinoKill, enemyLevel);
    UpdateXPBarUI();
    if (xpAmount >= xpRequiredForNextLevel) {
        LevelUp();
    }
}

void PlayerController::LevelUp() {
    Level += 1;
    UpdateAge();
    maxHealth += 3.0f;
    Health = maxHealth;
    healthBar->SetValue(1.0f);
    AttackStat += 2.0f;
    IncreaseAttackRange();
    xpAmount = 0;
    xpRequiredForNextLevel = PlayerLevels::GetXPRequiredForNextLevel(Level);
    UpdateXPBarUI();
    UpdateLevelUI();
    GameController::instance->SpawnNewEnemy();
    levelUpFX->SetActive(true);
    Invoke(&PlayerController::DisableLevelUpFX, kLevelUpFXSeconds);
    IncrementCounter(scene().preferences(), keys::StatLevelUp);
    sFXController->PlayLevelUpSFX();
}

void PlayerController::PowerUpLevelUp() {
    LevelUp();
}

void PlayerController::Heal() {
    Health = maxHealth;
    healthBar->SetValue(1.0f);
    healFX->SetActive(true);
    Invoke(&PlayerController::DisableHealFX, kHealFXSeconds);
}

void PlayerController::TemporarySpeedUp() {
    // From Speed, not from the current agent speed, so that a second speed-up only restarts it.
    agent->speed = Speed * 2.0f + 2.0f;
    dinoAnimator->SetFloat(AnimatorParameters::animSpeed, kSpeedUpAnimationSpeed);
    isTempSpeedOn = true;
    tempSpeedDurationLeft = kSpeedUpSeconds;
    speedUpFX->SetActive(true);
    animRunning = true;
}

void PlayerController::DisableHealFX() {
    healFX->SetActive(false);
}

void PlayerController::DisableLevelUpFX() {
    levelUpFX->SetActive(false);
}

// --- Combat --------------------------------------------------------------------------------------

void PlayerController::AttackUI() {
    Attack();
}

void PlayerController::Attack() {
    if (isDead || attackCooldown > 0.0f) {
        return;
    }
    animAttacking = true;
    Invoke(&PlayerController::DisableAttackAnimation, kSwingAnimationSeconds);
    sFXController->PlayHitSFX();
    HitEnemiesInRange();
    attackCooldown = dinoStats->AttackCooldown;
}

void PlayerController::HitEnemiesInRange() {
    // The walk goes over a copy: an enemy killed by a hit takes its entry out of the live list,
    // and the swing stops there. So a killing hit lands on the enemies before the victim and on
    // the victim itself, never on those after it.
    const std::vector<InRangeEntry> entries = enemiesInRange;
    // The live list as this walk leaves it; a hit that changes it otherwise ends the swing.
    std::vector<InRangeEntry> expected = entries;
    for (const InRangeEntry& entry : entries) {
        Transform* collider = entry.Resolve(scene());
        if (collider == nullptr) {
            // A removed collider sends no exit event, so its entry would end every later swing
            // at this point; it can never be served again, so it leaves the list.
            std::erase(enemiesInRange, entry);
            return;
        }
        Transform* dinosaur = collider->parent();
        Enemy* enemy = dinosaur != nullptr ? dinosaur->object().GetComponentInDescendants<Enemy>() : nullptr;
        if (enemy == nullptr) {
            // A tagged collider with no active enemy above it can never be hit; left in the list it
            // would end every later swing here. It goes, and the swing goes on to the next.
            std::erase(enemiesInRange, entry);
            std::erase(expected, entry);
            continue;
        }
        const std::string name = dinosaur->object().name();
        // An enemy not yet set up (or already dead) takes nothing; that is not damage dealt.
        if (enemy->TakeDamage(AttackStat)) {
            Log::Info(fmt::format("Player dealt {0} damage to enemy {1}", AttackStat, name));
        }
        if (enemiesInRange != expected) {
            return;
        }
    }
}

void PlayerController::DisableAttackAnimation() {
    animAttacking = false;
}

void PlayerController::TakeDamage(float value) {
    // A dead dinosaur takes no more damage: the end-run button may still call this after death,
    // and a second death would count the run twice and reopen the death panel.
    if (isDead) {
        return;
    }
    Health -= value;
    healthBar->SetValue(Health / maxHealth);
    animTakingDamage = true;
    StartRoutine(FlashDamageColor());
    Invoke(&PlayerController::DisableTakingDamageAnimation, kHurtAnimationSeconds);
    sFXController->PlayHurtSFX();
    if (Health <= 0.0f) {
        Die();
    }
}

void PlayerController::Die() {
    dinoAnimator->SetTrigger(AnimatorParameters::Reset);
    dinoAnimator->SetInteger(AnimatorParameters::State, kStateDeath);
    isDead = true;
    GameController::instance->OpenDeathPanel();
    IncrementCounter(scene().preferences(), keys::StatPlayMatches);
    sFXController->PlayDeathSFX();
}

Routine PlayerController::FlashDamageColor() {
    for (SkinnedMeshRenderer* renderer : skinnedMeshRenderers) {
        renderer->material().color = damageColor;
    }
    co_await WaitSeconds{flashDuration};
    // Each damage runs its own flash; the first one to end restores the colour.
    for (SkinnedMeshRenderer* renderer : skinnedMeshRenderers) {
        renderer->material().color = originalColor;
    }
}

void PlayerController::DisableTakingDamageAnimation() {
    animTakingDamage = false;
}

} // namespace dino
