#pragma once
// The project-wide settings read from assets/project.json: the tags and layers scene data may
// use, which layers collide, the scenes that can be loaded, the graphics quality levels and the
// clock settings. Loading validates the whole file; Apply copies what a scene keeps into it.
// Plain data once loaded; load and apply on the frame thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/DrawList.h"
#include "platform/Tag.h"

namespace dino {

class Scene;

struct ProjectSettings {
    /// Tags scene data may give an object; "Untagged" is always one of them.
    std::vector<std::string> tags{"Untagged"};
    /// Name of each layer slot; "" for a slot that is not in use. Slot 0 is "Default".
    std::array<std::string, kLayerCount> layerNames{"Default"};
    /// Bit b of entry a: layers a and b collide. Symmetric; every pair collides by default.
    std::array<std::uint32_t, kLayerCount> layerCollisions;
    /// Scene names in build order; only these can be loaded.
    std::vector<std::string> scenes;
    /// Names of the graphics quality levels in index order.
    std::vector<std::string> qualityLevels;
    /// The render settings of each quality level, parallel to qualityLevels. A level given by
    /// name only gets the defaults of its index (DefaultQualityLevelSettings).
    std::vector<QualityLevelSettings> qualityLevelSettings;
    /// Index into qualityLevels used when nothing else was chosen.
    std::int32_t defaultQualityLevel = 0;
    /// Length of one physics step in seconds.
    float fixedDeltaTime = 0.02f;
    /// Longest frame the clock accepts, in seconds; longer frames are cut to it.
    float maximumDeltaTime = 1.0f / 3.0f;
    /// Web pages the game links to: (name, address) in file order.
    std::vector<std::pair<std::string, std::string>> externalPages;
    /// The online leaderboard's server address ("" when the project names none) and the public
    /// key of the game's board (1 to 64 of A-Z a-z 0-9 _ -).
    std::string leaderboardUrl;
    std::string leaderboardBoard = "dinogrove-highscores";

    ProjectSettings() { layerCollisions.fill(0xffffffffu); }

    bool HasTag(std::string_view name) const;
    /// Slot of a named layer, or -1.
    Layer LayerNamed(std::string_view name) const;
    bool HasScene(std::string_view name) const;
    bool LayersCollide(Layer a, Layer b) const { return (layerCollisions[a & 31] >> (b & 31)) & 1u; }

    /// Gives the scene the layer names, the collision matrix and the clock settings.
    void Apply(Scene& scene) const;
};

/// The render settings a quality level has when the project names it only: from index 0 (no
/// shadow map, no multisampling, 0.75 render scale, 120 m, a quarter of the particles) up to 4
/// (4096 texel shadows, 4 samples, 350 m, every particle); shadows reach 40 m up to index 2 and
/// 60 m above it; labels in the world show within 25, 35, 50, 60 and 70 m; indices past 4 get
/// level 4's.
QualityLevelSettings DefaultQualityLevelSettings(std::size_t index);

/// Reads `assetsDir`/project.json into `out`. Each quality level is a name or an object
/// {"name", "shadowMapSize", "msaaSamples", "renderScale", "drawDistance", "particleDensity",
/// "shadowDistance", "worldLabelDistance", "postAntialias", "smallCasterDistance"}
/// whose missing keys take the defaults of its index. On any problem returns false, leaves `out` as it
/// was and appends one message per problem ("project.json: <JSON path>: <what is wrong>").
bool LoadProjectSettings(const std::filesystem::path& assetsDir, ProjectSettings& out,
                         std::vector<std::string>& problems);

} // namespace dino
