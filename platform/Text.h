#pragma once
// Text as the interface draws it: a font face rasterised into a glyph atlas at the pixel sizes
// asked for (so text is crisp at every canvas scale), and lay-out of UTF-8 text in a box with
// kerning, alignment, wrapping and an ellipsis. Invalid UTF-8 is laid out as U+FFFD; a character
// the face lacks shows as a visible box; default-ignorable code points (joiners, direction marks,
// variation selectors) take no room. A font that cannot be read leaves a face that draws every
// character as that box (spaces stay gaps), after one log line. Frame-thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/Widgets.h"

namespace dino {

/// Glyph coverage in one 8-bit channel. Grows on demand (its height doubles, so texel coordinates
/// already handed out stay valid); when it cannot grow any more it is cleared and refilled, and
/// `generation` changes so callers lay their text out again.
class GlyphAtlas {
public:
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    /// width × height coverage values, row 0 first (row 0 is texel y 0).
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    /// Changes whenever a pixel changes: a backend uploads again when it differs from its copy.
    std::uint64_t version() const { return version_; }
    /// Changes when the atlas was cleared: every texel coordinate handed out before is void.
    std::uint32_t generation() const { return generation_; }
    /// Rows [dirtyBegin, dirtyEnd) changed since the last MarkUploaded (a backend may upload only
    /// those while the size stayed the same).
    std::int32_t dirtyBegin() const { return dirtyBegin_; }
    std::int32_t dirtyEnd() const { return dirtyEnd_; }
    void MarkUploaded() { dirtyBegin_ = dirtyEnd_ = 0; }

protected:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 0;
    std::uint32_t generation_ = 0;
    std::int32_t dirtyBegin_ = 0;
    std::int32_t dirtyEnd_ = 0;
};

enum class TextAlign : std::uint8_t { Left, Center, Right };
enum class TextVerticalAlign : std::uint8_t { Top, Middle, Bottom };

struct TextStyle {
    float pixelSize = 24.0f; // em size in framebuffer pixels (already scaled by the canvas)
    TextAlign align = TextAlign::Center;
    TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
    bool wrap = true;         // break lines at spaces (or inside a word longer than the box)
    bool ellipsis = true;     // end the last line that fits with "…" when the text does not fit
    float lineSpacing = 1.0f; // multiple of the face's line height
};

/// One glyph placed on screen: a rectangle in framebuffer pixels and its atlas texels.
struct PlacedGlyph {
    Vector2 min;   // bottom-left, framebuffer pixels
    Vector2 max;   // top-right
    Vector2 uvMin; // atlas texel coordinates of the glyph's top-left
    Vector2 uvMax; // ... and bottom-right
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    Vector2 size; // the laid-out text's extent, pixels
    std::int32_t lines = 0;
    bool truncated = false; // something did not fit (an ellipsis ended it, or lines were dropped)
};

class Font {
public:
    /// Opens a TrueType/OpenType face. A file that is missing or unreadable gives a face that draws
    /// boxes, with `error` set (the caller logs it once).
    static std::unique_ptr<Font> Open(const std::filesystem::path& file, std::string& error);
    virtual ~Font() = default;

    virtual GlyphAtlas& atlas() = 0;
    /// Whether a real face was read.
    virtual bool usable() const = 0;
    /// Lays out `utf8` inside `box` (framebuffer pixels). `out` is cleared first; its memory is kept.
    /// Sizes are rasterised at whole pixels (at most 256); a size that is not a positive number lays
    /// out nothing. "\n" (or "\r\n") starts a new line. Reading stops once the box is full, so a huge
    /// text costs no more than what fits. The texel coordinates stay valid until the atlas's
    /// generation changes (possibly during a later Layout): then lay out again.
    virtual void Layout(std::string_view utf8, const ScreenRect& box, const TextStyle& style, TextLayout& out) = 0;
    /// The size the text takes without wrapping, pixels: its widest line (trailing spaces not
    /// counted) by the height of its lines, as Layout would place them. Rasterises nothing.
    virtual Vector2 Measure(std::string_view utf8, float pixelSize) = 0;
    /// Horizontal pixel offset of the caret before each code point of `utf8`, and after the last
    /// (size = code points + 1), on one line: what a text field needs for its caret and selection.
    virtual void CaretOffsets(std::string_view utf8, float pixelSize, std::vector<float>& out) = 0;
    /// Rasterises the characters of `utf8` at this size now (say, printable ASCII at each text size
    /// while a scene loads), so the first frame that shows them does not pay for it. May clear the
    /// atlas like Layout.
    virtual void Prepare(std::string_view utf8, float pixelSize) = 0;
};

} // namespace dino
