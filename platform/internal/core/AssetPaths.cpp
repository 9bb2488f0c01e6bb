// Paths in scene data are checked twice: by their text, so that "..", absolute paths and
// backslashes are refused whatever the disk holds, and by where they lead once links are
// followed, so that a link inside the assets folder cannot point a file name outside it.
#include "platform/AssetPaths.h"

#include <algorithm>
#include <system_error>

namespace dino {
namespace {

std::string CheckPathText(std::string_view relative) {
    if (relative.empty()) {
        return "path is empty";
    }
    const std::string quoted = "path \"" + std::string(relative) + "\"";
    if (relative.front() == '/') {
        return quoted + " is absolute; name it from the assets folder";
    }
    if (relative.find('\\') != std::string_view::npos) {
        return quoted + " holds a backslash; separate folders with '/'";
    }
    if (std::any_of(relative.begin(), relative.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        return quoted + " holds a control character";
    }
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view segment = relative.substr(start, end - start);
        if (segment == "..") {
            return quoted + " climbs out of its folder with \"..\"";
        }
        if (segment.empty() || segment == ".") {
            return quoted + " has an empty or \".\" folder name";
        }
        start = end + 1;
    }
    return {};
}

bool IsInside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    const auto [outerEnd, innerAt] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    (void)innerAt;
    return outerEnd == outer.end();
}

} // namespace

std::filesystem::path ResolveAssetPath(const std::filesystem::path& assetsDir, std::string_view relative,
                                       std::string& error) {
    error = CheckPathText(relative);
    if (!error.empty()) {
        return {};
    }
    const std::filesystem::path full = assetsDir / std::filesystem::path(std::string(relative));
    std::error_code failure;
    const std::filesystem::path realRoot = std::filesystem::weakly_canonical(assetsDir, failure);
    const std::filesystem::path realFull = failure ? full : std::filesystem::weakly_canonical(full, failure);
    if (failure) {
        error = "path \"" + std::string(relative) + "\" cannot be resolved: " + failure.message();
        return {};
    }
    if (!IsInside(realFull, realRoot)) {
        error = "path \"" + std::string(relative) + "\" leads outside the assets folder";
        return {};
    }
    return full;
}

} // namespace dino
