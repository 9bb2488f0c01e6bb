/*
 * Renames a store file and its SQLite companions to one shared timestamped name. SetAside asks
 * FreeName for a base name under which none of the four files exists, then moves them one at a
 * time. The check and the renames walk the same suffix table, so the names tested are just the
 * names the renames produce.
 */
#include "platform/internal/prefs/SetAside.h"

#include <fmt/format.h>

#include <array>
#include <ctime>
#include <string_view>
#include <system_error>

namespace dino::prefs {
namespace {

namespace fs = std::filesystem;

// The main file goes first: once it has moved, nothing at the old name can be mistaken for it.
constexpr std::array<std::string_view, 4> kCompanions = {"", "-wal", "-shm", "-journal"};
constexpr int kMaxAttempts = 1000;

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path::string_type name = file.native();
    name += suffix;
    return name;
}

std::string LocalTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
    return std::string(text.data(), length);
}

bool AnyExists(const fs::path& base) {
    for (const std::string_view suffix : kCompanions) {
        std::error_code ignored;
        // symlink_status looks at the link itself, so a dangling symlink still counts as a taken
        // name.
        if (fs::exists(fs::symlink_status(WithSuffix(base, suffix), ignored))) {
            return true;
        }
    }
    return false;
}

// The first try is the bare timestamp and the second appends -2, so no name ends in -1. After
// kMaxAttempts taken names the result is an empty path, which SetAside reports as an error.
fs::path FreeName(const fs::path& file) {
    const fs::path base = WithSuffix(file, ".corrupt-" + LocalTimestamp());
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const fs::path candidate = attempt == 1 ? base : WithSuffix(base, fmt::format("-{}", attempt));
        if (!AnyExists(candidate)) {
            return candidate;
        }
    }
    return {};
}

} // namespace

fs::path SetAside(const fs::path& file, std::string& error) {
    const fs::path target = FreeName(file);
    if (target.empty()) {
        error = "no free name to move it to";
        return {};
    }
    for (const std::string_view suffix : kCompanions) {
        const fs::path from = WithSuffix(file, suffix);
        std::error_code failed;
        // A companion that is absent is normal and is skipped.
        if (!fs::exists(fs::symlink_status(from, failed))) {
            continue;
        }
        fs::rename(from, WithSuffix(target, suffix), failed);
        if (failed) {
            error = fmt::format("renaming {} failed: {}", from.string(), failed.message());
            return {};
        }
    }
    return target;
}

} // namespace dino::prefs
