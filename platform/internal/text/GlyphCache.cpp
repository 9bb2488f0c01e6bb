/*
 * Keeps one entry per glyph and pixel size, holding its metrics and its place in the atlas.
 * Measured fills in metrics only, which is enough to break lines; Drawn also goes through Place
 * and Store to rasterise the glyph and copy its coverage into the page. Entries are not erased
 * when the atlas is cleared: their generation no longer matches the page's, and the next Drawn
 * places them again.
 */
#include "platform/internal/text/GlyphCache.h"

#include <algorithm>
#include <cmath>

namespace dino::text {
namespace {

std::int32_t Scaled(std::int32_t pixelSize, float fraction, std::int32_t atLeast) {
    return std::max(atLeast, static_cast<std::int32_t>(std::lround(static_cast<float>(pixelSize) * fraction)));
}

// One sixteenth of the size, at least a pixel: 16 px gives 1 and 32 px gives 2.
std::int32_t BoxStroke(std::int32_t pixelSize) {
    return Scaled(pixelSize, 1.0f / 16.0f, 1);
}

} // namespace

// At 16 px the box is 8 by 11 with a margin of 1 on each side, so it advances 10. The minimum of 3
// by 4 leaves a hollow centre inside a one-pixel stroke.
GlyphMetrics BoxMetrics(std::int32_t pixelSize) {
    GlyphMetrics box;
    box.width = Scaled(pixelSize, 0.5f, 3);
    box.height = Scaled(pixelSize, 0.7f, 4);
    box.left = Scaled(pixelSize, 0.08f, 1);
    box.top = box.height;
    box.advance = box.width + 2 * box.left;
    return box;
}

GlyphCache::GlyphCache(FreeTypeFace* face, const AtlasLimits& limits) : face_(face), page_(limits) {}

const CachedGlyph& GlyphCache::Measured(std::uint32_t glyph, std::int32_t pixelSize) {
    return Entry(glyph, pixelSize);
}

const CachedGlyph& GlyphCache::Drawn(std::uint32_t glyph, std::int32_t pixelSize, bool mayClear) {
    // A glyph first seen here is rasterised straight away: its advance comes with the bitmap.
    const auto [it, inserted] = glyphs_.try_emplace(Key(glyph, pixelSize));
    CachedGlyph& entry = it->second;
    // A slot from an earlier generation may now hold another glyph's pixels, so it counts as not
    // placed.
    const bool current = !inserted && entry.placed && entry.generation == page_.generation();
    if (!current && !Place(entry, glyph, pixelSize, mayClear)) {
        // No room this time: it advances the pen but shows nothing.
        entry.metrics.width = 0;
        // The advance is kept, so the line's spacing holds; with `placed` false the next call
        // tries again.
        entry.metrics.height = 0;
        entry.placed = false;
    }
    return entry;
}

// The face is asked only when the entry is new. A failed read is remembered as box metrics, so
// damaged data is not measured repeatedly.
CachedGlyph& GlyphCache::Entry(std::uint32_t glyph, std::int32_t pixelSize) {
    const auto [it, inserted] = glyphs_.try_emplace(Key(glyph, pixelSize));
    CachedGlyph& entry = it->second;
    if (inserted) {
        const bool read = glyph != kBoxGlyph && face_ != nullptr && face_->Metrics(glyph, pixelSize, entry.metrics);
        if (!read) {
            entry.metrics = BoxMetrics(pixelSize);
        }
    }
    return entry;
}

bool GlyphCache::Place(CachedGlyph& entry, std::uint32_t glyph, std::int32_t pixelSize, bool mayClear) {
    GlyphBitmap bitmap;
    if (glyph != kBoxGlyph && face_ != nullptr && face_->Rasterise(glyph, pixelSize, bitmap)) {
        entry.metrics.advance = bitmap.metrics.advance;
        entry.metrics.left = bitmap.metrics.left;
        entry.metrics.top = bitmap.metrics.top;
        entry.metrics.width = bitmap.metrics.width;
        entry.metrics.height = bitmap.metrics.height;
        return Store(entry, bitmap.metrics.width, bitmap.metrics.height, bitmap.rows, bitmap.pitch, mayClear);
    }
    // The face lacks it, or its data is damaged: the box, at the advance already measured.
    const std::int32_t advance = entry.metrics.advance;
    // The wider advance wins: at 16 px a measured 12 stays 12, while a new entry's 0 becomes the
    // box's 10.
    entry.metrics = BoxMetrics(pixelSize);
    entry.metrics.advance = std::max(advance, entry.metrics.advance);
    const std::vector<std::uint8_t>& box = BoxBitmap(entry.metrics, pixelSize);
    return Store(entry, entry.metrics.width, entry.metrics.height, box.data(), entry.metrics.width, mayClear);
}

bool GlyphCache::Store(CachedGlyph& entry, std::int32_t width, std::int32_t height, const std::uint8_t* rows,
                       std::int32_t pitch, bool mayClear) {
    // Set before space is found; Drawn takes `placed` back when this returns false.
    entry.placed = true;
    entry.generation = page_.generation();
    if (width <= 0 || height <= 0) {
        return true; // a space: nothing to store
    }
    std::optional<AtlasSlot> slot = page_.Allocate(width, height);
    if (!slot && mayClear) {
        // Clearing voids slots already used in the current layout. FontImpl::Layout sees the
        // generation change and runs once more with `mayClear` false, so clearing cannot repeat
        // endlessly.
        page_.Clear();
        // Read again after the clear, or the entry would look outdated at once.
        entry.generation = page_.generation();
        slot = page_.Allocate(width, height);
    }
    if (!slot) {
        return false;
    }
    page_.Write(*slot, width, height, rows, pitch);
    entry.slot = *slot;
    return true;
}

// Rows are packed, so the pitch equals the width. The result lives in boxScratch_ and is
// overwritten by the next call.
const std::vector<std::uint8_t>& GlyphCache::BoxBitmap(const GlyphMetrics& metrics, std::int32_t pixelSize) {
    const std::int32_t w = metrics.width;
    const std::int32_t h = metrics.height;
    const std::int32_t stroke = BoxStroke(pixelSize);
    boxScratch_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const bool edge = x < stroke || y < stroke || x >= w - stroke || y >= h - stroke;
            boxScratch_[static_cast<std::size_t>(y) * w + x] = edge ? 255 : 0;
        }
    }
    return boxScratch_;
}

} // namespace dino::text
