// Collision costs the game pays every physics step and for every enemy's sight and ground checks.
// Goals: a step with 500 food items, the magnet and 100 moving enemies under 150 us (5,000 food:
// under 400 us); a ray cast or sphere overlap on the full-size terrain with a few hundred trees
// under 2 us.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/Terrain.h"

namespace dino {
namespace {

constexpr float kArena = 200.0f;
const Tag kMagnetTag = Tag::Named("PlayerMagnet");

// Does what a food item does with the magnet's stay events: look at the tag and note the target.
class FoodLike : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<FoodLike>& type) { type.Name("FoodLike"); }
    bool pickedUp = false;
    Vector3 target;

protected:
    void OnTriggerStaying(Collider& other) override {
        if (other.object().CompareTag(kMagnetTag)) {
            pickedUp = true;
            target = other.transform().position();
        }
    }
};

struct StepScene {
    Scene scene;
    PhysicsWorld& world = PhysicsWorld::Install(scene);
    SceneObject* magnet = nullptr;
    std::vector<SceneObject*> enemies;
    int step = 0;

    explicit StepScene(int foodCount) {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> across(0.0f, kArena);
        for (int i = 0; i < foodCount; ++i) {
            SceneObject& food = scene.CreateObject("food");
            food.transform().SetPosition({across(random), 0.5f, across(random)});
            SphereCollider& sphere = food.AddComponent<SphereCollider>();
            sphere.SetRadius(0.5f);
            sphere.SetTrigger(true);
            food.AddComponent<FoodLike>();
        }
        magnet = &scene.CreateObject("magnet");
        magnet->SetTag(kMagnetTag);
        Rigidbody& body = magnet->AddComponent<Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        SphereCollider& reach = magnet->AddComponent<SphereCollider>();
        reach.SetRadius(6.0f);
        reach.SetTrigger(true);
        for (int i = 0; i < 100; ++i) {
            SceneObject& enemy = scene.CreateObject("enemy");
            enemy.transform().SetPosition({across(random), 1.0f, across(random)});
            enemy.AddComponent<BoxCollider>().SetSize({1.5f, 2.0f, 3.0f});
            enemies.push_back(&enemy);
        }
        for (int i = 0; i < 10; ++i) {
            Advance();
        }
    }

