// Every file is read at most once per library: its content, or the problems that refused it,
// stay in the cache under its path without ".json" ("scenes/Game", "templates/food/apple").
// Template references load the referenced file on the spot; the chain of files being loaded
// is kept so that a file reached again through its own references is refused as a cycle, and
// a loaded template keeps the templates it refers to alive.
#include "platform/AssetLibrary.h"

#include <algorithm>

#include "platform/SceneLoader.h"
#include "platform/internal/scenedata/JsonFile.h"
#include "platform/internal/scenedata/ObjectReader.h"

namespace dino {
namespace {

constexpr std::string_view kScenesFolder = "scenes/";
constexpr std::string_view kTemplatesFolder = "templates/";

class LoadedTemplate final : public ObjectTemplate {
public:
    using ObjectTemplate::ObjectTemplate;
    std::vector<std::shared_ptr<const ObjectTemplate>> dependencies;
};

std::string LastSegment(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace

struct AssetLibrary::Entry {
    std::shared_ptr<const ObjectTemplate> content; // null when the file was refused
    std::vector<std::string> problems;             // why it was refused, its references' too
};

AssetLibrary::AssetLibrary(std::filesystem::path assetsDir, const ComponentRegistry& registry, ProjectSettings settings)
    : assetsDir_(std::move(assetsDir)), registry_(registry), settings_(std::move(settings)) {}

AssetLibrary::~AssetLibrary() = default;

std::shared_ptr<const ObjectTemplate> AssetLibrary::LoadScene(std::string_view name,
                                                              std::vector<std::string>& problems) {
    if (!settings_.HasScene(name)) {
        problems.push_back("scene " + scenedata::Quoted(name) + " is not in the scene list of project.json");
        return nullptr;
    }
    const std::string key = std::string(kScenesFolder) + std::string(name);
    std::string error;
    if (name.find('/') != std::string_view::npos || ResolveAssetPath(assetsDir_, key + ".json", error).empty()) {
        problems.push_back("scene " + scenedata::Quoted(name) + ": " + (error.empty() ? "not a scene name" : error));
        return nullptr;
    }
    return Load(key, problems);
}

std::shared_ptr<const ObjectTemplate> AssetLibrary::LoadTemplate(std::string_view path,
                                                                 std::vector<std::string>& problems) {
    std::string error;
    std::shared_ptr<const ObjectTemplate> loaded = FindTemplate(path, problems, error);
    if (loaded == nullptr && !error.empty()) {
        problems.push_back("template " + scenedata::Quoted(path) + ": " + error);
    }
    return loaded;
}

std::shared_ptr<const ObjectTemplate>
AssetLibrary::FindTemplate(std::string_view path, std::vector<std::string>& problems, std::string& error) {
    const std::string key = std::string(kTemplatesFolder) + std::string(path);
    // A cached file was checked when it was first named, and is never one still being loaded.
    if (cache_.count(key) != 0) {
        return Load(key, problems);
    }
    if (path.size() >= 5 && path.substr(path.size() - 5) == ".json") {
        error = "write template paths without \".json\"";
        return nullptr;
    }
    // The text is judged as written; where it leads, from the assets folder.
    if (ResolveAssetPath(assetsDir_ / kTemplatesFolder, path, error).empty() ||
        ResolveAssetPath(assetsDir_, key + ".json", error).empty()) {
        return nullptr;
    }
    const auto loadingAt = std::find(loading_.begin(), loading_.end(), key);
    if (loadingAt != loading_.end()) {
        error = "template cycle: ";
        for (auto it = loadingAt; it != loading_.end(); ++it) {
            error += it->substr(kTemplatesFolder.size()) + " -> ";
        }
        error += std::string(path);
        return nullptr;
    }
    if (static_cast<int>(loading_.size()) > kMaxTemplateChain) {
        error = "templates refer to templates more than " + std::to_string(kMaxTemplateChain) + " deep";
        return nullptr;
    }
    return Load(key, problems);
}

std::shared_ptr<const ObjectTemplate> AssetLibrary::Load(const std::string& key, std::vector<std::string>& problems) {
    auto cached = cache_.find(key);
    if (cached == cache_.end()) {
        auto entry = std::make_unique<Entry>();
        loading_.push_back(key);
        Read(key, *entry);
        loading_.pop_back();
        cached = cache_.emplace(key, std::move(entry)).first;
    }
    const Entry& entry = *cached->second;
    problems.insert(problems.end(), entry.problems.begin(), entry.problems.end());
    return entry.content;
}

void AssetLibrary::Read(const std::string& key, Entry& entry) {
    const bool isScene = key.rfind(kScenesFolder, 0) == 0;
    const std::string path = key.substr(isScene ? kScenesFolder.size() : kTemplatesFolder.size());
    scenedata::Problems problems(key + ".json", entry.problems);
    scenedata::Json json;
    if (!scenedata::ReadJsonFile(assetsDir_ / (key + ".json"), json, problems)) {
        return;
    }
    const auto resolve = [this, &problems](const std::string& referenced, std::string& error) {
        std::vector<std::string> inner;
        std::shared_ptr<const ObjectTemplate> found = FindTemplate(referenced, inner, error);
        // The referenced file's own problems come first, so the reason stands before the
        // reference that ran into it.
        for (std::string& problem : inner) {
            if (std::find(problems.out().begin(), problems.out().end(), problem) == problems.out().end()) {
                problems.out().push_back(std::move(problem));
            }
        }
        if (found == nullptr && error.empty()) {
            error = "template " + scenedata::Quoted(referenced) + " cannot be loaded";
        }
        return found;
    };
    const scenedata::ReaderEnvironment environment{registry_, settings_, assetsDir_, importer_, resolve};
    auto content = std::make_shared<LoadedTemplate>(path, isScene ? path : LastSegment(path));
    scenedata::ObjectReader reader(environment, problems);
    if (isScene) {
        reader.ReadScene(json, *content);
    } else {
        reader.ReadTemplate(json, *content);
    }
    if (problems.count() != 0) {
        return;
    }
    content->dependencies = std::move(reader.dependencies());
    sources_.merge(reader.sources());
    entry.content = std::move(content);
}

dino::SceneSource AssetLibrary::SceneSource() {
    return [this](std::string_view name, std::string& error) {
        std::vector<std::string> problems;
        std::shared_ptr<const ObjectTemplate> content = LoadScene(name, problems);
        error.clear();
        for (const std::string& problem : problems) {
            error += (error.empty() ? "" : "\n") + problem;
        }
        return content;
    };
}

void AssetLibrary::ClearCache() {
    cache_.clear();
    sources_.clear();
}

} // namespace dino
