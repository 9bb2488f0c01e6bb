// The model cache: one loaded model per file, shared by every template that imports it. An entry
// remembers the file's size and time of change so that a file rewritten on disk (the generators
// run while the editor is open) is read again rather than served stale.

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/Model.h"
#include "platform/internal/models/GltfImport.h"

namespace dino {
namespace {

struct CacheEntry {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type changed;
    std::shared_ptr<const Model> model;
};

struct ModelCache {
    std::mutex mutex;
    std::map<std::string, CacheEntry> entries;
};

ModelCache& Cache() {
    static ModelCache cache;
    return cache;
}

std::string CacheKey(const std::string& path) {
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(path, failure);
    return failure ? path : absolute.string();
}

} // namespace

int Model::FindNode(std::string_view nodeName) const {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].name == nodeName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::shared_ptr<const Model> LoadModel(const std::string& path, std::string& error) {
    const std::string key = CacheKey(path);
    std::error_code failure;
    const std::uintmax_t size = std::filesystem::file_size(key, failure);
    const std::filesystem::file_time_type changed = std::filesystem::last_write_time(key, failure);
    ModelCache& cache = Cache();
    {
        const std::lock_guard lock(cache.mutex);
        const auto it = cache.entries.find(key);
        if (!failure && it != cache.entries.end() && it->second.size == size && it->second.changed == changed) {
            return it->second.model;
        }
    }
    std::string problem;
    std::shared_ptr<const Model> model = gltf::ReadModelFile(key, problem);
    if (!model) {
        error = path + ": " + problem;
        return nullptr;
    }
    // A failed read is not cached: fixing the file must be enough.
    const std::lock_guard lock(cache.mutex);
    cache.entries[key] = {size, changed, model};
    return model;
}

void ClearModelCache() {
    ModelCache& cache = Cache();
    const std::lock_guard lock(cache.mutex);
    cache.entries.clear();
}

} // namespace dino
