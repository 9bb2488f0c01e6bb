// Goals: a bake of the whole 200 x 200 m map (257² heights, its 380 trees) under 3 s, and one
// navigation step for 100 walking agents on it under 300 µs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/Terrain.h"
#include "platform/TerrainFiles.h"
#include "platform/internal/navigation/NavMeshBaker.h"
#include "platform/internal/navigation/NavMeshGeometry.h"

namespace dino {
namespace {

constexpr float kMapSize = 200.0f;
constexpr float kFrame = 1.0f / 60.0f;

// The game's own map: its heights and its trees, every tree a trunk capsule as the level tool makes
// them (the worst case: in the game bushes carry no obstacle).
struct Map {
    Scene scene;
    NavigationSurfaceBuilder* builder = nullptr;
    std::string error;

    Map() {
        Log::SetQuiet(true);
        InstallNavigation(scene);
        const HeightsFileResult heights = ReadHeightsFile(DINOGROVE_SOURCE_DIR "/assets/terrain/grove.heights");
        const TreesFileResult trees = ReadTreesFile(DINOGROVE_SOURCE_DIR "/assets/terrain/grove.trees.json");
        if (!heights.ok() || !trees.ok()) {
            error = heights.ok() ? trees.error : heights.error;
            return;
        }
        SceneObject& ground = scene.CreateObject("Terrain");
        ground.transform().SetPosition({-kMapSize * 0.5f, 0.0f, -kMapSize * 0.5f});
        auto& terrain = ground.AddComponent<Terrain>();
        terrain.size = trees.trees.terrainSize;
        terrain.SetHeights(heights.grid.resolution, heights.grid.Fractions());
        builder = &ground.AddComponent<NavigationSurfaceBuilder>();
        for (const TreeInstance& instance : trees.trees.instances) {
            SceneObject& tree = scene.CreateObject("Tree");
            const Vector3 at = Scale(instance.position, terrain.size) + terrain.GetPosition();
            tree.transform().SetPosition(at);
            tree.transform().SetLocalScale({0.5f, 0.5f, 0.5f});
            tree.AddComponent<CapsuleCollider>();
            tree.SetStatic(true);
        }
    }

    bool Bake(benchmark::State& state) {
        if (!error.empty() || !builder->Bake()) {
            state.SkipWithError((error.empty() ? builder->lastError() : error).c_str());
            return false;
        }
        return true;
    }
};

void BM_BakeWholeMap(benchmark::State& state) {
    Map map;
    for (auto _ : state) {
        if (!map.Bake(state)) {
            return;
        }
    }
}
BENCHMARK(BM_BakeWholeMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same bake on one thread, for machines with few cores.
void BM_BakeWholeMapOneThread(benchmark::State& state) {
    Map map;
    if (!map.error.empty()) {
        state.SkipWithError(map.error.c_str());
        return;
    }
    NavMeshBakeInput input;
    AddTerrainGround(*map.builder->object().GetComponent<Terrain>(), input);
    AddStaticObstacles(map.scene, input);
    for (auto _ : state) {
        const NavMeshBakeResult result = NavMeshBaker({}, 1).Bake(input);
        if (!result.Ok()) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        state.counters["tiles"] = static_cast<double>(result.navMesh.tiles.size());
    }
}
BENCHMARK(BM_BakeWholeMapOneThread)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100 dinosaurs walking; every frame two of them pick a new destination, like patrolling enemies
// choosing walk points. range(0) is how far away (metres) a new destination may lie: 20 is a patrol,
// 0 means anywhere on the map (long walks with partly known paths, the worst case).
void BM_NavigationStep100Agents(benchmark::State& state) {
    Map map;
    if (!map.Bake(state)) {
        return;
    }
    const float range = static_cast<float>(state.range(0));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-90.0f, 90.0f);
    std::uniform_real_distribution<float> near(-range, range);
    const auto pick = [&](const Vector3& from) {
        if (range <= 0.0f) {
            return Vector3{across(random), 0.0f, across(random)};
        }
        return Vector3{std::clamp(from.x + near(random), -95.0f, 95.0f), from.y,
                       std::clamp(from.z + near(random), -95.0f, 95.0f)};
    };
    std::vector<NavigationAgent*> agents;
    for (int i = 0; i < 100; ++i) {
        SceneObject& dino = map.scene.CreateObject("Dino");
        dino.transform().SetPosition({across(random), 10.0f, across(random)});
        auto& agent = dino.AddComponent<NavigationAgent>();
        agent.speed = 5.0f;
        agent.SetDestination(pick(dino.transform().position()));
        agents.push_back(&agent);
    }
    for (int i = 0; i < 120; ++i) {
        map.scene.RunFrame(kFrame); // let the first paths settle
    }
    std::size_t next = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            agents[next]->SetDestination(pick(agents[next]->transform().position()));
            next = (next + 1) % agents.size();
        }
        map.scene.RunFrame(kFrame);
    }
    int walking = 0;
    for (const NavigationAgent* agent : agents) {
        walking += agent->velocity().Length() > 0.1f ? 1 : 0;
    }
    state.counters["walking"] = walking;
}
// A fixed frame count, so that every run measures the same 50 s of walking.
BENCHMARK(BM_NavigationStep100Agents)->Arg(20)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(3000);

} // namespace
} // namespace dino
