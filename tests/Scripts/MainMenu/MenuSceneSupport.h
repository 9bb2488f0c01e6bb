#pragma once
// The menu scene as it ships, in the game's own world on the built assets, with a throw-away data
// dir. Tests press its buttons as a player does (Button::Click on the real widgets) and read what
// the store and the next scene got.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Scripts/GameData/StoredKeys.h"
#include "Scripts/MainMenu/CharacterSelector.h"
#include "Scripts/MainMenu/MainMenuController.h"
#include "apps/dinogrove/GameWorld.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace dino::test {

class MenuSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        static std::mt19937_64 names(std::random_device{}());
        dataDir = std::filesystem::temp_directory_path() / ("dinogrove-menu-test-" + std::to_string(names()));
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
    }
    void TearDown() override {
        world.reset();
        std::filesystem::remove_all(dataDir);
        Log::SetQuiet(false);
    }

    /// Opens the world; a test may write the store before Start.
    void Open(std::uint64_t seed = 1) {
        std::vector<std::string> problems;
        world = app::GameWorld::Open(DINOGROVE_ASSETS_DIR, dataDir, seed, problems);
        ASSERT_NE(world, nullptr) << (problems.empty() ? "" : problems.front());
    }
    /// Loads the menu and runs its set-up frame.
    void Start() {
        if (world == nullptr) {
            Open();
        }
        ASSERT_TRUE(world->Load("MainMenu"));
        Frames(1);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            world->scene().RunFrame(1.0f / 60.0f);
        }
    }
    /// Runs frames until the named scene is loaded and set up.
    void FramesUntil(std::string_view sceneName) {
        for (int i = 0; i < 10 && world->scene().activeSceneName() != sceneName; ++i) {
            Frames(1);
        }
        ASSERT_EQ(world->scene().activeSceneName(), sceneName);
        Frames(1);
    }

    MainMenuController& menu() const { return *MainMenuController::Instance; }
    CharacterSelector& selector() const { return *world->scene().FindComponent<CharacterSelector>(true); }
    Preferences& store() const { return world->preferences(); }
    Application& application() const { return *Application::Of(world->scene()); }

    /// The first live object of that name (under `within` when given), inactive ones included.
    SceneObject* Find(std::string_view name, const SceneObject* within = nullptr) const {
        SceneObject* found = nullptr;
        world->scene().ForEachObject([&](SceneObject& object) {
            if (found == nullptr && object.name() == name && (within == nullptr || IsUnder(object, *within))) {
                found = &object;
            }
        });
        return found;
    }
    /// Presses the named button as a player would; false when it is not there.
    bool Press(std::string_view name, const SceneObject* within = nullptr) const {
        SceneObject* object = Find(name, within);
        Button* button = object != nullptr ? object->GetComponent<Button>() : nullptr;
        if (button == nullptr) {
            ADD_FAILURE() << "no button " << name;
            return false;
        }
        button->Click();
        return true;
    }
    static bool IsUnder(const SceneObject& object, const SceneObject& ancestor) {
        for (const Transform* at = &object.transform(); at != nullptr; at = at->parent()) {
            if (&at->object() == &ancestor) {
                return true;
            }
        }
        return false;
    }
    static Color ImageColour(const SceneObject* option) { return option->GetComponent<FillImage>()->colour(); }

    std::filesystem::path dataDir;
    std::unique_ptr<app::GameWorld> world;
};

inline bool SameColour(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

inline const Color kHighlight{47.0f / 255.0f, 123.0f / 255.0f, 59.0f / 255.0f, 1.0f};
inline const Color kPlain{0.5f, 0.5f, 0.5f, 1.0f};

} // namespace dino::test
