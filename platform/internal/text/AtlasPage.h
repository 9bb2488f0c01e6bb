#pragma once
// The glyph atlas's one page and its shelf packer. Glyphs are packed left to right on shelves
// (rows of a fixed height) with a one-texel gap on every side, so linear filtering never mixes in
// a neighbour. When no shelf has room the page grows by doubling its height, which keeps every
// texel coordinate handed out so far; at the height cap it refuses instead, and the owner clears
// it (a new generation) and packs again from an empty page.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Text.h"

namespace dino::text {

struct AtlasLimits {
    std::int32_t width = 1024;
    std::int32_t initialHeight = 256;
    std::int32_t maxHeight = 4096;
};

struct AtlasSlot {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class AtlasPage : public GlyphAtlas {
public:
    explicit AtlasPage(const AtlasLimits& limits);

    /// Finds room for a width × height bitmap (both ≥ 1), growing the page when needed. Empty when
    /// the page is at its height cap and full, or the bitmap is wider than the page.
    std::optional<AtlasSlot> Allocate(std::int32_t width, std::int32_t height);
    /// Copies `rows` (width × height coverage values, top row first, `pitch` bytes apart) to `slot`.
    void Write(const AtlasSlot& slot, std::int32_t width, std::int32_t height, const std::uint8_t* rows,
               std::int32_t pitch);
    /// Empties the page (keeping its size) and starts a new generation.
    void Clear();

private:
    struct Shelf {
        std::int32_t y = 0;
        std::int32_t height = 0;
        std::int32_t nextX = 0;
    };

    Shelf* FindShelf(std::int32_t width, std::int32_t height);
    Shelf* OpenShelf(std::int32_t height);
    bool Grow();
    void MarkDirty(std::int32_t beginRow, std::int32_t endRow);

    AtlasLimits limits_;
    std::vector<Shelf> shelves_;
    std::int32_t nextShelfY_ = 1;
};

} // namespace dino::text
