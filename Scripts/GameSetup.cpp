/*
 * Prepares the engine for the game in two independent parts. RegisterAllComponents fills a
 * registry with the component types that scene data may name, and InstallServices puts the
 * per-scene services such as physics, audio and input into a scene. GameModelImporter supplies the
 * function that turns a model file into template objects. Both the registry and the services have
 * to be in place before a scene loads.
 */
#include "Scripts/GameSetup.h"

#include "Scripts/Billboard2D.h"
#include "Scripts/ChangeRadiusFX.h"
#include "Scripts/DinoControll.h"
#include "Scripts/Enemy.h"
#include "Scripts/ExtractTreeCollidersFromTerrain.h"
#include "Scripts/FPSCounter.h"
#include "Scripts/Food.h"
#include "Scripts/FoodPickup.h"
#include "Scripts/GameController.h"
#include "Scripts/GameData/RegisterGameDataComponents.h"
#include "Scripts/MainMenu/CharacterSelector.h"
#include "Scripts/MainMenu/DisplayOptionsPanel.h"
#include "Scripts/MainMenu/LeaderboardManager.h"
#include "Scripts/MainMenu/MainMenuController.h"
#include "Scripts/MainMenu/MusicController.h"
#include "Scripts/MainMenu/RotateDinoDisplay.h"
#include "Scripts/PlayerAttackCollider.h"
#include "Scripts/PlayerController.h"
#include "Scripts/PowerUp.h"
#include "Scripts/SFXController.h"
#include "Scripts/SpawnManager.h"
#include "Scripts/Spin.h"
#include "Scripts/TouchController.h"
#include "platform/Animator.h"
#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Keyboard.h"
#include "platform/Model.h"
#include "platform/Navigation.h"
#include "platform/Particles.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/Terrain.h"
#include "platform/Toast.h"
#include "platform/Widgets.h"
#include "platform/camera/FollowCameraRig.h"
#include "platform/leaderboard/LeaderboardClient.h"
#include "platform/touch/FingerTaps.h"
#include "platform/touch/Joystick.h"

namespace dino {

// The platform's types go in by group through their own functions, and the game data types follow
// the same way.
void RegisterAllComponents(ComponentRegistry& registry) {
    RegisterTerrainComponents(registry);
    RegisterPhysicsComponents(registry);
    RegisterNavigationComponents(registry);
    RegisterWidgetComponents(registry);
    RegisterModelComponents(registry);
    RegisterAudioComponents(registry);
    RegisterInputComponents(registry);
    RegisterCameraComponents(registry);
    RegisterParticleComponents(registry);
    RegisterRenderComponents(registry);
    RegisterGameDataComponents(registry);

    // The game's behaviours are added one by one, so a new behaviour that scene data should name
    // needs its own line here.
    registry.Add<GameController>();
    registry.Add<PlayerController>();
    registry.Add<PlayerAttackCollider>();
    registry.Add<DinoControll>();
    registry.Add<Food>();
    registry.Add<FoodPickup>();
    registry.Add<PowerUp>();
    registry.Add<Enemy>();
    registry.Add<SpawnManager>();
    registry.Add<SFXController>();
    registry.Add<MusicController>();
    registry.Add<FPSCounter>();
    registry.Add<Billboard2D>();
    registry.Add<ChangeRadiusFX>();
    registry.Add<RotateDinoDisplay>();
    registry.Add<Spin>();
    registry.Add<TouchController>();
    registry.Add<ExtractTreeCollidersFromTerrain>();
    registry.Add<MainMenuController>();
    registry.Add<CharacterSelector>();
    registry.Add<DisplayOptionsPanel>();
    registry.Add<LeaderboardManager>();
}

// The lambda captures nothing, so the importer can be copied and kept freely. It only reorders the
// arguments: ImportModel takes the path first.
ModelImporter GameModelImporter() {
    return [](ObjectTemplate& owner, SceneObject& into, const std::string& fullPath) {
        return ImportModel(fullPath, owner, into);
    };
}

void InstallServices(Scene& scene, const ServiceSettings& settings) {
    PhysicsWorld::Install(scene);
    InstallNavigation(scene);
    InstallAnimation(scene);
    // An empty assets folder is passed on as an empty path. Appending to it would give the
    // relative path "sounds", which would be looked up in the working directory.
    InstallAudio(
        scene, AudioClipLibrary(settings.assetsDir.empty() ? std::filesystem::path{} : settings.assetsDir / "sounds"));
    InstallParticles(scene);
    InstallKeyboard(scene);
    InstallFingerTaps(scene);
    ApplicationSettings application;
    // The level names and the default index are replaced together, because the index only has
    // meaning within its own list. With no names given, defaultQualityLevel is ignored and the
    // application's own defaults stay.
    if (!settings.qualityLevels.empty()) {
        application.qualityLevels = settings.qualityLevels;
        application.defaultQualityLevel = settings.defaultQualityLevel;
    }
    // The settings carry plain pairs, which keeps the application's page type out of the header;
    // they are converted here.
    std::vector<ExternalPage> pages;
    for (const auto& [name, address] : settings.externalPages) {
        pages.push_back({name, address});
    }
    // The pages are set on the application that the install call returns, so they are known before
    // the menu asks for an address.
    InstallApplication(scene, application).SetPages(std::move(pages));
    InstallToasts(scene);
    // Unconnected until the application gives it a server.
    InstallLeaderboardClient(scene);
}

} // namespace dino
