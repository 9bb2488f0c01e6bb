/*
 * Works out where everything on a contact sheet goes, as plain numbers and texts, without drawing
 * anything. There is one row per clip, and its columns show the adult shots first, then the same
 * shots of the young. LayOutSheet fixes the sizes first, because the header and the rows compute
 * their positions from them. SheetIndex then writes the finished cells out as JSON, so the index
 * and the picture share one set of coordinates.
 */
#include "tools/gallery/SheetLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace dino::gallery {
namespace {

constexpr float kSideFractions[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};

// A zero, negative, infinite or NaN duration counts as 0, which puts all of the clip's shots at
// time 0 and labels it "0.00 S".
float UsableDuration(const ClipSummary& clip) {
    return std::isfinite(clip.duration) && clip.duration > 0.0f ? clip.duration : 0.0f;
}

std::string Seconds(float seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f S", static_cast<double>(seconds));
    return text;
}

std::string ColumnTitle(Age age, View view) {
    return std::string(age == Age::Adult ? "ADULT " : "YOUNG ") + (view == View::Side ? "SIDE" : "3/4 FRONT");
}

void AddHeader(SheetLayout& layout, const std::string& title) {
    layout.labels.push_back({8, 8, title});
    for (std::int32_t column = 0; column < layout.columns; ++column) {
        const Age age = column < kShotsPerAge ? Age::Adult : Age::Young;
        const View view = ShotView(column % kShotsPerAge);
        // The same column formula as in AddRow, plus 4 pixels of indent; the two must change
        // together or the titles drift off their cells.
        const std::int32_t x = kLabelColumnWidth + column * (layout.cellWidth + kCellGap) + 4;
        layout.labels.push_back({x, kHeaderHeight - 20, ColumnTitle(age, view)});
    }
}

void AddRow(SheetLayout& layout, const ClipSummary& clip, std::int32_t row) {
    const std::int32_t y = kHeaderHeight + row * (layout.cellHeight + kCellGap);
    layout.labels.push_back({8, y + 8, clip.name});
    layout.labels.push_back({8, y + 28, Seconds(UsableDuration(clip))});
    layout.labels.push_back({8, y + 48, clip.loop ? "LOOPS" : "ONCE"});
    for (std::int32_t column = 0; column < layout.columns; ++column) {
        const std::int32_t shot = column % kShotsPerAge;
        SheetCell cell;
        cell.row = row;
        cell.column = column;
        cell.x = kLabelColumnWidth + column * (layout.cellWidth + kCellGap);
        cell.y = y;
        cell.width = layout.cellWidth;
        cell.height = layout.cellHeight;
        cell.clip = clip.name;
        cell.time = ShotTime(clip, shot);
        cell.age = column < kShotsPerAge ? Age::Adult : Age::Young;
        cell.view = ShotView(shot);
        // The label has to be built before the cell is moved into the list on the next line.
        layout.labels.push_back({cell.x + 4, cell.y + cell.height - 18, Seconds(cell.time)});
        layout.cells.push_back(std::move(cell));
    }
}

} // namespace

// A clip of 1.8 s gives shots 0, 1 and 2 the times 0, 0.6 and 1.2. Any other shot shows a looping
// clip at 0.6 and a one-time clip at 1.8, its final pose.
float ShotTime(const ClipSummary& clip, std::int32_t shot) {
    const float duration = UsableDuration(clip);
    if (shot >= 0 && shot < 3) {
        return duration * kSideFractions[shot];
    }
    return clip.loop ? duration / 3.0f : duration;
}

// The last shot of each age is the three-quarter view; those before it are from the side.
View ShotView(std::int32_t shot) {
    return shot == kShotsPerAge - 1 ? View::ThreeQuarterFront : View::Side;
}

const char* AgeName(Age age) {
    return age == Age::Adult ? "adult" : "young";
}

const char* ViewName(View view) {
    return view == View::Side ? "side" : "threeQuarterFront";
}

SheetLayout LayOutSheet(const std::string& title, const std::vector<ClipSummary>& clips, std::int32_t cellWidth,
                        std::int32_t cellHeight) {
    SheetLayout layout;
    // At least one pixel per side, so a zero or negative size cannot make the sheet shrink as
    // columns are added.
    layout.cellWidth = std::max(1, cellWidth);
    layout.cellHeight = std::max(1, cellHeight);
    layout.columns = 2 * kShotsPerAge;
    const auto rows = static_cast<std::int32_t>(clips.size());
    layout.width = kLabelColumnWidth + layout.columns * (layout.cellWidth + kCellGap);
    // A gap follows each row, the last one included. Without clips the sheet still has the height
    // of one row, but no cells.
    layout.height = kHeaderHeight + std::max(1, rows) * (layout.cellHeight + kCellGap);
    AddHeader(layout, title);
    for (std::int32_t row = 0; row < rows; ++row) {
        AddRow(layout, clips[static_cast<std::size_t>(row)], row);
    }
    return layout;
}

nlohmann::json SheetIndex(const SheetLayout& layout, const std::string& species, const std::string& modelPath,
                          const std::string& imageFile) {
    nlohmann::json cells = nlohmann::json::array();
    // Cells come out row by row, left to right, as AddRow stored them. The time is written as held
    // in the cell, not rounded to two decimals like its label.
    for (const SheetCell& cell : layout.cells) {
        cells.push_back({{"row", cell.row},
                         {"column", cell.column},
                         {"x", cell.x},
                         {"y", cell.y},
                         {"width", cell.width},
                         {"height", cell.height},
                         {"clip", cell.clip},
                         {"time", cell.time},
                         {"age", AgeName(cell.age)},
                         {"view", ViewName(cell.view)}});
    }
    return {{"species", species},
            {"model", modelPath},
            {"image", imageFile},
            {"width", layout.width},
            {"height", layout.height},
            {"cellWidth", layout.cellWidth},
            {"cellHeight", layout.cellHeight},
            {"cells", std::move(cells)}};
}

} // namespace dino::gallery
