#pragma once
// Loads scenes and object templates from the JSON files under the assets folder, validating each
// file against the registered component types and the project settings, and keeps every loaded
// file for the rest of the run: a template is read once however often it is referenced. A file
// with any problem loads nothing and reports one message per problem. Frame-thread only.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ComponentType.h"
#include "platform/ObjectTemplate.h"
#include "platform/ProjectSettings.h"
#include "platform/Scene.h"

namespace dino {

/// Fills `into` (an object of `owner`) from the model file at `fullPath`: child objects, meshes,
/// animators. Returns "" on success or a message saying what is wrong with the file.
using ModelImporter = std::function<std::string(ObjectTemplate& owner, SceneObject& into, const std::string& fullPath)>;

/// What the loader knew of one loaded object beyond its state: the id it was written with, the
/// model file it names, how many of its components the file declared (any after those came from
/// the model) and whether the model importer made the object. The scene writer uses it to write
/// an object back as it was written.
struct ObjectSource {
    std::string id;    // "" when the file gave none
    std::string model; // "" when the object names no model
    std::size_t declaredComponents = 0;
    bool fromModel = false;
};
using SourceMap = std::unordered_map<const SceneObject*, ObjectSource>;

class AssetLibrary {
public:
    /// A library over `assetsDir`. `registry` must outlive the library and everything it loads.
    AssetLibrary(std::filesystem::path assetsDir, const ComponentRegistry& registry, ProjectSettings settings);
    ~AssetLibrary();
    AssetLibrary(const AssetLibrary&) = delete;
    AssetLibrary& operator=(const AssetLibrary&) = delete;

    // --- Queries -------------------------------------------------------------------------------

    const std::filesystem::path& assetsDir() const { return assetsDir_; }
    const ProjectSettings& settings() const { return settings_; }
    /// The source of every object of every file loaded so far, keyed by the loaded template's
    /// own objects (not by their instances; see MatchSources in SceneWriter.h).
    const SourceMap& sources() const { return sources_; }

    // --- Loading -------------------------------------------------------------------------------

    /// The importer that "model" entries go through; without one they are refused.
    void SetModelImporter(ModelImporter importer) { importer_ = std::move(importer); }

    /// The content of scenes/<name>.json: the template root's children are the scene's root
    /// objects. The name must be in the project's scene list. Returns null and appends the
    /// problems when the scene (or a template it references) cannot be loaded. Cached.
    std::shared_ptr<const ObjectTemplate> LoadScene(std::string_view name, std::vector<std::string>& problems);
    /// The template in templates/<path>.json (path without ".json", e.g. "food/apple"), with the
    /// templates it references. Returns null and appends the problems on failure. Cached, and a
    /// failure is remembered too: a broken file is read and reported once per library.
    std::shared_ptr<const ObjectTemplate> LoadTemplate(std::string_view path, std::vector<std::string>& problems);
    /// A scene source for Scene::SetSceneSource, reading through this library; it must not
    /// outlive the library. Its error text holds every problem, one per line.
    dino::SceneSource SceneSource();
    /// Forgets every cached file (what scenes and templates already hold stays alive).
    void ClearCache();

private:
    struct Entry;
    /// Null with `error` set (bad path, cycle, chain too long) or with the file's problems
    /// appended to `problems` (error empty).
    std::shared_ptr<const ObjectTemplate> FindTemplate(std::string_view path, std::vector<std::string>& problems,
                                                       std::string& error);
    std::shared_ptr<const ObjectTemplate> Load(const std::string& key, std::vector<std::string>& problems);
    void Read(const std::string& key, Entry& entry);

    std::filesystem::path assetsDir_;
    const ComponentRegistry& registry_;
    ProjectSettings settings_;
    ModelImporter importer_;
    std::unordered_map<std::string, std::unique_ptr<Entry>> cache_;
    std::vector<std::string> loading_; // keys being loaded, outermost first, to catch cycles
    SourceMap sources_;
};

} // namespace dino
