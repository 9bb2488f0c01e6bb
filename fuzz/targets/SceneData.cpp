// The scene-data reader and validator: the first byte picks a scene, a template or project.json,
// the rest is the file. Scenes and templates are read against a fixed project and every component
// type of the game, so references, rules and after-load hooks all run.
#include <memory>
#include <vector>

#include "Scripts/GameSetup.h"
#include "fuzz/targets/FuzzSupport.h"
#include "platform/AssetLibrary.h"
#include "platform/ProjectSettings.h"
#include "platform/SceneLoader.h"

namespace dino::fuzz {
namespace {

constexpr const char* kProject = R"({"tags": ["Player", "Enemy", "SFXController"],
  "layers": ["Default", "Ground", "Player", "Enemies", "UI"], "scenes": ["Main"]})";

struct World {
    World() {
        RegisterAllComponents(registry);
        const auto project = ScratchDir() / "scene-data" / "project.json";
        WriteInput(project, reinterpret_cast<const std::uint8_t*>(kProject), std::char_traits<char>::length(kProject));
        std::vector<std::string> problems;
        LoadProjectSettings(project.parent_path(), settings, problems);
    }
    ComponentRegistry registry;
    ProjectSettings settings;
};

} // namespace

DINO_FUZZ_ENTRY(FuzzSceneData) {
    static World world;
    if (size == 0) {
        return 0;
    }
    const auto assets = ScratchDir() / "scene-data";
    std::vector<std::string> problems;
    switch (data[0] % 3) {
    case 0: {
        WriteInput(assets / "scenes" / "Main.json", data + 1, size - 1);
        AssetLibrary library(assets, world.registry, world.settings);
        library.LoadScene("Main", problems);
        break;
    }
    case 1: {
        WriteInput(assets / "templates" / "t.json", data + 1, size - 1);
        AssetLibrary library(assets, world.registry, world.settings);
        library.LoadTemplate("t", problems);
        break;
    }
    default: {
        const auto other = ScratchDir() / "project-settings";
        WriteInput(other / "project.json", data + 1, size - 1);
        ProjectSettings settings;
        LoadProjectSettings(other, settings, problems);
        break;
    }
    }
    return 0;
}

} // namespace dino::fuzz
