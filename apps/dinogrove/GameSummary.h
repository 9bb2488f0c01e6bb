#pragma once
// The game's figures at the end of a run, added to the summary line: score, level,
// kills, pickups, what is on the map, death, the high score and the lifetime counters.

#include <ostream>

#include <nlohmann/json.hpp>

#include "apps/dinogrove/HeadlessRun.h"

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

/// Writes the run's summary line (the fixed part, then the game figures when a run controller is
/// in the scene) to `out`, headless and windowed runs alike.
void PrintSummary(const Scene& scene, const FrameTimings& timings, const CountersAtStart& start, int powerUpsTaken,
                  std::ostream& out);

} // namespace dino::app
