// The scene is loaded the way the game loads it, so creation steps of its behaviours run (the run
// controller, for one, swaps the placeholder dinosaur for the chosen one). That is harmless for the
// bake, which only reads the terrain and static colliders, but such a scene must not be written
// back: --save writes the scene file as it was loaded, plus the obstacle capsules that are still
// in the scene, under the tool's object.
#include "apps/dinogrove-level/LevelTool.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <map>
#include <memory>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Scripts/ExtractTreeCollidersFromTerrain.h"
#include "Scripts/GameSetup.h"
#include "platform/AssetLibrary.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Preferences.h"
#include "platform/ProjectSettings.h"
#include "platform/Scene.h"
#include "platform/SceneLoader.h"
#include "platform/SceneWriter.h"

#ifndef DINOGROVE_DEFAULT_ASSETS
#define DINOGROVE_DEFAULT_ASSETS "assets"
#endif

namespace dino::level {
namespace {

using Json = nlohmann::ordered_json;

// The names must match the IsMember list in ParseOptions, which looks each accepted command up
// here.
const std::map<std::string, Command> kCommandNames = {
    {"extract-bake-delete", Command::ExtractBakeDelete},
    {"extract-only", Command::ExtractOnly},
    {"delete-collider-objects", Command::DeleteColliderObjects},
};

/// A throw-away data dir, so that behaviours reading preferences at creation read defaults and the
/// designer's own stored settings stay untouched.
class ScratchDataDir {
public:
    ScratchDataDir() {
        // mkdtemp overwrites the trailing X characters in place, hence a writable string. If it
        // fails, path_ stays empty and the destructor removes nothing.
        std::string pattern = (std::filesystem::temp_directory_path() / "dinogrove-level-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDataDir() {
        // Selects the remove_all overload that reports through an error code, because an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void LogAll(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) {
        Log::Error(problem);
    }
}

ExtractTreeCollidersFromTerrain* FindTool(const Scene& scene, const std::string& sceneName) {
    std::vector<ExtractTreeCollidersFromTerrain*> tools;
    scene.FindComponents(tools, true);
    // None and several are both refused: with two tools there would be no telling which one the
    // commands and --save are meant for.
    if (tools.size() != 1) {
        Log::Error(fmt::format("scene \"{}\" holds {} ExtractTreeCollidersFromTerrain components; the level tool "
                               "needs exactly one, on the terrain's object",
                               sceneName, tools.size()));
        return nullptr;
    }
    return tools.front();
}

bool WriteNavMesh(NavigationSurfaceBuilder& builder, const std::filesystem::path& assetsDir) {
    if (builder.navMeshFile.empty()) {
        Log::Error("the navigation-surface builder names no navMeshFile; the baked mesh was not written");
        return false;
    }
    std::string error;
    // An empty path signals refusal, with the reason in error.
    const std::filesystem::path path = ResolveAssetPath(assetsDir, builder.navMeshFile, error);
    if (path.empty()) {
        Log::Error("navMeshFile \"" + builder.navMeshFile + "\": " + error);
        return false;
    }
    std::error_code ignored;
    // The outcome is ignored here, as the result of Save decides whether the write worked.
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (!builder.Save(path.string())) {
        return false; // Save has logged why
    }
    Log::Info("navigation mesh written to " + path.string());
    return true;
}

bool Run(Command command, ExtractTreeCollidersFromTerrain& tool, const std::filesystem::path& assetsDir) {
    switch (command) {
    case Command::ExtractBakeDelete: {
        NavigationSurfaceBuilder& builder = *tool.object().GetComponent<NavigationSurfaceBuilder>();
        // Remembered because the success of the bake is judged below by whether the builder holds
        // a different mesh afterwards.
        const auto before = builder.navMesh();
        tool.ExtractBakeDelete();
        // A bake that worked always brings a new mesh; a refused one keeps the old. A mesh baked
        // without some trees is not written: it would look sound and let enemies walk through them.
        return tool.extractionProblems().empty() && builder.navMesh() != before && WriteNavMesh(builder, assetsDir);
    }
    case Command::ExtractOnly:
        // The capsules that could be made stay in the scene even when problems turn the result
        // into a failure.
        Log::Info(fmt::format("{} obstacle capsules in the scene", tool.ExtractTreesFromTerrain()));
        return tool.extractionProblems().empty();
    case Command::DeleteColliderObjects: {
        // A menu-only operation: reached the way the editor's menu reaches it.
        const HandlerInfo* handler = tool.type().FindHandler("DestroyCachedObjects");
        handler->call(tool, *handler, {});
        return true;
    }
    }
    return false;
}

/// The capsules still in the scene, as scene-file objects placed under the tool's object.
Json CapsuleObjects(const ExtractTreeCollidersFromTerrain& tool, const ProjectSettings& settings,
                    std::vector<std::string>& problems) {
    // Copies go into an empty scene of their own so that WriteScene puts out the capsules alone,
    // without the objects that behaviours changed while the real scene loaded.
    Scene scratch;
    for (const ObjectHandle handle : tool.createdObjects()) {
        const SceneObject* capsule = tool.object().scene()->Resolve(handle);
        // createdObjects can still list capsules that a later command deleted; their handles no
        // longer resolve. After extract-bake-delete this normally leaves nothing to copy.
        if (capsule == nullptr) {
            continue;
        }
        SceneObject& copy = scratch.CreateObject(capsule->name());
        copy.SetLayer(capsule->layer());
        copy.SetStatic(capsule->isStatic());
        const Transform& from = capsule->transform();
        // The copy has no parent here, but SaveScene hangs it under the tool's object, so the
        // local values are the ones to carry over.
        copy.transform().SetLocalPosition(from.localPosition());
        copy.transform().SetLocalRotation(from.localRotation());
        copy.transform().SetLocalScale(from.localScale());
        copy.AddComponent<CapsuleCollider>(); // the primitive's own collider, at its defaults
    }
    const std::string text = WriteScene(scratch, settings, {}, problems);
    // Empty text becomes an empty array so that parsing is not attempted on it. SaveScene checks
    // problems before it uses the result.
    return text.empty() ? Json::array() : Json::parse(text).at("objects");
}

// Searches depth first, each object before its children. The pointer leads into the given tree, so
// it can be used to edit the document but must not be kept once the arrays around it change.
Json* FindToolObject(Json& objects) {
    for (Json& object : objects) {
        for (const Json& component : object.value("components", Json::array())) {
            if (component.value("type", "") == "ExtractTreeCollidersFromTerrain") {
                return &object;
            }
        }
        if (object.contains("children")) {
            if (Json* found = FindToolObject(object["children"])) {
                return found;
            }
        }
    }
    return nullptr;
}

bool SaveScene(AssetLibrary& assets, const std::string& sceneName, const ExtractTreeCollidersFromTerrain& tool) {
    std::vector<std::string> problems;
    // Fetches the scene's content from the library instead of reading the live scene, whose
    // behaviours have already altered it.
    const std::shared_ptr<const ObjectTemplate> content = assets.LoadScene(sceneName, problems);
    const std::string loaded =
        content ? WriteSceneContent(*content, assets.settings(), assets.sources(), problems) : std::string();
    Json capsules = CapsuleObjects(tool, assets.settings(), problems);
    // Any reported problem cancels the save, even if text was produced, and the scene file is not
    // touched. The capsules are collected first so that their problems are logged in the same go.
    if (loaded.empty() || !problems.empty()) {
        LogAll(problems);
        Log::Error("scene \"" + sceneName + "\" was not saved");
        return false;
    }
    Json scene = Json::parse(loaded);
    // With no capsules left the tool's object is not touched, so no needless "children" entry is
    // added.
    if (!capsules.empty()) {
        Json* owner = FindToolObject(scene["objects"]);
        // The index operator adds a null "children" if there is none, and push_back turns that
        // null into an array. Existing children are kept and the capsules follow them.
        Json& children = (*owner)["children"];
        for (Json& capsule : capsules) {
            children.push_back(std::move(capsule));
        }
    }
    const std::filesystem::path file = assets.assetsDir() / "scenes" / (sceneName + ".json");
    std::string error;
    if (!SaveTextFile(file, scene.dump(2) + "\n", error)) {
        Log::Error(error);
        return false;
    }
    // The capsules were moved from, but moving an element out leaves its slot in the array, so
    // size() still gives the right count.
    Log::Info(fmt::format("scene \"{}\" saved to {} ({} obstacle capsules in it)", sceneName, file.string(),
                          capsules.size()));
    return true;
}

} // namespace

// Never exits or prints by itself: help and errors come back as text with an exit code, and the
// caller chooses the stream.
ParseResult ParseOptions(const std::vector<std::string>& arguments) {
    ParseResult result;
    Options& o = result.options;
    CLI::App cli{"Dino Grove level tool: turns the terrain's trees into navigation obstacles and bakes the "
                 "navigation mesh. Commands run in the order given, in one process.",
                 "dinogrove-level"};
    std::vector<std::string> commands;
    cli.add_option("scene", o.scene, "Scene to load, by name (e.g. Game)")->required();
    cli.add_option("commands", commands,
                   "extract-bake-delete: extract the trees, bake, delete the capsules and write the mesh file; "
                   "extract-only: extract and leave the capsules; delete-collider-objects: delete them")
        ->required()
        ->check(CLI::IsMember({"extract-bake-delete", "extract-only", "delete-collider-objects"}));
    cli.add_flag("--save", o.save, "Write the scene back (as loaded, plus the capsules still in it)");
    cli.add_option("--assets", o.assetsDir, "Assets folder (default: the built assets)");
    // CLI11 takes a vector of arguments in reverse order and reads it from the back.
    // {"dinogrove-level", "Game", "extract-only"} turns into {"extract-only", "Game",
    // "dinogrove-level"}, so the program name ends up last, where pop_back removes it.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    if (!reversed.empty()) {
        reversed.pop_back(); // the program name
    }
    try {
        // CallForHelp is itself a kind of ParseError, so its handler has to come first or --help
        // would be reported as an error.
        cli.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        result.action = ParseResult::Action::Exit;
        result.output = cli.help();
        return result;
    } catch (const CLI::ParseError& error) {
        result.action = ParseResult::Action::Exit;
        // An error whose own code is 0 is given 2, so that the caller does not take it for
        // success.
        result.exitCode = error.get_exit_code() == 0 ? 2 : error.get_exit_code();
        result.output = std::string("dinogrove-level: ") + error.what() + "\nRun with --help for the options.\n";
        return result;
    }
    for (const std::string& name : commands) {
        // The check on the option admits only names that are in the map, so at() does not throw.
        // Order and repeats are kept.
        o.commands.push_back(kCommandNames.at(name));
    }
    if (o.assetsDir.empty()) {
        o.assetsDir = DINOGROVE_DEFAULT_ASSETS;
    }
    return result;
}

// The order of the locals matters. They are destroyed in reverse, so the scene goes first, then
// the assets and preferences it was given, then the scratch folder, and the registry last.
int RunLevelTool(const Options& options) {
    ComponentRegistry registry;
    RegisterAllComponents(registry);
    // Added on top of the common set, and before the scene is loaded, since FindTool depends on
    // finding this component there.
    registry.Add<ExtractTreeCollidersFromTerrain>();
    ProjectSettings settings;
    std::vector<std::string> problems;
    if (!LoadProjectSettings(options.assetsDir, settings, problems)) {
        LogAll(problems);
        return 1;
    }
    // The mesh is about to be baked anew: a missing or stale file must not stop the scene loading.
    NavigationSurfaceBuilder::SetReadFilesOnSceneLoad(false);
    const ScratchDataDir dataDir;
    Preferences preferences(dataDir.path());
    AssetLibrary assets(options.assetsDir, registry, settings);
    assets.SetModelImporter(GameModelImporter());
    Scene scene;
    settings.Apply(scene);
    // Preferences, services and scene source are all set before LoadSceneNow, because behaviours
    // already run their creation steps during the load.
    scene.SetPreferences(&preferences);
    ServiceSettings services;
    services.assetsDir = options.assetsDir;
    services.qualityLevels = settings.qualityLevels;
    services.defaultQualityLevel = settings.defaultQualityLevel;
    InstallServices(scene, services);
    scene.SetSceneSource(assets.SceneSource());
    if (!scene.LoadSceneNow(options.scene)) {
        return 1;
    }
    ExtractTreeCollidersFromTerrain* tool = FindTool(scene, options.scene);
    if (tool == nullptr) {
        return 1;
    }
    // The first failure ends the run: later commands are skipped and --save is not reached, though
    // a mesh file written by an earlier command remains.
    for (const Command command : options.commands) {
        if (!Run(command, *tool, options.assetsDir)) {
            return 1;
        }
    }
    // Without --save the condition is false at once and the result is 0. With it, a failed save
    // gives 1 even though all commands succeeded.
    return options.save && !SaveScene(assets, options.scene, *tool) ? 1 : 0;
}

} // namespace dino::level
