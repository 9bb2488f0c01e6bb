// The engine core's hot paths: instantiating pickups and running behaviours every frame.
#include <benchmark/benchmark.h>

#include "platform/Scene.h"

namespace dino {
namespace {

// About what a sphere trigger holds, without needing the collision library here.
class ColliderSized : public Component {
public:
    // Only two of the three fields are described; center adds to the object's size without being
    // registered.
    static void Describe(ComponentTypeBuilder<ColliderSized>& type) {
        type.Name("ColliderSized")
            .Field("radius", &ColliderSized::radius)
            .Field("isTrigger", &ColliderSized::isTrigger);
    }
    float radius = 0.5f;
    Vector3 center;
    bool isTrigger = true;
};

// Overrides no frame callback: it is here for the cost of creating it from a template, not of
// running it.
class FoodLike : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<FoodLike>& type) {
        type.Name("FoodLike").Field("points", &FoodLike::points);
    }
    int points = 10;
    SceneObject* magnet = nullptr;
};

// Both callbacks are overridden with empty bodies, so the frame benchmark measures the engine's
// own cost per behaviour rather than any game work.
class Empty : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Empty>& type) { type.Name("Empty"); }

protected:
    void OnFrame() override {}
    void OnAfterFrame() override {}
};

// Each iteration fills a fresh scene, so objects never pile up from one to the next. Building and
// destroying that scene happen with the clock paused, leaving just the 500 instantiations timed.
void BM_Instantiate500Food(benchmark::State& state) {
    ObjectTemplate food("bench", "Food");
    food.root().AddComponent<ColliderSized>();
    food.root().AddComponent<FoodLike>();
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        SceneObject& holder = scene->CreateObject("Foods");
        state.ResumeTiming();
        for (int i = 0; i < 500; ++i) {
            // Rows of 180 along x: item 400 lands at x = 40, z = 2, and the third row holds the
            // last 140.
            scene->Instantiate(food, Vector3{float(i % 180), 2.0f, float(i / 180)}, Quaternion::Identity(),
                               &holder.transform());
        }
        state.PauseTiming();
        // Destroyed here by hand, while the clock is stopped, rather than at the end of the scope
        // where it would be timed.
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Instantiate500Food)->Unit(benchmark::kMicrosecond);

void BM_FrameWithEmptyBehaviours(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Scene scene;
    for (int i = 0; i < count; ++i) {
        scene.CreateObject("b").AddComponent<Empty>();
    }
    scene.RunFrame(0.0f); // set-ups
    for (auto _ : state) {
        scene.RunFrame(1.0f / 120.0f);
    }
    // Seconds per behaviour per frame.
    state.counters["per_behaviour"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithEmptyBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace dino
