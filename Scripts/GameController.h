#pragma once
// The run controller of the game scene: places the chosen dinosaur, keeps the map stocked with
// food and power-ups, owns the score and the heads-up display, pauses on the end-run panel,
// shows the death panel with the high score, and loads the next scene. Every other behaviour
// reaches it through `instance`.

#include <cstdint>
#include <vector>

#include "Scripts/GameData/PowerUpType.h"
#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"

namespace dino {

class ObjectTemplate;
class PlayerController;
class SceneObject;
class Slider;
class SpawnManager;
class TextLabel;
class Transform;

class GameController : public Behaviour {
public:
    /// Points of an action; the values are the points (not in declaration order).
    enum class PointsAction : std::int32_t {
        FoodPickup = 20,
        FoodLv2Pickup = 60,
        FoodLv3Pickup = 200,
        DinoKill = 100,
    };

    static void Describe(ComponentTypeBuilder<GameController>& type);

    /// The scene's run controller, set when it is created.
    static GameController* instance;

    const ObjectTemplate* foodTemplate = nullptr;
    const ObjectTemplate* foodLv2Template = nullptr;
    const ObjectTemplate* foodLv3Template = nullptr;
    TextLabel* scorePoints = nullptr;
    TextLabel* levelPoints = nullptr;
    Slider* xpBar = nullptr;
    Transform* playerParent = nullptr;
    SceneObject* deathPanel = nullptr;
    TextLabel* deathScoreValue = nullptr;
    TextLabel* deathHighScoreValue = nullptr;
    TextLabel* deathLevelValue = nullptr;
    SceneObject* leaderboardButton = nullptr;
    std::vector<Transform*> playerSpawnPositions;
    SpawnManager* spawnManager = nullptr;
    SceneObject* attackButtonLeft = nullptr;
    SceneObject* attackButtonRight = nullptr;
    SceneObject* endRunPanel = nullptr;
    SceneObject* endRunOpenButton = nullptr;
    SceneObject* joystickHolderObject = nullptr;
    SceneObject* submitHighScorePanel = nullptr;
    TextLabel* submitHighScorePanelScoreValue = nullptr;
    SceneObject* FPSCounter = nullptr;
    Vector3 foodMinSpawnPos{10.0f, 0.0f, 10.0f};
    Vector3 foodMaxSpawnPos{190.0f, 0.0f, 190.0f};
    std::int32_t foodAmount = 500;
    Vector3 powerUpMinSpawnPos{10.0f, 0.0f, 10.0f};
    Vector3 powerUpMaxSpawnPos{190.0f, 0.0f, 190.0f};
    Transform* powerUpParent = nullptr;
    std::vector<const ObjectTemplate*> powerUps;
    std::vector<const ObjectTemplate*> dinosaurs;
    SceneObject* foodParent = nullptr;
    PlayerController* playerController = nullptr;

    std::int32_t scoreAmount() const { return scoreAmount_; }

    std::int32_t AddPoints(PointsAction action, std::int32_t enemyLevel);
    void UpdateXPBar(float amount);
    void UpdateLevel(std::int32_t amount);
    void SpawnNewFood();
    void InstantiateNewPowerUp(PowerUpType type);
    void SpawnNewEnemy();
    void AddPointsKilledEnemy(std::int32_t enemyLevel);
    void OpenDeathPanel();
    // Button handlers.
    void ShowEndRunPanel();
    void CloseEndRunPanel();
    void EndRun();
    void ShowSubmitHSPanel();
    void CloseSubmitHSPanel();
    void LoadMainMenu();
    void PlayAgain();

protected:
    void OnCreate() override;
    void OnSetUp() override;
    void OnFrame() override;
    void OnRemoved() override;
    // Before the attack-range component, which reads playerController in its own set-up.
    int SetUpPriority() const override { return -50; }

private:
    void IncreasePoints(std::int32_t amount);
    Vector3 GetRandomSpawnPosition();
    Vector3 GetFoodSpawnPos();
    Vector3 GetRandomPowerUpPosition();
    void SpawnPowerUps(std::int32_t amount, PowerUpType type);

    std::int32_t scoreAmount_ = 0;
};

} // namespace dino
