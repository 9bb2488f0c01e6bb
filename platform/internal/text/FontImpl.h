#pragma once
// The font behind Font: a FreeType face (or none, when the file could not be read), its glyph
// cache and atlas, and the lay-out of text with them.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/Text.h"
#include "platform/internal/text/AtlasPage.h"
#include "platform/internal/text/FreeTypeFace.h"
#include "platform/internal/text/GlyphCache.h"

namespace dino::text {

/// Glyphs are rasterised at whole pixel sizes up to this; larger text is drawn at this size.
inline constexpr std::int32_t kMaxPixelSize = 256;

/// Opens a font with an atlas of the given limits (tests use a small one).
std::unique_ptr<Font> OpenFont(const std::filesystem::path& file, std::string& error, const AtlasLimits& limits);

/// The whole pixel size text of `pixelSize` is rasterised at; 0 when nothing should be drawn
/// (not finite, or not positive).
std::int32_t RasterSize(float pixelSize);

class FontImpl final : public Font {
public:
    FontImpl(std::unique_ptr<FreeTypeFace> face, const AtlasLimits& limits);

    GlyphAtlas& atlas() override { return cache_.page(); }
    bool usable() const override { return face_ != nullptr; }
    void Layout(std::string_view utf8, const ScreenRect& box, const TextStyle& style, TextLayout& out) override;
    Vector2 Measure(std::string_view utf8, float pixelSize) override;
    void CaretOffsets(std::string_view utf8, float pixelSize, std::vector<float>& out) override;
    void Prepare(std::string_view utf8, float pixelSize) override;

private:
    /// One character as lay-out sees it.
    struct Item {
        std::uint32_t glyph = 0;
        std::int32_t kern = 0; // to the previous character; ignored at the start of a line
        std::int32_t advance = 0;
        bool space = false;
    };
    struct Line {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool ellipsis = false;
    };
    struct OpenLine;
    struct Pass;

    /// Whether looking a character up also rasterises it (lay-out) or only measures it.
    enum class Use : std::uint8_t { Measure, Draw, DrawWithoutClearing };

    Item ItemFor(char32_t codePoint, std::uint32_t previousGlyph, std::int32_t pixelSize, Use use);
    std::uint32_t GlyphFor(char32_t codePoint) const;
    LineMetrics Lines(std::int32_t pixelSize);
    std::int32_t EllipsisWidth(std::int32_t pixelSize);

    void LayOutOnce(std::string_view utf8, const ScreenRect& box, const TextStyle& style, std::int32_t pixelSize,
                    bool mayClear, TextLayout& out);
    void BreakLines(Pass& pass);
    /// Adds one visible character or space, breaking the line first when it overflows. False when
    /// the box is full.
    bool Append(Pass& pass, char32_t codePoint);
    /// Ends the open line at `end` (ellipsis fitted if asked); the next starts at `next`. True
    /// when the box is full.
    bool CloseLine(Pass& pass, std::size_t end, std::size_t next, bool ellipsis);
    void StopFull(Pass& pass);
    void FitEllipsis(Pass& pass, Line& line);
    std::int32_t InkWidth(std::size_t begin, std::size_t end) const;
    void Emit(const Pass& pass, TextLayout& out);
    std::int32_t EmitLine(const Pass& pass, const Line& line, Vector2 origin, TextLayout& out);
    void EmitGlyph(std::uint32_t glyph, const Pass& pass, Vector2 origin, std::int32_t pen, TextLayout& out);

    std::unique_ptr<FreeTypeFace> face_;
    GlyphCache cache_;
    std::array<std::uint32_t, 128> asciiGlyphs_{};
    std::uint32_t ellipsisGlyph_ = 0;
    std::uint32_t periodGlyph_ = 0;
    std::vector<Item> items_;
    std::vector<Line> lines_;
};

} // namespace dino::text
