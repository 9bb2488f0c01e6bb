#pragma once
// A tiny built-in 5 × 7 pixel font for the sheet's labels: capital letters, digits and a few
// signs. Lower-case letters are drawn as capitals; any other character as a hollow box, so a
// label never silently loses a character.

#include <cstdint>
#include <string_view>

#include "tools/gallery/Canvas.h"

namespace dino::gallery {

/// Pixels one character advances at scale 1 (5 wide plus a gap), and a line's height.
inline constexpr std::int32_t kGlyphAdvance = 6;
inline constexpr std::int32_t kGlyphHeight = 7;

/// Whether the font has a glyph of its own for `c` (after folding to upper case).
bool HasGlyph(char c);

/// Draws `text` with its top-left corner at (x, y), each font pixel `scale` pixels square, with a
/// one-pixel dark outline so it reads on sky and ground alike. Returns the width drawn.
std::int32_t DrawText(Canvas& canvas, std::int32_t x, std::int32_t y, std::string_view text, std::int32_t scale,
                      Rgba colour);

} // namespace dino::gallery
