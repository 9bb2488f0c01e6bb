/*
 * Assembles a world in a fixed order: settings are read first, since a failure there ends the
 * attempt, then the constructor wires importer, settings, preferences, services and scene source
 * into an empty scene. Scenes are loaded later through Load, once all of that is in place.
 */
#include "apps/dinogrove/GameWorld.h"

#include "Scripts/GameSetup.h"
#include "platform/Log.h"

namespace dino::app {

const ComponentRegistry& GameRegistry() {
    // A function-local static is initialized on the first call only, even with several threads.
    static const ComponentRegistry registry = [] {
        ComponentRegistry all;
        RegisterAllComponents(all);
        return all;
    }();
    return registry;
}

std::unique_ptr<GameWorld> GameWorld::Open(const std::filesystem::path& assetsDir, const std::filesystem::path& dataDir,
                                           std::uint64_t seed, std::vector<std::string>& problems) {
    ProjectSettings settings;
    if (!LoadProjectSettings(assetsDir, settings, problems)) {
        return nullptr;
    }
    std::unique_ptr<GameWorld> world(new GameWorld(assetsDir, dataDir, std::move(settings)));
    // Seeded before a scene can be loaded, so random draws made during loading follow the seed
    // too.
    world->scene_->random().Seed(seed);
    return world;
}

// Members are built in declaration order, so registry_ and settings_ must stay declared ahead of
// assets_, which receives them. The body reads settings_ because the parameter has been moved
// from.
GameWorld::GameWorld(const std::filesystem::path& assetsDir, const std::filesystem::path& dataDir,
                     ProjectSettings settings)
    : registry_(GameRegistry()), settings_(std::move(settings)), preferences_(dataDir),
      assets_(assetsDir, registry_, settings_), scene_(std::make_unique<Scene>()) {
    assets_.SetModelImporter(GameModelImporter());
    settings_.Apply(*scene_);
    scene_->SetPreferences(&preferences_);
    ServiceSettings services;
    services.assetsDir = assetsDir;
    services.qualityLevels = settings_.qualityLevels;
    services.defaultQualityLevel = settings_.defaultQualityLevel;
    services.externalPages = settings_.externalPages;
    InstallServices(*scene_, services);
    scene_->SetSceneSource(assets_.SceneSource());
}

// The scene goes first: its objects may still reach the store and the loaded templates.
GameWorld::~GameWorld() {
    scene_.reset();
}

bool GameWorld::Load(std::string_view sceneName) {
    if (!settings_.HasScene(sceneName)) {
        Log::Error("no scene named \"" + std::string(sceneName) + "\" in project.json");
        return false;
    }
    return scene_->LoadSceneNow(sceneName);
}

} // namespace dino::app
