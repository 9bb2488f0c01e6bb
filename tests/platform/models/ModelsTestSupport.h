#pragma once
// Shared helpers of the model suite: a scratch folder for the run, the generated raptor model
// written once into it, file helpers, and lookups by name path.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Model.h"
#include "platform/ObjectTemplate.h"
#include "platform/SceneObject.h"
#include "tools/dinomodels/DinoModels.h"

namespace dino::test {

/// A folder for this test run, removed when the run ends.
inline const std::filesystem::path& ScratchDir() {
    struct Dir {
        std::filesystem::path path;
        Dir() {
            path = std::filesystem::temp_directory_path() / ("dinogrove-models-" + std::to_string(::getpid()));
            std::filesystem::create_directories(path);
        }
        ~Dir() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Dir dir;
    return dir.path;
}

/// The generated model of `species`, written once per run.
inline std::string GeneratedModel(std::string_view species) {
    const std::filesystem::path path = ScratchDir() / (std::string(species) + ".glb");
    if (!std::filesystem::exists(path)) {
        const std::string error = models::GenerateSpecies(species, ScratchDir());
        EXPECT_EQ(error, "");
    }
    return path.string();
}

inline std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Writes `bytes` to a new file of the scratch folder and returns its path.
inline std::string WriteScratch(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::filesystem::path path = ScratchDir() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

inline std::string WriteScratch(const std::string& name, std::string_view text) {
    return WriteScratch(name, std::vector<unsigned char>(text.begin(), text.end()));
}

/// The object at a "/"-separated path of child names below `root`, or null.
inline SceneObject* FindPath(const SceneObject& root, std::string_view path) {
    const Transform* at = &root.transform();
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        at = at->FindChild(path.substr(0, slash));
        if (at == nullptr) {
            return nullptr;
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return &at->object();
}

/// A template "Dino" with `path` imported into its root; error in `error`.
inline std::shared_ptr<ObjectTemplate> ImportIntoTemplate(const std::string& path, std::string& error) {
    auto owner = std::make_shared<ObjectTemplate>("templates/dino", "Dino");
    error = ImportModel(path, *owner, owner->root());
    return owner;
}

} // namespace dino::test
