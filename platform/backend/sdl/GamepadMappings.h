#pragma once
// Where the desktop window looks for extra gamepad mappings: a player whose pad is missing from
// the built-in database drops a gamecontrollerdb.txt (one mapping a line, the format the community
// database uses) into the data dir. Needs no window library to include.

#include <filesystem>

namespace dino::sdl {

/// The mappings file OpenDesktopWindow reads, if it exists, after the built-in ones. Call first.
void SetGamepadMappingsFile(const std::filesystem::path& file);

} // namespace dino::sdl
