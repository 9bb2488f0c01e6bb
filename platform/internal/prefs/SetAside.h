#pragma once
// Moving a broken store out of the way without destroying it, so that a player or a maintainer
// can still look at (or rescue) what it held.

#include <filesystem>
#include <string>

namespace dino::prefs {

/// Renames `file` and the -wal, -shm and -journal files beside it to `file`.corrupt-<yyyymmdd>-<hhmmss>
/// (local time, with -2, -3 ... added when that name is taken), keeping each suffix so that the moved
/// set still opens as one database. Returns the new name of `file`, or an empty path with `error` set.
std::filesystem::path SetAside(const std::filesystem::path& file, std::string& error);

} // namespace dino::prefs
