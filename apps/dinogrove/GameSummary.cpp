/*
 * Builds the run's summary as ordered JSON, from the live controller and player, the components
 * found in the scene and the stored counters. The counters span many runs, so a caller reads them
 * before the first frame and passes that snapshot back at the end, where it is subtracted. Keys
 * appear in the order they are assigned here, so moving a line changes the output.
 */
#include "apps/dinogrove/GameSummary.h"

#include <vector>

#include "Scripts/Enemy.h"
#include "Scripts/Food.h"
#include "Scripts/GameController.h"
#include "Scripts/GameData/PowerUpType.h"
#include "Scripts/GameData/StoredKeys.h"
#include "Scripts/PlayerController.h"
#include "Scripts/PowerUp.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"

namespace dino::app {

CountersAtStart CountersAtStart::Read(const Preferences& preferences) {
    return {ReadStored(preferences, keys::StatPickedFood), ReadStored(preferences, keys::StatEliminateDinos)};
}

void AddGameFigures(nlohmann::ordered_json& summary, const Scene& scene, const CountersAtStart& start,
                    int powerUpsTaken) {
    const Preferences& preferences = scene.preferences();
    const GameController* controller = GameController::instance;
    // Both controller and player may be null; the figures taken from them then fall back to 0 or
    // false.
    const PlayerController* player = controller != nullptr ? controller->playerController : nullptr;

    summary["score"] = controller != nullptr ? controller->scoreAmount() : 0;
    summary["level"] = player != nullptr ? player->Level : 0;
    // The stored total less the total at the start: 120 now and 112 then gives 8 kills for this
    // run.
    summary["kills"] = ReadStored(preferences, keys::StatEliminateDinos) - start.eliminatedDinos;
    summary["food_eaten"] = ReadStored(preferences, keys::StatPickedFood) - start.pickedFood;
    summary["powerups_taken"] = powerUpsTaken;

    std::vector<Enemy*> enemies;
    scene.FindComponents<Enemy>(enemies);
    int alive = 0;
    for (const Enemy* enemy : enemies) {
        // Dead enemies can still be found in the scene, so the list's size would count too many.
        alive += enemy->isDead ? 0 : 1;
    }
    summary["enemies_alive"] = alive;
    std::vector<Food*> food;
    scene.FindComponents<Food>(food);
    summary["food_on_map"] = food.size();

    std::vector<PowerUp*> powerUps;
    scene.FindComponents<PowerUp>(powerUps);
    nlohmann::ordered_json byType = nlohmann::ordered_json::object();
    // Goes through the type names rather than the power-ups found, so a type with none on the map
    // still gets its key, with 0.
    for (const EnumMember& member : kPowerUpTypeNames) {
        int count = 0;
        for (const PowerUp* powerUp : powerUps) {
            count += static_cast<std::int32_t>(powerUp->type) == member.value ? 1 : 0;
        }
        byType[std::string(member.name)] = count;
    }
    summary["powerups_on_map"] = byType;
    summary["dead"] = player != nullptr && player->IsDead();
    summary["high_score"] = ReadStored(preferences, keys::HighScore);

    nlohmann::ordered_json stats = nlohmann::ordered_json::object();
    for (const IntKey* counter : {&keys::StatPickedFood, &keys::StatLevelUp, &keys::StatPlayMatches,
                                  &keys::StatEliminateDinos, &keys::StatDealDamage}) {
        stats[std::string(counter->name)] = ReadStored(preferences, *counter);
    }
    summary["stats"] = stats;
}

void PrintSummary(const Scene& scene, const FrameTimings& timings, const CountersAtStart& start, int powerUpsTaken,
                  std::ostream& out) {
    nlohmann::ordered_json summary = SummaryOf(scene.activeSceneName(), timings);
    // Without a run controller, such as in the menu, the line holds only the fixed part.
    if (GameController::instance != nullptr) {
        AddGameFigures(summary, scene, start, powerUpsTaken);
    }
    out << summary.dump() << std::endl;
}

} // namespace dino::app
