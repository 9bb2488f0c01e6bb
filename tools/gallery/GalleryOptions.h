#pragma once
// The gallery's command line after checking: where the models are, which species, how big a cell
// is and where the sheets go. Parsing the text is CLI11's; these functions check what it gives.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dino::gallery {

/// Smallest and largest cell side in pixels: smaller cells show nothing, larger ones make sheets
/// past what an image viewer opens.
inline constexpr std::int32_t kMinCellSide = 64;
inline constexpr std::int32_t kMaxCellSide = 2048;

struct GalleryOptions {
    std::filesystem::path outDir = "gallery";
    std::filesystem::path modelsDir;
    std::vector<std::string> species; // empty: every model in modelsDir
    std::int32_t cellWidth = 320;
    std::int32_t cellHeight = 240;
    bool writeCells = false; // also one PNG per cell, for a close look
};

/// Reads "WxH" (e.g. "320x240") into the cell size. False with `error` set when it is not two
/// whole numbers within kMinCellSide..kMaxCellSide joined by an x.
bool ParseCellSize(std::string_view text, std::int32_t& width, std::int32_t& height, std::string& error);

/// The species ids of the models in `modelsDir` (every `<id>.glb` directly in it), sorted.
std::vector<std::string> ModelsIn(const std::filesystem::path& modelsDir);

/// The species to draw: `wanted` in its order without repeats, or every model when it is empty.
/// False with `error` naming the unknown ids and the known ones when one has no model.
bool ChooseSpecies(const std::vector<std::string>& wanted, const std::vector<std::string>& available,
                   std::vector<std::string>& chosen, std::string& error);

} // namespace dino::gallery
