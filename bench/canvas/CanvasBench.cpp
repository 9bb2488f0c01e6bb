// CPU time of building the interface's draw list for the game's whole HUD (read from the game
// scene's file, every panel open) plus 100 enemies' health bars and level labels in view: the
// frame-thread cost the canvas adds to every frame. Goal: under 150 µs.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/AssetLibrary.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Log.h"
#include "platform/ProjectSettings.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/UiDrawList.h"
#include "platform/Widgets.h"
#include "platform/touch/Joystick.h"

namespace dino {
namespace {

const std::filesystem::path kSourceAssets = std::filesystem::path(DINOGROVE_SOURCE_DIR) / "assets";
// The font comes from the build tree, while the scenes and project settings are read from the
// source tree.
const std::filesystem::path kFont = std::filesystem::path(DINOGROVE_BINARY_DIR) / "assets/fonts/DejaVuSans.ttf";

// Filters the object in place and then recurses into its children. A component without a type
// reads as "" and is dropped. An object that loses all its components still stays, so the
// hierarchy and the placement of the widgets below it are kept.
void KeepInterfaceOnly(nlohmann::json& object) {
    static const std::vector<std::string> kept = {"TextLabel", "Slider",         "Button",  "Toggle",
                                                  "FillImage", "Dropdown",       "Panel",   "RectPlacement",
                                                  "Canvas",    "TextInputField", "Joystick"};
    nlohmann::json components = nlohmann::json::array();
    for (auto& component : object["components"]) {
        if (std::find(kept.begin(), kept.end(), component.value("type", "")) != kept.end()) {
            if (component.contains("fields")) {
                component["fields"].erase("onClick");
            }
            components.push_back(component);
        }
    }
    object["components"] = components;
    if (object.contains("children")) {
        for (auto& child : object["children"]) {
            KeepInterfaceOnly(child);
        }
    }
}

/// The game's HUD and 100 enemies' bars and labels, with a canvas system over them.
struct HudWorld {
    // Writes a cut-down scene file to a scratch folder and loads it through the normal asset
    // library, so the widgets are built from the game's own data. The cameras, enemies and canvas
    // are then added in code.
    HudWorld() {
        Log::SetQuiet(true);
        // mkdtemp replaces the X's inside this string, so afterwards it holds the name of the
        // folder created.
        std::string pattern = (std::filesystem::temp_directory_path() / "dino-bench-ui-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        dir = pattern;
        std::filesystem::create_directories(dir / "scenes");
        std::ifstream gameFile(kSourceAssets / "scenes/Game.json");
        const nlohmann::json game = nlohmann::json::parse(gameFile);
        nlohmann::json objects = nlohmann::json::array();
        for (const auto& object : game["objects"]) {
            if (object.value("name", "") == "HUD") {
                // The parsed game is const, so a copy is stored first and stripped where it lies
                // in the new array. Only top-level objects are matched by name; their children
                // come along inside the copy.
                objects.push_back(object);
                KeepInterfaceOnly(objects.back());
            }
        }
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before the library reads it below.
        std::ofstream(dir / "scenes/Hud.json") << nlohmann::json{{"objects", objects}}.dump();
        ComponentRegistry registry;
        RegisterWidgetComponents(registry);
        RegisterInputComponents(registry);
        ProjectSettings project;
        std::vector<std::string> problems;
        LoadProjectSettings(kSourceAssets, project, problems);
        // The extra scene name is added before the settings reach both the scene and the library.
        project.scenes.push_back("Hud");
        project.Apply(scene);
        AssetLibrary library(dir, registry, project);
        if (const auto content = library.LoadScene("Hud", problems)) {
            scene.CreateSceneContent(*content);
        }
        scene.CreateObject("Eye").AddComponent<Camera>();
        for (int i = 0; i < 100; ++i) {
            SceneObject& enemy = scene.CreateObject("Enemy");
            // A grid of ten columns and ten rows, x from -20 to 16 and z from 8 to 53. Enemy 57
            // has column 7 and row 5, so it stands at x = 8, z = 33.
            enemy.transform().SetPosition(
                {static_cast<float>(i % 10 - 5) * 4.0f, 0.0f, 8.0f + static_cast<float>(i / 10) * 5.0f});
            SceneObject& bar = scene.CreateObject("HealthBar", &enemy.transform());
            bar.transform().SetLocalPosition({0.0f, 3.0f, 0.0f});
            auto& slider = bar.AddComponent<Slider>();
            slider.showHandle = false;
            // Fill levels cycle through 0, 1/7 up to 6/7, so the bars differ: enemy 10 gets 3/7.
            slider.SetValue(static_cast<float>(i % 7) / 7.0f);
            SceneObject& label = scene.CreateObject("LevelLabel", &enemy.transform());
            label.transform().SetLocalPosition({0.0f, 3.4f, 0.0f});
            auto& text = label.AddComponent<TextLabel>();
            // Levels run from 1 to 12, which mixes labels of one and two digits.
            text.SetText(std::to_string(1 + i % 12));
            text.shadow = true;
            text.bold = true;
        }
        CanvasSettings settings;
        settings.fontFile = kFont;
        // The farthest enemy is about 57 units from the origin, so measured from there this
        // distance takes in the whole grid. A smaller value could drop labels and make the
        // measured work lighter.
        settings.worldLabelDistance = 80.0f;
        canvas = &InstallCanvas(scene, settings);
    }
    ~HudWorld() {
        // The error_code overload is used so that a failed removal does not throw out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::filesystem::path dir;
    Scene scene;
    CanvasSystem* canvas = nullptr;
};

void BM_BuildHudAndEnemyLabels(benchmark::State& state) {
    HudWorld world;
    UiDrawList list;
    world.canvas->Build(1920, 1080, 0.016f, list); // rasterises the glyphs once, as the first frame would
    for (auto _ : state) {
        world.canvas->Build(1920, 1080, 0.016f, list);
        // Makes the vertex data count as used, so the compiler cannot discard the work that
        // produced it.
        benchmark::DoNotOptimize(list.vertices.data());
    }
    // Both figures describe the last build only; they are plain counts, not divided by the
    // iterations.
    state.counters["vertices"] = static_cast<double>(list.vertices.size());
    state.counters["draw_calls"] = static_cast<double>(list.commands.size());
}
// Counts CPU time of the whole process, so work done on other threads would be included too.
BENCHMARK(BM_BuildHudAndEnemyLabels)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace
} // namespace dino
