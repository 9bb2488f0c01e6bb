#pragma once
// Where each picture of a species' contact sheet goes: one row per clip, and per age the clip
// from the side at the start, a third and two thirds of the way through, then one shot from
// three-quarters front (a third of the way through a looping clip, the end of a clip that plays
// once, so a dead animal is seen lying down). Pure layout, no drawing: the same cells give the
// picture and its JSON index.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace dino::gallery {

enum class Age : std::int32_t { Adult = 0, Young = 1 };
enum class View : std::int32_t { Side = 0, ThreeQuarterFront = 1 };

/// What the sheet needs to know of one clip.
struct ClipSummary {
    std::string name;
    float duration = 0.0f; // seconds
    bool loop = true;
};

/// One picture of the sheet: which clip, when, at which age and from where, and its rectangle in
/// pixels from the sheet's top-left corner.
struct SheetCell {
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::string clip;
    float time = 0.0f; // seconds into the clip
    Age age = Age::Adult;
    View view = View::Side;
};

/// A text label placed on the sheet (top-left corner in pixels).
struct SheetLabel {
    std::int32_t x = 0, y = 0;
    std::string text;
};

struct SheetLayout {
    std::int32_t width = 0, height = 0; // pixels
    std::int32_t cellWidth = 0, cellHeight = 0;
    std::int32_t columns = 0;
    std::vector<SheetCell> cells; // row by row, left to right
    std::vector<SheetLabel> labels;
};

/// Shots per age, in column order.
inline constexpr std::int32_t kShotsPerAge = 4;
/// Pixels of the label column on the left and the header above the cells.
inline constexpr std::int32_t kLabelColumnWidth = 150;
inline constexpr std::int32_t kHeaderHeight = 64;
/// Pixels of the gap between cells, so neighbouring skies do not run together.
inline constexpr std::int32_t kCellGap = 4;

/// The sheet of `title` for these clips with cells of the given size (pixels, at least 1). Clips
/// of a non-finite or negative duration are shown at time 0.
SheetLayout LayOutSheet(const std::string& title, const std::vector<ClipSummary>& clips, std::int32_t cellWidth,
                        std::int32_t cellHeight);

/// The time of shot `shot` (0 .. kShotsPerAge − 1) of a clip, and the view it is taken from.
float ShotTime(const ClipSummary& clip, std::int32_t shot);
View ShotView(std::int32_t shot);

const char* AgeName(Age age);
const char* ViewName(View view);

/// The sheet's index: the sheet's size and every cell's rectangle, clip, time, age and view.
nlohmann::json SheetIndex(const SheetLayout& layout, const std::string& species, const std::string& modelPath,
                          const std::string& imageFile);

} // namespace dino::gallery
