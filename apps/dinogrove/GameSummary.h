#pragma once
// The game's figures at the end of a headless run, added to the summary line: score, level,
// kills, pickups, what is on the map, death, the high score and the lifetime counters.

#include <nlohmann/json.hpp>

namespace dino {
class Preferences;
class Scene;
} // namespace dino

namespace dino::app {

/// Lifetime counters when the run started, so the run's own kills and meals can be told apart.
struct CountersAtStart {
    int pickedFood = 0;
    int eliminatedDinos = 0;
    static CountersAtStart Read(const Preferences& preferences);
};

/// Adds the game keys to `summary`. Without a run controller in the scene (another scene) only
/// the keys that make sense there are added.
void AddGameFigures(nlohmann::ordered_json& summary, const Scene& scene, const CountersAtStart& start,
                    int powerUpsTaken);

} // namespace dino::app
