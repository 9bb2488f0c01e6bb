#pragma once
// Glyphs by (glyph index, pixel size): their metrics, and where their coverage sits in the atlas.
// Each pixel size is rasterised on its own, so text is crisp at every scale. Glyph 0 — what the
// face gives for a character it lacks, and every character of a face that could not be read — is
// a hollow box drawn here, never the face's own, so a missing character is always visible.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/internal/text/AtlasPage.h"
#include "platform/internal/text/FreeTypeFace.h"

namespace dino::text {

inline constexpr std::uint32_t kBoxGlyph = 0;

struct CachedGlyph {
    GlyphMetrics metrics;
    AtlasSlot slot;
    /// The atlas generation `slot` belongs to; the slot is void once the atlas moved on.
    std::uint32_t generation = 0;
    bool placed = false; // rasterised into the atlas (or known to have no coverage)
};

class GlyphCache {
public:
    /// `face` may be null (every glyph is then the box); it must outlive the cache.
    GlyphCache(FreeTypeFace* face, const AtlasLimits& limits);

    AtlasPage& page() { return page_; }
    const AtlasPage& page() const { return page_; }

    /// The glyph's metrics, without rasterising it.
    const CachedGlyph& Measured(std::uint32_t glyph, std::int32_t pixelSize);
    /// The glyph with its coverage in the current atlas generation. When the atlas is full it is
    /// cleared first if `mayClear` (the caller then lays out again), else the glyph stays
    /// undrawn (width and height 0) this time.
    const CachedGlyph& Drawn(std::uint32_t glyph, std::int32_t pixelSize, bool mayClear);

private:
    static std::uint64_t Key(std::uint32_t glyph, std::int32_t pixelSize) {
        return (static_cast<std::uint64_t>(pixelSize) << 32) | glyph;
    }
    CachedGlyph& Entry(std::uint32_t glyph, std::int32_t pixelSize);
    bool Place(CachedGlyph& entry, std::uint32_t glyph, std::int32_t pixelSize, bool mayClear);
    bool Store(CachedGlyph& entry, std::int32_t width, std::int32_t height, const std::uint8_t* rows,
               std::int32_t pitch, bool mayClear);
    const std::vector<std::uint8_t>& BoxBitmap(const GlyphMetrics& metrics, std::int32_t pixelSize);

    FreeTypeFace* face_;
    AtlasPage page_;
    std::unordered_map<std::uint64_t, CachedGlyph> glyphs_;
    std::vector<std::uint8_t> boxScratch_;
};

/// The missing-glyph box's metrics at a pixel size: a hollow rectangle about as tall as a capital.
GlyphMetrics BoxMetrics(std::int32_t pixelSize);

} // namespace dino::text
