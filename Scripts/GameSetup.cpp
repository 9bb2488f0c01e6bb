#include "Scripts/GameSetup.h"

#include "Scripts/FPSCounter.h"
#include "Scripts/GameController.h"
#include "Scripts/GameData/RegisterGameDataComponents.h"
#include "Scripts/SpawnManager.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/Terrain.h"
#include "platform/Widgets.h"

namespace dino {

void RegisterAllComponents(ComponentRegistry& registry) {
    RegisterTerrainComponents(registry);
    RegisterPhysicsComponents(registry);
    RegisterNavigationComponents(registry);
    RegisterWidgetComponents(registry);
    RegisterGameDataComponents(registry);
    registry.Add<GameController>();
    registry.Add<SpawnManager>();
    registry.Add<FPSCounter>();
}

void InstallServices(Scene& scene) {
    PhysicsWorld::Install(scene);
    InstallNavigation(scene);
}

} // namespace dino
