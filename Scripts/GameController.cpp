/*
 * Runs one play session. Creation publishes `instance`, restarts the clock and puts the chosen
 * dinosaur under the player root; set-up then looks up the player, applies the stored display
 * choices and stocks the map. During play other behaviours call in to add points and to replace
 * what was consumed. The score is held twice, as scoreAmount_ and as the text of the score label,
 * and the death panel works from the label. Pausing is done purely through the time scale, so
 * opening and closing the end-run panel must stay a matched pair.
 */
#include "Scripts/GameController.h"

#include <charconv>
#include <string>

#include "Scripts/DinoControll.h"
#include "Scripts/Food.h"
#include "Scripts/GameData/DinoStats.h"
#include "Scripts/GameData/StoredKeys.h"
#include "Scripts/MainMenu/LeaderboardManager.h"
#include "Scripts/PlayerController.h"
#include "Scripts/PowerUp.h"
#include "Scripts/SpawnManager.h"
#include "platform/Navigation.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace dino {

GameController* GameController::instance = nullptr;

void GameController::Describe(ComponentTypeBuilder<GameController>& type) {
    // `leaderboardButton` is the one field not marked Required, which is why OnSetUp tests it for
    // null while the other scene references are used directly. The spawn bounds and foodAmount are
    // not listed here and start from the defaults in the class.
    type.Name("GameController")
        .Field("foodTemplate", &GameController::foodTemplate)
        .Required()
        .TemplateHolds<Food>()
        .Field("foodLv2Template", &GameController::foodLv2Template)
        .Required()
        .TemplateHolds<Food>()
        .Field("foodLv3Template", &GameController::foodLv3Template)
        .Required()
        .TemplateHolds<Food>()
        .Field("scorePoints", &GameController::scorePoints)
        .Required()
        .Field("levelPoints", &GameController::levelPoints)
        .Required()
        .Field("xpBar", &GameController::xpBar)
        .Required()
        .Field("playerParent", &GameController::playerParent)
        .Required()
        .Field("deathPanel", &GameController::deathPanel)
        .Required()
        .Field("deathScoreValue", &GameController::deathScoreValue)
        .Required()
        .Field("deathHighScoreValue", &GameController::deathHighScoreValue)
        .Required()
        .Field("deathLevelValue", &GameController::deathLevelValue)
        .Required()
        .Field("leaderboardButton", &GameController::leaderboardButton)
        .Field("playerSpawnPositions", &GameController::playerSpawnPositions)
        .Required()
        .Field("spawnManager", &GameController::spawnManager)
        .Required()
        .Field("attackButtonLeft", &GameController::attackButtonLeft)
        .Required()
        .Field("attackButtonRight", &GameController::attackButtonRight)
        .Required()
        .Field("endRunPanel", &GameController::endRunPanel)
        .Required()
        .Field("endRunOpenButton", &GameController::endRunOpenButton)
        .Required()
        .Field("joystickHolderObject", &GameController::joystickHolderObject)
        .Required()
        .Field("submitHighScorePanel", &GameController::submitHighScorePanel)
        .Required()
        .Field("submitHighScorePanelScoreValue", &GameController::submitHighScorePanelScoreValue)
        .Required()
        .Field("FPSCounter", &GameController::FPSCounter)
        .Required()
        .Field("powerUps", &GameController::powerUps)
        // Indexed by power-up type: one template per type, in the type's order.
        .Count(kPowerUpTypeNames.size())
        .Required()
        .TemplateHolds<PowerUp>()
        .Field("dinosaurs", &GameController::dinosaurs)
        // The player's choice and the spawner's draw index it; each entry is a whole dinosaur.
        .NotEmpty()
        .Required()
        .TemplateHolds<DinoControll, DinoStats, NavigationAgent>()
        .Handler("ShowEndRunPanel", &GameController::ShowEndRunPanel)
        .Handler("CloseEndRunPanel", &GameController::CloseEndRunPanel)
        .Handler("EndRun", &GameController::EndRun)
        .Handler("ShowSubmitHSPanel", &GameController::ShowSubmitHSPanel)
        .Handler("CloseSubmitHSPanel", &GameController::CloseSubmitHSPanel)
        .Handler("LoadMainMenu", &GameController::LoadMainMenu)
        .Handler("PlayAgain", &GameController::PlayAgain);
}

