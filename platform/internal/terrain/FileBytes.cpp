/*
 * Moves whole files between disk and memory and hands faults back as text. Reading settles the
 * file's kind and size before it allocates anything, and writing builds a complete neighbour file
 * before it touches the target. The two functions share no state.
 */
#include "platform/internal/terrain/FileBytes.h"

#include <fstream>
#include <system_error>

namespace dino::detail {

FileBytes ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes) {
    FileBytes result;
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
        result.error = std::filesystem::exists(path, code) ? "is not a regular file" : "does not exist";
        return result;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    if (code) {
        result.error = "cannot be read (" + code.message() + ")";
        return result;
    }
    // Checked before the resize below, so an oversized file costs no memory.
    if (size > maxBytes) {
        result.error = "is too large (" + std::to_string(size) + " bytes, at most " + std::to_string(maxBytes) + ")";
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = "cannot be opened";
        return result;
    }
    result.bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(result.bytes.data()), static_cast<std::streamsize>(size));
    // The file can shrink after its size was taken. The partial bytes are dropped, so an error
    // never comes with data.
    if (in.gcount() != static_cast<std::streamsize>(size)) {
        result.bytes.clear();
        result.error = "could not be read to the end";
    }
    return result;
}

std::string WriteFileBytes(const std::filesystem::path& path, std::span<const std::byte> bytes) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        // The enclosing block closes the stream before the rename; Windows refuses to rename a
        // file that is still open this way.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return temporary.string() + ": cannot be created";
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out now, so that a full disk shows up in the check below.
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return temporary.string() + ": could not be written";
        }
    }
    std::error_code code;
    std::filesystem::rename(temporary, path, code);
    if (code) {
        // Taken first, because the remove below overwrites code.
        const std::string reason = code.message();
        std::filesystem::remove(temporary, code);
        return path.string() + ": cannot be replaced (" + reason + ")";
    }
    return {};
}

} // namespace dino::detail
