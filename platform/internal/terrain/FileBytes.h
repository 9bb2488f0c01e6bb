#pragma once
// Whole-file reads and writes for the terrain data files, with faults as messages instead of exceptions.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace dino::detail {

struct FileBytes {
    std::vector<std::byte> bytes;
    std::string error; ///< the fault without the file name ("cannot be opened"); empty on success
};

/// Reads a whole regular file of at most `maxBytes` bytes.
FileBytes ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes);
/// Writes `bytes` to a temporary file beside `path`, then renames it over `path`, so a failed write
/// never leaves a half-written data file. Returns "<file>: <fault>", or an empty string on success.
std::string WriteFileBytes(const std::filesystem::path& path, std::span<const std::byte> bytes);

} // namespace dino::detail
