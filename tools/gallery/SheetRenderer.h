#pragma once
// Draws one species' contact sheet: poses the stage for every cell of the layout, renders it with
// the graphics backend, copies the frame into the sheet, labels it, and writes the sheet as a PNG
// with its JSON index beside it (and, when asked, every cell as its own PNG).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dino {
class GraphicsBackend;
}

namespace dino::gallery {

struct SheetRequest {
    std::string species;
    std::filesystem::path modelPath;
    std::filesystem::path outDir;
    std::int32_t cellWidth = 320;
    std::int32_t cellHeight = 240;
    bool writeCells = false;
};

/// What a sheet run wrote: "" and the files, or one line saying why it could not.
struct SheetResult {
    std::string error;
    std::filesystem::path image;
    std::filesystem::path index;
    std::int32_t cells = 0;
    std::vector<std::string> warnings;
};

SheetResult RenderSheet(GraphicsBackend& backend, const SheetRequest& request);

} // namespace dino::gallery
