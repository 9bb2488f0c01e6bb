/*
 * Draws text from a built-in table of 5-column glyphs by filling squares on a canvas. DrawText
 * walks the string twice, first for a dark outline and then for the ink; each time Find looks up
 * the character and DrawGlyph paints it. Characters without an entry come out as a box with the
 * same advance, so a line's width depends only on its length and scale. HasGlyph tells a caller
 * beforehand whether a character would become that box.
 */
#include "tools/gallery/BitmapFont.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace dino::gallery {
namespace {

// One character's picture, top row first. Each row must hold at least five characters, since
// DrawGlyph reads columns 0 to 4 without checking the string's length.
struct Glyph {
    char c;
    std::array<const char*, kGlyphHeight> rows; // '#' is ink, 5 columns each
};

// clang-format off
constexpr Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'/', {"     ", "    #", "   # ", "  #  ", " #   ", "#    ", "     "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'_', {"     ", "     ", "     ", "     ", "     ", "     ", "#####"}},
    {'=', {"     ", "     ", "#####", "     ", "#####", "     ", "     "}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {'%', {"##   ", "##  #", "   # ", "  #  ", " #   ", "#  ##", "   ##"}},
    {'x', {"     ", "     ", "#   #", " # # ", "  #  ", " # # ", "#   #"}},
};
// clang-format on

constexpr Glyph kMissing = {'?', {"#####", "#   #", "#   #", "#   #", "#   #", "#   #", "#####"}};

// Returns the table entry for a character, or null when there is none. The pointer refers to the
// constant table, so it stays valid for the whole run. The cast to unsigned char is needed because
// toupper is undefined for most negative values, which bytes above 127 become where char is
// signed.
const Glyph* Find(char c) {
    // The multiplication sign of sizes stays lower case; every other letter folds to a capital.
    const char folded = c == 'x' ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A capital X and a small x have separate entries, while an a becomes A and shares its entry.
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.c == folded) {
            return &glyph;
        }
    }
    return nullptr;
}

// Paints each ink cell as a square of scale pixels, widened by grow on all four sides. With x =
// 10, scale = 2 and grow = 1, column 3 starts at 10 + 6 - 1 = 15 and is 4 pixels wide. Widened
// squares of neighbouring cells overlap, so the outline has no gaps.
void DrawGlyph(Canvas& canvas, std::int32_t x, std::int32_t y, const Glyph& glyph, std::int32_t scale, Rgba colour,
               std::int32_t grow) {
    for (std::int32_t row = 0; row < kGlyphHeight; ++row) {
        for (std::int32_t column = 0; column < 5; ++column) {
            if (glyph.rows[static_cast<std::size_t>(row)][column] == '#') {
                canvas.Fill(x + column * scale - grow, y + row * scale - grow, scale + 2 * grow, scale + 2 * grow,
                            colour);
            }
        }
    }
}

} // namespace

// False for '?' too, which has no entry in the table and is drawn as the box.
bool HasGlyph(char c) {
    return Find(c) != nullptr;
}

std::int32_t DrawText(Canvas& canvas, std::int32_t x, std::int32_t y, std::string_view text, std::int32_t scale,
                      Rgba colour) {
    // A scale of zero or less would stop or reverse the advance, so it is raised to 1; the
    // returned width uses the raised value too.
    scale = std::max(1, scale);
    const Rgba outline{20, 20, 24, 255};
    // Outline first for the whole line, so a letter's outline never covers its neighbour's ink.
    for (int pass = 0; pass < 2; ++pass) {
        // Both passes start from the same x, so the ink lands in the middle of its outline.
        std::int32_t at = x;
        for (const char c : text) {
            const Glyph* glyph = Find(c);
            DrawGlyph(canvas, at, y, glyph != nullptr ? *glyph : kMissing, scale, pass == 0 ? outline : colour,
                      pass == 0 ? 1 : 0);
            at += kGlyphAdvance * scale;
        }
    }
    // Counts bytes, so a two-byte UTF-8 letter draws two boxes and takes two advances. The pixel
    // by which the outline starts left of x isn't included, and empty text gives 0.
    return static_cast<std::int32_t>(text.size()) * kGlyphAdvance * scale;
}

} // namespace dino::gallery