    // The magnet walks a wide circle through the food; every enemy steps along its own heading.
    void Advance() {
        ++step;
        const float t = static_cast<float>(step) * 0.02f;
        magnet->transform().SetPosition(
            {100.0f + 60.0f * std::cos(t * 0.3f), 1.0f, 100.0f + 60.0f * std::sin(t * 0.3f)});
        for (std::size_t i = 0; i < enemies.size(); ++i) {
            const float heading = static_cast<float>(i) * 0.7f;
            enemies[i]->transform().Translate({0.06f * std::cos(heading), 0.0f, 0.06f * std::sin(heading)});
        }
        world.PhysicsStep(scene);
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Log::SetQuiet(true);
    StepScene stage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        stage.Advance();
    }
    state.counters["food"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PhysicsStep)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Nothing moves: the step costs only the staying events of the food inside the magnet (about 1
// item with 500 food, 14 with 5,000), not the food lying about.
void BM_PhysicsStepNothingMoves(benchmark::State& state) {
    Log::SetQuiet(true);
    StepScene stage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        stage.world.PhysicsStep(stage.scene);
    }
    state.counters["food"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PhysicsStepNothingMoves)->Arg(500)->Arg(5000);

// --- Queries on the full-size terrain ------------------------------------------------------------

constexpr Layer kGroundLayer = 8;
constexpr Layer kTreeLayer = 9;
constexpr Layer kPlayerLayer = 10;

struct QueryScene {
    Scene scene;
    PhysicsWorld& world = PhysicsWorld::Install(scene);
    Terrain* terrain = nullptr;
    std::vector<Vector3> points;

    QueryScene() {
        SceneObject& ground = scene.CreateObject("terrain");
        ground.SetLayer(kGroundLayer);
        terrain = &ground.AddComponent<Terrain>();
        terrain->size = {kArena, 12.0f, kArena};
        constexpr int kResolution = 257;
        std::vector<float> heights;
        for (int row = 0; row < kResolution; ++row) {
            for (int column = 0; column < kResolution; ++column) {
                const float x = static_cast<float>(column) * 0.05f;
                const float z = static_cast<float>(row) * 0.05f;
                heights.push_back(0.5f + 0.25f * std::sin(x) * std::cos(z * 1.3f) + 0.2f * std::sin(x * 3.1f + z));
            }
        }
        terrain->SetHeights(kResolution, std::move(heights));
        ground.AddComponent<TerrainCollider>();

        std::mt19937 random(5);
        std::uniform_real_distribution<float> across(2.0f, kArena - 2.0f);
        for (int i = 0; i < 300; ++i) {
            SceneObject& tree = scene.CreateObject("tree");
            tree.SetLayer(kTreeLayer);
            tree.SetStatic(true);
            Vector3 at{across(random), 0.0f, across(random)};
            at.y = terrain->SampleHeight(at) + 2.0f;
            tree.transform().SetPosition(at);
            CapsuleCollider& trunk = tree.AddComponent<CapsuleCollider>();
            trunk.SetRadius(0.6f);
            trunk.SetHeight(4.0f);
        }
        SceneObject& player = scene.CreateObject("player");
        player.SetLayer(kPlayerLayer);
        player.transform().SetPosition({100.0f, terrain->SampleHeight({100.0f, 0.0f, 100.0f}) + 1.0f, 100.0f});
        player.AddComponent<BoxCollider>().SetSize({2.0f, 2.0f, 3.0f});

        for (int i = 0; i < 1024; ++i) {
            Vector3 at{across(random), 0.0f, across(random)};
            at.y = terrain->SampleHeight(at);
            points.push_back(at);
        }
        world.PhysicsStep(scene);
    }
    const Vector3& Point(std::size_t i) const { return points[i % points.size()]; }
};

QueryScene& Queries() {
    static QueryScene scene;
    return scene;
}

// An enemy checking the ground under a walk point: 2 m above it, 4 m down, ground layer only.
void BM_RaycastGroundCheck(benchmark::State& state) {
    QueryScene& q = Queries();
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        RaycastHit hit;
        hits += q.world.Raycast(q.Point(i++) + Vector3{0.0f, 2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, hit, 4.0f,
                                LayerMask::Of(kGroundLayer));
    }
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastGroundCheck);

// A long slanted ray from high up against everything (spawn placement, sight lines).
void BM_RaycastLongSlanted(benchmark::State& state) {
    QueryScene& q = Queries();
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        RaycastHit hit;
        hits += q.world.Raycast(q.Point(i++) + Vector3{0.0f, 30.0f, 0.0f}, {0.3f, -1.0f, 0.2f}, hit, 100.0f);
    }
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastLongSlanted);

// An enemy's sight check: radius 10 around it against the player's layer.
void BM_CheckSphereSight(benchmark::State& state) {
    QueryScene& q = Queries();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            q.world.CheckSphere(q.Point(i++) + Vector3{0.0f, 1.0f, 0.0f}, 10.0f, LayerMask::Of(kPlayerLayer)));
    }
}
BENCHMARK(BM_CheckSphereSight);

// Everything within 3 m of a point on the ground: the terrain and any trees near.
void BM_OverlapSphereGroundAndTrees(benchmark::State& state) {
    QueryScene& q = Queries();
    std::size_t i = 0;
    std::vector<Collider*> found;
    std::size_t total = 0;
    for (auto _ : state) {
        q.world.OverlapSphere(q.Point(i++) + Vector3{0.0f, 1.0f, 0.0f}, 3.0f, found);
        total += found.size();
    }
    state.counters["found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapSphereGroundAndTrees);

// A sphere hovering just clear of the ground: the triangle walk has to prove it touches nothing.
void BM_CheckSphereClearOfGround(benchmark::State& state) {
    QueryScene& q = Queries();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            q.world.CheckSphere(q.Point(i++) + Vector3{0.0f, 2.2f, 0.0f}, 2.0f, LayerMask::Of(kGroundLayer)));
    }
}
BENCHMARK(BM_CheckSphereClearOfGround);

} // namespace
} // namespace dino