void GameController::OnCreate() {
    // Published before anything is instantiated, so code that runs during the instantiation below
    // can already reach the controller.
    instance = this;
    Time& time = scene().time();
    // A run left from the end-run panel stopped game time, and loading a scene keeps the clock:
    // every run starts with time running.
    time.SetTimeScale(1.0f);
    time.SetVSyncCount(0);
    time.SetTargetFrameRate(120);

    // The scene keeps a placeholder dinosaur under the player root; it goes at once so that
    // every later lookup below the root finds only the chosen one.
    if (DinoControll* placeholder = playerParent->object().GetComponentInDescendants<DinoControll>()) {
        scene().RemoveNow(placeholder->object());
    }
    // The root moves first, so the dinosaur is created under a parent that already stands at its
    // start point.
    playerParent->SetPosition(GetRandomSpawnPosition());

    // With 5 dinosaurs a stored 4 is kept, while 5 or -1 becomes 0. Index 0 is valid because
    // Describe demands a non-empty list. The stored choice itself is not rewritten.
    std::int32_t selected = ReadStored(scene().preferences(), keys::SelectedDino);
    if (selected < 0 || selected >= static_cast<std::int32_t>(dinosaurs.size())) {
        // A stored choice outside the list (the list shrank since) falls back to the first dinosaur.
        selected = 0;
    }
    scene().Instantiate(*dinosaurs[static_cast<std::size_t>(selected)], playerParent);
}

void GameController::OnRemoved() {
    // A newer controller may already have taken over `instance` when this one goes; clearing it
    // unconditionally would cut off the new run.
    if (instance == this) {
        instance = nullptr;
    }
}

void GameController::OnSetUp() {
    deathPanel->SetActive(false);
    endRunPanel->SetActive(false);
    if (leaderboardButton != nullptr) {
        if (Button* button = leaderboardButton->GetComponent<Button>()) {
            // The score at the moment of the click, not at death.
            button->onClick.AddListener([this] {
                // Looked up at each click instead of once at set-up; with no leaderboard manager
                // the click does nothing.
                if (LeaderboardManager::Instance != nullptr) {
                    LeaderboardManager::Instance->ShowScoreboardPanel(scoreAmount_);
                }
            });
        }
    }

    // Null when no object carries the tag. EndRun uses this pointer, whereas AddPointsKilledEnemy
    // goes through the player root.
    SceneObject* player = scene().FindWithTag(Tag::Named("Player"));
    playerController = player != nullptr ? player->GetComponent<PlayerController>() : nullptr;

    // Both parents must exist before the first spawn below: SpawnNewFood dereferences foodParent,
    // and SpawnPowerUps attaches to powerUpParent.
    foodParent = &scene().CreateObject("Foods");
    powerUpParent = &scene().CreateObject("PowerUps").transform();

    Preferences& preferences = scene().preferences();
    // The two buttons get opposite states, so one side is shown at a time.
    const bool attackOnLeft = !IsAttackButtonOnRight(preferences);
    attackButtonLeft->SetActive(attackOnLeft);
    attackButtonRight->SetActive(!attackOnLeft);
    FPSCounter->SetActive(IsFrameRateCounterShown(preferences));

    // FoodPickup calls SpawnNewFood for each item eaten, so this starting amount is also the level
    // at which the map is kept.
    for (std::int32_t i = 0; i < foodAmount; ++i) {
        SpawnNewFood();
    }
    SpawnPowerUps(8, PowerUpType::Heal);
    SpawnPowerUps(8, PowerUpType::TemporarySpeed);
    SpawnPowerUps(2, PowerUpType::LevelUp);
}

void GameController::OnFrame() {
    Transform& label = scorePoints->transform();
    const float x = label.localScale().x;
    // Shrinks the enlarged score label by 0.4 per second: from the peak of 1.5 it takes about one
    // second to reach 1.1. Shrinking stops there, so after a pulse the label rests at about 1.1,
    // not at 1.
    if (x > 1.1f) {
        const float s = x - 0.4f * scene().time().deltaTime();
        label.SetLocalScale({s, s, s});
    }
}

std::int32_t GameController::AddPoints(PointsAction action, std::int32_t enemyLevel) {
    // The enum value is the point count, so a DinoKill (100) at level 3 gives 300. The result is
    // returned so that the caller can use the amount just added.
    const std::int32_t points = static_cast<std::int32_t>(action) * enemyLevel;
    IncreasePoints(points);
    return points;
}

void GameController::IncreasePoints(std::int32_t amount) {
    scoreAmount_ += amount;
    Transform& label = scorePoints->transform();
    // Each gain enlarges the label by 0.15 up to 1.5, and OnFrame shrinks it again. Gains in quick
    // succession from 1.0 give 1.15, 1.30, 1.45, then 1.5. Only x is read because the scale is
    // written uniformly.
    const float s = std::min(label.localScale().x + 0.15f, 1.5f);
    label.SetLocalScale({s, s, s});
    scorePoints->SetText(std::to_string(scoreAmount_));
}

void GameController::UpdateXPBar(float amount) {
    // Passed on unchanged, so the caller must supply a value in the slider's own range.
    xpBar->SetValue(amount);
}

void GameController::UpdateLevel(std::int32_t amount) {
    // OpenDeathPanel copies this text as the final level, so the label must be kept current.
    levelPoints->SetText(std::to_string(amount));
}

Vector3 GameController::GetRandomSpawnPosition() {
    // An empty start-point list leaves the player root where the scene put it.
    if (playerSpawnPositions.empty()) {
        return playerParent->position();
    }
    // The upper end is exclusive: 4 start points give an index from 0 to 3.
    const int index = scene().random().Range(0, static_cast<int>(playerSpawnPositions.size()));
    return playerSpawnPositions[static_cast<std::size_t>(index)]->position();
}

