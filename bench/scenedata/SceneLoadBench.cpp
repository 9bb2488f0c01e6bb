// Load time of a scene of about a thousand objects: 100 root objects with 9 children each, every
// object with a component of plain values and one of references (to objects, components, a
// template and a wired handler), as the game scene's food holders and enemy objects look.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/AssetLibrary.h"
#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneWriter.h"

namespace dino {
namespace {

// The numbers must agree with kKindNames, the table given to the field description: the scene text
// says "Rare", which stands for 1 here.
enum class Kind : std::int32_t { Plain = 0, Rare = 1, Epic = 2 };
const EnumTable kKindNames = {{"Plain", 0}, {"Rare", 1}, {"Epic", 2}};

class Values : public Behaviour {
public:
    // The strings here are the keys used under "fields" in the JSON built by Assets, and "Values"
    // is both the component's "type" and the suffix of references such as "@o7_0/Values". Renaming
    // one means changing that text too.
    static void Describe(ComponentTypeBuilder<Values>& type) {
        type.Name("Values")
            .Field("points", &Values::points)
            .Field("speed", &Values::speed)
            .Field("label", &Values::label)
            .Field("offset", &Values::offset)
            .Field("kind", &Values::kind, kKindNames)
            .Field("weights", &Values::weights);
    }
    std::int32_t points = 0;
    float speed = 0.0f;
    std::string label;
    Vector3 offset;
    Kind kind = Kind::Plain;
    std::vector<float> weights;
};

// One field for each kind of reference the scene text holds: an object, a component on another
// object, a template and an event wired to a handler.
class Links : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Links>& type) {
        type.Name("Links")
            .Field("target", &Links::target)
            .Field("values", &Links::values)
            .Field("spawn", &Links::spawn)
            .Field("onHit", &Links::onHit)
            .Handler("Hit", &Links::Hit);
    }
    Transform* target = nullptr;
    Values* values = nullptr;
    const ObjectTemplate* spawn = nullptr;
    Event<> onHit;
    // Empty on purpose of the data: the wiring in the scene text needs a handler by this name to
    // point at, and no work of its own is measured.
    void Hit() {}
};

// The project on disk that the benchmarks share, with the registry and settings needed to read it.
struct Assets {
    std::filesystem::path dir;
    ComponentRegistry registry;
    ProjectSettings settings;

    Assets() {
        Log::SetQuiet(true);
        // The process id keeps two runs at the same time from writing into, or deleting, each
        // other's folder.
        dir = std::filesystem::temp_directory_path() / ("dinogrove-bench-scenedata-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates/food");
        settings.scenes = {"Big"};
        // Both the food templates and the scene's objects carry this tag.
        settings.tags.push_back("Food");
        registry.Add<Values>();
        registry.Add<Links>();
        for (int t = 0; t < 5; ++t) {
            // The stream is a temporary, so the file is flushed and closed at the end of the
            // statement, before anything loads it.
            std::ofstream(dir / ("templates/food/item" + std::to_string(t) + ".json"))
                << R"({"name": "Item", "tag": "Food", "components": [{"type": "Values", "fields": {"points": )" << t
                << "}}]}";
        }
        std::ofstream(dir / "scenes/Big.json") << SceneText();
    }
    ~Assets() { std::filesystem::remove_all(dir); }

    // Returns one object's JSON without its closing brace, so that SceneText can add "children" to
    // a root before closing it.
    static std::string ObjectText(int root, int child) {
        const std::string id = "o" + std::to_string(root) + "_" + std::to_string(child);
        // Links the ten objects under a root into a ring: o7_0 points at o7_1, which comes later
        // in the text, and o7_9 wraps round to o7_0. References therefore run both forwards and
        // backwards.
        const std::string next = "o" + std::to_string(root) + "_" + std::to_string((child + 1) % 10);
        return R"({"id": ")" + id + R"(", "name": "Object )" + id + R"(", "tag": "Food",
            "transform": {"position": [)" +
               std::to_string(root) + ", 0.5, " + std::to_string(child) +
               R"(], "rotation": [0, 45, 0]},
            "components": [
                {"type": "Values", "fields": {"points": 3, "speed": 1.5, "label": "food", "offset": [0, 1, 0],
                 "kind": "Rare", "weights": [0.1, 0.2, 0.3]}},
                {"type": "Links", "fields": {"target": "@)" +
               next + R"(", "values": "@)" + next + R"(/Values",
                 "spawn": "template:food/item)" +
               std::to_string(child % 5) + R"(",
                 "onHit": [{"target": "@)" +
               id + R"(/Links", "call": "Hit"}]}}
            ])";
    }

    static std::string SceneText() {
        std::string text = R"({"objects": [)";
        for (int root = 0; root < 100; ++root) {
            text += (root == 0 ? "" : ",") + ObjectText(root, 0);
            // Child 0 is the root itself, left open by ObjectText; children 1 to 9 are closed one
            // by one, and the "]}" after the loop closes the list and the root.
            text += R"(, "children": [)";
            for (int child = 1; child < 10; ++child) {
                text += (child == 1 ? "" : ",") + ObjectText(root, child) + "}";
            }
            text += "]}";
        }
        return text + "]}";
    }
};

// Built on first use and kept until the program exits, so writing the files falls outside the
// timed loops, and the folder is removed at exit.
Assets& SharedAssets() {
    static Assets assets;
    return assets;
}

void BM_LoadSceneOfAThousandObjects(benchmark::State& state) {
    Assets& assets = SharedAssets();
    for (auto _ : state) {
        // A new library for each iteration, so that no load can draw on what an earlier library
        // object held. Its construction and destruction are part of the measured time.
        AssetLibrary library(assets.dir, assets.registry, assets.settings);
        std::vector<std::string> problems;
        auto content = library.LoadScene("Big", problems);
        // The text defines 100 × 10 = 1,000 objects, and the loaded content holds one more. A
        // different count stops the benchmark instead of timing a partial load.
        if (content == nullptr || content->objects().size() != 1001) {
            state.SkipWithError("the scene did not load");
            return;
        }
        benchmark::DoNotOptimize(content);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LoadSceneOfAThousandObjects)->Unit(benchmark::kMillisecond);

// Times only the step from loaded content to live objects: the JSON is read once before the loop.
// The scene is local to the loop body, so its teardown is timed as well.
void BM_CreateLoadedSceneOfAThousandObjects(benchmark::State& state) {
    Assets& assets = SharedAssets();
    AssetLibrary library(assets.dir, assets.registry, assets.settings);
    std::vector<std::string> problems;
    auto content = library.LoadScene("Big", problems);
    for (auto _ : state) {
        Scene scene;
        scene.CreateSceneContent(*content);
        benchmark::DoNotOptimize(scene.objectCount());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CreateLoadedSceneOfAThousandObjects)->Unit(benchmark::kMillisecond);

void BM_WriteSceneOfAThousandObjects(benchmark::State& state) {
    Assets& assets = SharedAssets();
    AssetLibrary library(assets.dir, assets.registry, assets.settings);
    std::vector<std::string> problems;
    auto content = library.LoadScene("Big", problems);
    for (auto _ : state) {
        // Writes the same content each time; an empty result counts as failure.
        const std::string text = WriteSceneContent(*content, assets.settings, library.sources(), problems);
        if (text.empty()) {
            state.SkipWithError("the scene could not be written");
            return;
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_WriteSceneOfAThousandObjects)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dino
