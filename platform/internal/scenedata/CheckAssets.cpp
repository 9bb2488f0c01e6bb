/*
 * Finds the problems of a whole assets folder by loading it. CheckAssets reads the project
 * settings, then loads the listed scenes and after them the templates found on disk through one
 * AssetLibrary, whose cache spares a shared template a second read. The loaded content is dropped;
 * the list of distinct problems is the result, and it is empty when nothing was refused.
 */
#include <algorithm>
#include <system_error>

#include "platform/SceneLoader.h"

namespace dino {
namespace {

/// Template paths ("food/apple") of every .json file under templates/, sorted so the report
/// reads the same on every machine.
std::vector<std::string> TemplatePaths(const std::filesystem::path& templatesDir, std::vector<std::string>& problems) {
    std::vector<std::string> paths;
    std::error_code error;
    // A missing templates folder is not reported; it yields no paths.
    if (!std::filesystem::exists(templatesDir, error)) {
        return paths;
    }
    std::filesystem::recursive_directory_iterator it(templatesDir, error);
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error) || it->path().extension() != ".json") {
            continue;
        }
        std::filesystem::path relative = it->path().lexically_relative(templatesDir);
        // Turns "food/apple.json" into "food/apple"; generic_string writes forward slashes on
        // Windows too, which is the form LoadTemplate builds its keys from.
        relative.replace_extension();
        paths.push_back(relative.generic_string());
    }
    if (error) {
        problems.push_back("templates: cannot be listed: " + error.message());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

std::vector<std::string> CheckAssets(const std::filesystem::path& assetsDir, const ComponentRegistry& registry,
                                     const ModelImporter& importer) {
    std::vector<std::string> problems;
    ProjectSettings settings;
    if (!LoadProjectSettings(assetsDir, settings, problems)) {
        // Without settings there is no scene list to walk and no tags or layers to check against.
        return problems;
    }
    AssetLibrary library(assetsDir, registry, settings);
    library.SetModelImporter(importer);
    for (const std::string& scene : settings.scenes) {
        library.LoadScene(scene, problems);
    }
    for (const std::string& path : TemplatePaths(assetsDir / "templates", problems)) {
        library.LoadTemplate(path, problems);
    }
    // A broken template is reported by every file that reaches it; say it once.
    std::vector<std::string> unique;
    for (std::string& problem : problems) {
        // The linear search keeps the problems in the order they were first met.
        if (std::find(unique.begin(), unique.end(), problem) == unique.end()) {
            unique.push_back(std::move(problem));
        }
    }
    return unique;
}

} // namespace dino
