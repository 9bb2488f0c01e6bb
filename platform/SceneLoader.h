#pragma once
// The rules every scene-data file is held to, and the whole-folder check behind
// `dinogrove --check-assets`. Loading itself goes through AssetLibrary; docs/scene-data.md
// describes the file format for level designers. Any thread, as long as the registry is not
// being changed.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AssetLibrary.h"
#include "platform/AssetPaths.h"
#include "platform/ComponentType.h"

namespace dino {

/// Larger files are refused before they are parsed.
inline constexpr std::size_t kMaxSceneFileBytes = 16u * 1024u * 1024u;
/// Deeper nesting of JSON arrays and objects is refused before it is parsed.
inline constexpr int kMaxSceneFileDepth = 64;
/// Farthest a scene file may place an object from its parent, in metres, on any axis.
inline constexpr float kMaxScenePosition = 1e5f;
/// Largest scale factor (in magnitude) a scene file may give an object on any axis.
inline constexpr float kMaxSceneScale = 1e4f;
/// Longest chain of templates referencing templates.
inline constexpr int kMaxTemplateChain = 32;

/// Loads and validates project.json, every scene of its scene list and every template under
/// templates/, and returns every problem found (empty: the assets are sound). Models go through
/// `importer`; without one an object naming a model is a problem.
std::vector<std::string> CheckAssets(const std::filesystem::path& assetsDir, const ComponentRegistry& registry,
                                     const ModelImporter& importer = {});

} // namespace dino
