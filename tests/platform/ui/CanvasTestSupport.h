#pragma once
// Scenes for the interface tests: the game's own HUD, cut out of the game scene's file (its
// button wiring names game objects, so it is left out), and small hand-made canvases; a canvas
// system over either, with the built font; and the input events a window would send.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/AssetLibrary.h"
#include "platform/Canvas.h"
#include "platform/Log.h"
#include "platform/ProjectSettings.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/Widgets.h"
#include "platform/internal/ui/CanvasSystemImpl.h"
#include "platform/touch/Joystick.h"

namespace dino::test {

inline float kNaN() {
    return std::numeric_limits<float>::quiet_NaN();
}

inline const std::filesystem::path kSourceAssets = std::filesystem::path(DINOGROVE_SOURCE_DIR) / "assets";
inline const std::filesystem::path kFont = std::filesystem::path(DINOGROVE_BINARY_DIR) / "assets/fonts/DejaVuSans.ttf";

// Keeps the interface's components (game behaviours are not registered here), unwired.
inline void StripWiring(nlohmann::json& object) {
    static const std::vector<std::string> kept = {"TextLabel", "Slider",         "Button",  "Toggle",
                                                  "FillImage", "Dropdown",       "Panel",   "RectPlacement",
                                                  "Canvas",    "TextInputField", "Joystick"};
    nlohmann::json components = nlohmann::json::array();
    for (auto& component : object["components"]) {
        if (std::find(kept.begin(), kept.end(), component.value("type", "")) == kept.end()) {
            continue;
        }
        if (component.contains("fields")) {
            component["fields"].erase("onClick");
        }
        components.push_back(component);
    }
    object["components"] = components;
    if (object.contains("children")) {
        for (auto& child : object["children"]) {
            StripWiring(child);
        }
    }
}

/// The HUD object of the game scene, as scene data, without its wiring.
inline nlohmann::json GameHud() {
    std::ifstream file(kSourceAssets / "scenes/Game.json");
    const nlohmann::json game = nlohmann::json::parse(file);
    for (const auto& object : game["objects"]) {
        if (object.value("name", "") == "HUD") {
            nlohmann::json hud = object;
            StripWiring(hud);
            return hud;
        }
    }
    ADD_FAILURE() << "the game scene has no HUD";
    return {};
}

inline InputEvent Pointer(InputEvent::Kind kind, Vector2 at, std::int64_t pointer = 0) {
    InputEvent event;
    event.kind = kind;
    event.position = at;
    event.pointer = pointer;
    return event;
}

inline InputEvent Key(WindowKey key, bool shift = false, bool control = false) {
    InputEvent event;
    event.kind = InputEvent::Kind::KeyDown;
    event.key = key;
    event.shift = shift;
    event.control = control;
    return event;
}

inline InputEvent Typed(std::string text) {
    InputEvent event;
    event.kind = InputEvent::Kind::Text;
    event.text = std::move(text);
    return event;
}

inline Vector2 CentreOf(const ScreenRect& rect) {
    return {rect.min.x + rect.size.x * 0.5f, rect.min.y + rect.size.y * 0.5f};
}

/// A scene whose objects come from scene data written for the test, with a canvas system.
class CanvasScene : public ::testing::Test {
protected:
    CanvasScene() {
        Log::SetQuiet(true);
        std::string pattern = (std::filesystem::temp_directory_path() / "dino-ui-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::filesystem::create_directories(dir / "scenes");
        RegisterWidgetComponents(registry);
        RegisterInputComponents(registry);
        std::vector<std::string> problems;
        EXPECT_TRUE(LoadProjectSettings(kSourceAssets, project, problems)) << ::testing::PrintToString(problems);
        project.scenes.push_back("Test");
        project.Apply(scene);
    }
    ~CanvasScene() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    /// Creates the objects of a scene holding `objects`, then the canvas system.
    void Load(const nlohmann::json& objects, CanvasSettings settings = {}) {
        std::ofstream(dir / "scenes/Test.json") << nlohmann::json{{"objects", objects}}.dump();
        AssetLibrary library(dir, registry, project);
        std::vector<std::string> problems;
        const auto content = library.LoadScene("Test", problems);
        ASSERT_NE(content, nullptr) << ::testing::PrintToString(problems);
        scene.CreateSceneContent(*content);
        settings.fontFile = kFont;
        canvas = static_cast<ui::CanvasSystemImpl*>(&InstallCanvas(scene, std::move(settings)));
    }

    void LoadHud(CanvasSettings settings = {}) { Load(nlohmann::json::array({GameHud()}), std::move(settings)); }

    /// The first object of that name.
    SceneObject& Named(const std::string& name) {
        SceneObject* found = nullptr;
        scene.ForEachObject([&](SceneObject& object) {
            if (found == nullptr && object.name() == name) {
                found = &object;
            }
        });
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    /// Where `object` was laid out last, framebuffer pixels.
    ScreenRect RectOf(const SceneObject& object) const {
        for (const ui::LaidOutNode& node : canvas->nodes()) {
            if (node.object == &object) {
                return node.rect;
            }
        }
        ADD_FAILURE() << object.name() << " was not laid out";
        return {};
    }

    bool LaidOut(const SceneObject& object) const {
        for (const ui::LaidOutNode& node : canvas->nodes()) {
            if (node.object == &object) {
                return true;
            }
        }
        return false;
    }

    /// Down and up at one spot; returns whether the interface took both.
    bool Tap(Vector2 at, std::int64_t pointer = 0) {
        const bool down = canvas->Handle(Pointer(InputEvent::Kind::PointerDown, at, pointer));
        const bool up = canvas->Handle(Pointer(InputEvent::Kind::PointerUp, at, pointer));
        return down && up;
    }

    std::filesystem::path dir;
    ComponentRegistry registry;
    ProjectSettings project;
    Scene scene;
    ui::CanvasSystemImpl* canvas = nullptr;
    UiDrawList drawn;
};

/// One object of scene data: a name, a placement and more components.
inline nlohmann::json Widget(const std::string& name, Vector2 anchor, Vector2 position, Vector2 size,
                             nlohmann::json components = nlohmann::json::array(),
                             nlohmann::json children = nlohmann::json::array()) {
    components.push_back({{"type", "RectPlacement"},
                          {"fields",
                           {{"anchorMin", {anchor.x, anchor.y}},
                            {"anchorMax", {anchor.x, anchor.y}},
                            {"position", {position.x, position.y}},
                            {"size", {size.x, size.y}}}}});
    return {{"name", name}, {"components", components}, {"children", children}};
}

/// A 1920 × 1080 canvas filling the screen, holding `children`.
inline nlohmann::json CanvasRoot(nlohmann::json children) {
    return {
        {"name", "Root"},
        {"components",
         {{{"type", "Canvas"}, {"fields", {{"referenceResolution", {1920, 1080}}}}},
          {{"type", "RectPlacement"}, {"fields", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"size", {0, 0}}}}}}},
        {"children", children}};
}

} // namespace dino::test
