/*
 * Saves an 8-bit RGBA image as a PNG through stb_image_write and describes a failure in `error`,
 * which is left untouched on success.
 */
#include <stb_image_write.h>

#include "platform/GraphicsBackend.h"

namespace dino {

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, std::int32_t width, std::int32_t height,
              std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "cannot write " + path + ": the image is empty";
        return false;
    }
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // The writer reads height rows of width * 4 bytes, so the size must match exactly: 2x3 pixels
    // take 24 bytes.
    if (rgba.size() != row * static_cast<std::size_t>(height)) {
        error = "cannot write " + path + ": " + std::to_string(rgba.size()) + " bytes are not " +
                std::to_string(width) + "x" + std::to_string(height) + " RGBA pixels";
        return false;
    }
    if (stbi_write_png(path.c_str(), width, height, 4, rgba.data(), static_cast<int>(row)) == 0) {
        error = "cannot write " + path + ": the file could not be created";
        return false;
    }
    return true;
}

} // namespace dino
