/*
 * Opens a font and answers size questions about text: the extent of a string, its caret positions,
 * and the advance of each character. Every entry point first turns the requested size into a whole
 * raster size, then decodes UTF-8 one code point at a time and passes visible characters and
 * spaces to a glyph lookup backed by the shared cache. Kerning depends on the previous glyph, so
 * the loops carry it along and reset it to kBoxGlyph wherever a pair must not be kerned. Without a
 * face the same paths still run, on substitute metrics.
 */
#include "platform/internal/text/FontImpl.h"

#include <algorithm>
#include <cmath>

#include "platform/internal/text/CharacterClasses.h"
#include "platform/internal/text/Utf8.h"

namespace dino {

std::unique_ptr<Font> Font::Open(const std::filesystem::path& file, std::string& error) {
    return text::OpenFont(file, error, text::AtlasLimits{});
}

} // namespace dino

namespace dino::text {

// Returns a font even when no face could be opened; the caller learns of that through error or
// usable().
std::unique_ptr<Font> OpenFont(const std::filesystem::path& file, std::string& error, const AtlasLimits& limits) {
    error.clear();
    std::unique_ptr<FreeTypeFace> face = FreeTypeFace::Open(file, error);
    return std::make_unique<FontImpl>(std::move(face), limits);
}

std::int32_t RasterSize(float pixelSize) {
    if (!std::isfinite(pixelSize) || pixelSize <= 0.0f) {
        return 0;
    }
    // The cap at 1.0e6 comes before lround so that a huge float cannot overflow the integer. 0.3
    // rounds to 0 and is raised to 1, 12.5 gives 13, and 1000 gives 256.
    return std::clamp(static_cast<std::int32_t>(std::lround(std::min(pixelSize, 1.0e6f))), 1, kMaxPixelSize);
}

// cache_ takes its pointer from face_, not from the moved-from parameter, so face_ must stay
// declared before cache_ in the class.
FontImpl::FontImpl(std::unique_ptr<FreeTypeFace> face, const AtlasLimits& limits)
    : face_(std::move(face)), cache_(face_.get(), limits) {
    if (face_ == nullptr) {
        return;
    }
    for (std::size_t c = 0; c < asciiGlyphs_.size(); ++c) {
        asciiGlyphs_[c] = face_->GlyphIndex(static_cast<char32_t>(c));
    }
    ellipsisGlyph_ = face_->GlyphIndex(U'\u2026');
    periodGlyph_ = face_->GlyphIndex(U'.');
}

// A tab shares the space's glyph and thus its width; there are no tab stops.
std::uint32_t FontImpl::GlyphFor(char32_t codePoint) const {
    if (codePoint == U'\t') {
        codePoint = U' ';
    }
    if (codePoint < asciiGlyphs_.size()) {
        return asciiGlyphs_[codePoint];
    }
    return face_ != nullptr ? face_->GlyphIndex(codePoint) : kBoxGlyph;
}

FontImpl::Item FontImpl::ItemFor(char32_t codePoint, std::uint32_t previousGlyph, std::int32_t pixelSize, Use use) {
    Item item;
    item.space = IsSpace(codePoint);
    item.glyph = GlyphFor(codePoint);
    if (item.space && item.glyph == kBoxGlyph) {
        // A face that could not be read still leaves gaps between words.
        item.advance = std::max(1, static_cast<std::int32_t>(std::lround(pixelSize * 0.32f)));
        return item;
    }
    // Spaces are only measured, even in a drawing pass, as they have nothing to rasterise.
    const bool draw = use != Use::Measure && !item.space;
    item.advance = draw ? cache_.Drawn(item.glyph, pixelSize, use == Use::Draw).metrics.advance
                        : cache_.Measured(item.glyph, pixelSize).metrics.advance;
    if (face_ != nullptr && previousGlyph != kBoxGlyph && item.glyph != kBoxGlyph) {
        item.kern = face_->Kerning(previousGlyph, item.glyph, pixelSize);
    }
    return item;
}

LineMetrics FontImpl::Lines(std::int32_t pixelSize) {
    if (face_ != nullptr) {
        return face_->Lines(pixelSize);
    }
    // Close to DejaVu Sans's own proportions, so a missing font does not reflow the interface.
    const auto scaled = [&](float f) { return static_cast<std::int32_t>(std::lround(pixelSize * f)); };
    // At size 16 this gives an ascender of 15, a descender of -4 and a line height of 19. The
    // descender is negative, so Measure subtracts it.
    return {scaled(0.93f), -scaled(0.24f), std::max(1, scaled(1.16f))};
}

std::int32_t FontImpl::EllipsisWidth(std::int32_t pixelSize) {
    if (ellipsisGlyph_ != kBoxGlyph) {
        return cache_.Measured(ellipsisGlyph_, pixelSize).metrics.advance;
    }
    return 3 * cache_.Measured(periodGlyph_, pixelSize).metrics.advance;
}

// Breaks lines only at line breaks in the text. Width runs to the last character that is not a
// space, so trailing spaces do not count but leading ones do. A final line break still adds a
// line: at size 16 without a face, "a\n" is 19 + 15 + 4 = 38 high.
Vector2 FontImpl::Measure(std::string_view utf8, float pixelSize) {
    const std::int32_t size = RasterSize(pixelSize);
    if (size == 0 || utf8.empty()) {
        return {};
    }
    std::int32_t lines = 1;
    std::int32_t pen = 0;
    std::int32_t ink = 0;
    std::int32_t widest = 0;
    std::uint32_t previous = kBoxGlyph;
    for (std::size_t offset = 0; offset < utf8.size();) {
        const char32_t codePoint = DecodeUtf8(utf8, offset);
        if (IsLineBreak(codePoint)) {
            // A carriage return followed by a line feed counts as one break.
            if (codePoint == U'\r' && offset < utf8.size() && utf8[offset] == '\n') {
                ++offset;
            }
            widest = std::max(widest, ink);
            pen = ink = 0;
            previous = kBoxGlyph;
            ++lines;
            continue;
        }
        if (IsInvisible(codePoint)) {
            previous = kBoxGlyph;
            continue;
        }
        const Item item = ItemFor(codePoint, previous, size, Use::Measure);
        pen += item.kern + item.advance;
        ink = item.space ? ink : pen;
        previous = item.glyph;
    }
    widest = std::max(widest, ink);
    const LineMetrics metrics = Lines(size);
    const float height = static_cast<float>((lines - 1) * metrics.height + metrics.ascender - metrics.descender);
    return {static_cast<float>(widest), height};
}

// Gives one offset per code point plus a final one for the end of the text. Everything is on one
// line: a line break has an entry but neither width nor a pen reset. With advances 10 and 9 and a
// kern of -2 between them, the offsets are 0, 8 and 17.
void FontImpl::CaretOffsets(std::string_view utf8, float pixelSize, std::vector<float>& out) {
    out.clear();
    const std::int32_t size = RasterSize(pixelSize);
    // A code point takes at least one byte, so this is the most entries there can be.
    out.reserve(utf8.size() + 1);
    std::int32_t pen = 0;
    std::uint32_t previous = kBoxGlyph;
    for (std::size_t offset = 0; offset < utf8.size();) {
        const char32_t codePoint = DecodeUtf8(utf8, offset);
        // At size 0 every offset is 0, but the number of entries still matches the text.
        if (size == 0 || IsLineBreak(codePoint) || IsInvisible(codePoint)) {
            out.push_back(static_cast<float>(pen));
            previous = kBoxGlyph;
            continue;
        }
        const Item item = ItemFor(codePoint, previous, size, Use::Measure);
        // A caret never moves left of the one before it, even where a zero-width mark is kerned.
        pen = std::max(pen + item.kern, out.empty() ? 0 : static_cast<std::int32_t>(out.back()));
        out.push_back(static_cast<float>(pen));
        pen += item.advance;
        previous = item.glyph;
    }
    out.push_back(static_cast<float>(pen));
}

void FontImpl::Prepare(std::string_view utf8, float pixelSize) {
    const std::int32_t size = RasterSize(pixelSize);
    if (size == 0) {
        return;
    }
    for (std::size_t offset = 0; offset < utf8.size();) {
        const char32_t codePoint = DecodeUtf8(utf8, offset);
        if (!IsSpace(codePoint) && !IsLineBreak(codePoint) && !IsInvisible(codePoint)) {
            cache_.Drawn(GlyphFor(codePoint), size, true);
        }
    }
    // Also draws the glyph used for cut-off text, falling back to the period as EllipsisWidth
    // does.
    cache_.Drawn(ellipsisGlyph_ != kBoxGlyph ? ellipsisGlyph_ : periodGlyph_, size, true);
}

} // namespace dino::text
