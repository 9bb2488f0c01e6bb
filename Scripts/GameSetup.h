#pragma once
// Everything a scene of this game needs before it loads: the component types scene data may name
// and the per-scene platform services. The game, the level tool, tests and benchmarks all start
// a world through here, so they run the same game.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/AssetLibrary.h"
#include "platform/ComponentType.h"

namespace dino {

class Scene;

struct ServiceSettings {
    /// The assets folder; sounds are read from its sounds/ folder.
    std::filesystem::path assetsDir;
    /// The project's graphics quality levels and the default one.
    std::vector<std::string> qualityLevels;
    int defaultQualityLevel = 2;
    /// The web pages the game links to: (name, address).
    std::vector<std::pair<std::string, std::string>> externalPages;
};

/// Every component type of the platform and of the game.
void RegisterAllComponents(ComponentRegistry& registry);
/// The importer for the models scene data names (glTF): their nodes become the template's objects.
ModelImporter GameModelImporter();
/// Installs the platform services (collision, navigation, animation, audio, input ...) into a
/// new scene, before its first load.
void InstallServices(Scene& scene, const ServiceSettings& settings);

} // namespace dino
