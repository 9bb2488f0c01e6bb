/*
 * Interns tag names: a mutex-guarded table keeps one heap-allocated string per distinct name, and
 * a tag holds the pointer to it. Equal names therefore share one pointer, which stays valid as the
 * table grows.
 */
#include "platform/Tag.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace dino {
namespace {

struct TagTable {
    std::mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<std::string>> names;
};

TagTable& Table() {
    static TagTable table;
    return table;
}

} // namespace

Tag::Tag() : Tag(Named("Untagged")) {}

Tag Tag::Named(std::string_view name) {
    TagTable& table = Table();
    const std::lock_guard lock(table.mutex);
    auto [it, inserted] = table.names.try_emplace(std::string(name));
    if (inserted) {
        it->second = std::make_unique<std::string>(name);
    }
    return Tag(it->second.get());
}

} // namespace dino
