#pragma once
// Paths named in scene data (a model, a terrain's heights, a baked navigation mesh ...) must stay
// inside the assets folder. Every component that reads a file its fields name resolves it here.

#include <filesystem>
#include <string>
#include <string_view>

namespace dino {

/// The full path of `relative` (a '/'-separated path named in scene data) inside `assetsDir`.
/// Returns an empty path and sets `error` when `relative` is empty, absolute, holds a backslash,
/// an empty, "." or ".." segment, or leads (through links) outside the assets folder.
std::filesystem::path ResolveAssetPath(const std::filesystem::path& assetsDir, std::string_view relative,
                                       std::string& error);

} // namespace dino
