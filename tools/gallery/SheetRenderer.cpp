/*
 * Turns one model file into a contact sheet in a single pass over the layout's cells. The stage is
 * created first because its clips decide the layout, and the layout in turn fixes the canvas size,
 * the labels and the index. Each cell goes through pose, aim, draw and read-back into one shared
 * pixel buffer, which is copied to the canvas before the next cell reuses it. Errors travel as
 * strings, where an empty one means success, and the first failure ends the run.
 */
#include "tools/gallery/SheetRenderer.h"

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/DrawList.h"
#include "platform/GraphicsBackend.h"
#include "platform/RenderWorld.h"
#include "tools/gallery/BitmapFont.h"
#include "tools/gallery/Canvas.h"
#include "tools/gallery/GalleryStage.h"
#include "tools/gallery/SheetLayout.h"

namespace dino::gallery {
namespace {

constexpr Rgba kSheetBackground{38, 40, 46, 255};
constexpr Rgba kLabelColour{245, 240, 220, 255};
constexpr std::int32_t kLabelScale = 2;

std::string Upper(std::string text) {
    for (char& c : text) {
        // toupper is only defined for unsigned char values and EOF, so a negative char has to be
        // converted first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Age and view must be part of the name because the same clip and time are drawn at both ages.
// Time has two decimals, so 0.8 seconds ends the name in "_0.80.png".
std::string CellFileName(const SheetRequest& request, const SheetCell& cell) {
    char time[32];
    std::snprintf(time, sizeof time, "%.2f", static_cast<double>(cell.time));
    return request.species + "_" + cell.clip + "_" + AgeName(cell.age) + "_" + ViewName(cell.view) + "_" + time +
           ".png";
}

// One cell: the posed, framed stage drawn and read back at the cell's size.
std::string DrawCell(GraphicsBackend& backend, GalleryStage& stage, const SheetCell& cell, DrawList& list,
                     std::vector<std::uint8_t>& rgba) {
    stage.Pose(cell.clip, cell.time, cell.age);
    // Converted before dividing: as integers 320 / 240 would give 1 instead of 1.33. Aim and Build
    // get the same value so that framing and drawing agree.
    const float aspect = static_cast<float>(cell.width) / static_cast<float>(cell.height);
    stage.Aim(cell.view, aspect);
    RenderWorld* world = RenderWorld::Of(stage.scene());
    world->Build(stage.scene(), aspect, list);
    backend.Draw(list, cell.width, cell.height);
    std::int32_t width = 0, height = 0;
    // The size must match exactly, since the caller passes this buffer on to Blit and WritePng
    // with the cell's own width and height.
    if (!backend.ReadPixels(rgba, width, height) || width != cell.width || height != cell.height) {
        return "the renderer did not give back the " + cell.clip + " frame";
    }
    return "";
}

std::string WriteIndex(const std::filesystem::path& path, const nlohmann::json& index) {
    std::ofstream out(path, std::ios::trunc);
    out << index.dump(2) << '\n';
    // Closing flushes what is still buffered, so the stream test below also catches a write that
    // fails late, such as on a full disk.
    out.close();
    return out ? "" : "cannot write " + path.string();
}

} // namespace

SheetResult RenderSheet(GraphicsBackend& backend, const SheetRequest& request) {
    SheetResult result;
    std::unique_ptr<GalleryStage> stage = GalleryStage::Create(request.modelPath.string(), result.error);
    if (stage == nullptr) {
        return result;
    }
    result.warnings = stage->warnings();
    const std::string title = Upper(request.species) + "   " + request.modelPath.filename().string();
    const SheetLayout layout = LayOutSheet(title, stage->clips(), request.cellWidth, request.cellHeight);
    Canvas sheet(layout.width, layout.height, kSheetBackground);
    DrawList list;
    std::vector<std::uint8_t> rgba;
    for (const SheetCell& cell : layout.cells) {
        result.error = DrawCell(backend, *stage, cell, list, rgba);
        if (!result.error.empty()) {
            return result;
        }
        sheet.Blit(cell.x, cell.y, rgba, cell.width, cell.height);
        // The && means WritePng runs only when single cells were asked for. Cell files already
        // written stay on disk if a later cell fails.
        if (request.writeCells && !WritePng((request.outDir / CellFileName(request, cell)).string(), rgba, cell.width,
                                            cell.height, result.error)) {
            return result;
        }
        ++result.cells;
    }
    for (const SheetLabel& label : layout.labels) {
        DrawText(sheet, label.x, label.y, Upper(label.text), kLabelScale, kLabelColour);
    }
    result.image = request.outDir / (request.species + ".png");
    result.index = request.outDir / (request.species + ".json");
    // The picture goes first, so when it cannot be written no index is written for it. Both paths
    // are already set by then, so callers must look at error, not at the paths.
    if (!WritePng(result.image.string(), sheet.pixels(), sheet.width(), sheet.height(), result.error)) {
        return result;
    }
    result.error = WriteIndex(result.index, SheetIndex(layout, request.species, request.modelPath.string(),
                                                       result.image.filename().string()));
    return result;
}

} // namespace dino::gallery
