#pragma once
// One running world of the game: the component types, the project settings, the preference
// store, the asset library and the scene with every service installed. The game, its tests and
// the benchmarks open the world the same way, so they run the same game.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AssetLibrary.h"
#include "platform/ComponentType.h"
#include "platform/Preferences.h"
#include "platform/ProjectSettings.h"
#include "platform/Scene.h"

namespace dino::app {

class GameWorld {
public:
    /// Opens the world over `assetsDir` with the preference store in `dataDir`. Returns null and
    /// appends one message per problem when the project settings cannot be read.
    static std::unique_ptr<GameWorld> Open(const std::filesystem::path& assetsDir, const std::filesystem::path& dataDir,
                                           std::uint64_t seed, std::vector<std::string>& problems);
    ~GameWorld();
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    const ProjectSettings& settings() const { return settings_; }
    const ComponentRegistry& registry() const { return registry_; }
    Preferences& preferences() { return preferences_; }
    AssetLibrary& assets() { return assets_; }
    Scene& scene() { return *scene_; }

    /// Loads a scene of the project's list now; false (logged) when it cannot be loaded.
    bool Load(std::string_view sceneName);

private:
    GameWorld(const std::filesystem::path& assetsDir, const std::filesystem::path& dataDir, ProjectSettings settings);

    ComponentRegistry registry_;
    ProjectSettings settings_;
    Preferences preferences_;
    AssetLibrary assets_;
    std::unique_ptr<Scene> scene_;
};

/// The component types of the game, registered once for the process.
const ComponentRegistry& GameRegistry();

} // namespace dino::app