// Draws x and z independently within the food bounds. The y of the bounds is ignored; food starts
// at a fixed height of 2.
Vector3 GameController::GetFoodSpawnPos() {
    Random& random = scene().random();
    const float x = random.Range(foodMinSpawnPos.x, foodMaxSpawnPos.x);
    const float z = random.Range(foodMinSpawnPos.z, foodMaxSpawnPos.z);
    return {x, 2.0f, z};
}

// Works like GetFoodSpawnPos, but with the power-up bounds and a height of 3.5.
Vector3 GameController::GetRandomPowerUpPosition() {
    Random& random = scene().random();
    const float x = random.Range(powerUpMinSpawnPos.x, powerUpMaxSpawnPos.x);
    const float z = random.Range(powerUpMinSpawnPos.z, powerUpMaxSpawnPos.z);
    return {x, 3.5f, z};
}

void GameController::SpawnNewFood() {
    // Draws one of 51 values, 0 to 50. 0 gives level 3 (1 in 51, about 2%), 1 to 4 give level 2
    // (about 8%), and the other 46 give plain food (about 90%).
    const int r = scene().random().Range(0, 51);
    const ObjectTemplate* food = r == 0 ? foodLv3Template : (r <= 4 ? foodLv2Template : foodTemplate);
    scene().Instantiate(*food, GetFoodSpawnPos(), Quaternion::Identity(), &foodParent->transform());
}

void GameController::SpawnPowerUps(std::int32_t amount, PowerUpType type) {
    for (std::int32_t i = 0; i < amount; ++i) {
        // The type's value is the index, so the enum and the template list must keep the same
        // order; Describe checks only the list's length and what each template holds.
        const ObjectTemplate& powerUp = *powerUps[static_cast<std::size_t>(type)];
        scene().Instantiate(powerUp, GetRandomPowerUpPosition(), Quaternion::Identity(), powerUpParent);
    }
}

void GameController::InstantiateNewPowerUp(PowerUpType type) {
    SpawnPowerUps(1, type);
}

void GameController::SpawnNewEnemy() {
    spawnManager->SpawnSingleEnemy();
}

void GameController::AddPointsKilledEnemy(std::int32_t enemyLevel) {
    // Grants experience to the player; the score is not touched here.
    playerParent->object().GetComponent<PlayerController>()->AddXPKilledEnemy(enemyLevel);
}

void GameController::ShowEndRunPanel() {
    endRunPanel->SetActive(true);
    endRunOpenButton->SetActive(false);
    joystickHolderObject->SetActive(false);
    // Scale 0 halts scaled game time until CloseEndRunPanel restores it to 1.
    scene().time().SetTimeScale(0.0f);
}

void GameController::CloseEndRunPanel() {
    endRunPanel->SetActive(false);
    endRunOpenButton->SetActive(true);
    joystickHolderObject->SetActive(true);
    scene().time().SetTimeScale(1.0f);
}

void GameController::EndRun() {
    // Closing the panel first sets the clock running again. The run then ends through TakeDamage,
    // with damage equal to all the remaining health, so it needs no separate ending path.
    CloseEndRunPanel();
    playerController->TakeDamage(playerController->Health);
}

void GameController::OpenDeathPanel() {
    deathPanel->SetActive(true);
    // Hidden first, because only the record branch at the end shows it again.
    submitHighScorePanel->SetActive(false);
    deathLevelValue->SetText(levelPoints->text());
    deathScoreValue->SetText(scorePoints->text());

    Preferences& preferences = scene().preferences();
    const std::int32_t highScore = ReadStored(preferences, keys::HighScore);
    // The score as the label shows it; a label that never got a number counts as 0.
    const std::string& text = scorePoints->text();
    std::int32_t score = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), score);
    // The whole text has to be a number: "120" gives 120, while "12a" or an empty label gives 0.
    if (error != std::errc{} || end != text.data() + text.size()) {
        score = 0;
    }
    // Only a strictly higher stored score stops here. Equalling the record, even 0 against 0,
    // stores the score and offers the submit panel.
    if (highScore > score) {
        deathHighScoreValue->SetText(std::to_string(highScore));
        return;
    }
    deathHighScoreValue->SetText(std::to_string(score));
    WriteStored(preferences, keys::HighScore, score);
    ShowSubmitHSPanel();
}

void GameController::ShowSubmitHSPanel() {
    // Uses the running count, not the label text that OpenDeathPanel parses.
    submitHighScorePanelScoreValue->SetText("Scored: " + std::to_string(scoreAmount_));
    submitHighScorePanel->SetActive(true);
}

void GameController::CloseSubmitHSPanel() {
    submitHighScorePanel->SetActive(false);
}

void GameController::LoadMainMenu() {
    scene().LoadScene("MainMenu");
}

void GameController::PlayAgain() {
    // Loading the scene afresh brings a new controller, whose score starts at 0.
    scene().LoadScene("Game");
}

} // namespace dino
