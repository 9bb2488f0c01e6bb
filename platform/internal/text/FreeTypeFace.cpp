/*
 * Opens a scalable font file with FreeType and answers per-size questions about it in whole
 * pixels: line metrics, glyph metrics, coverage bitmaps and kerning. Size-dependent calls first go
 * through Activate, which makes one cached size object current on the face; Load then fills the
 * face's single glyph slot, from which Metrics and Rasterise read. The active size and the slot
 * are shared state, so each load overwrites the previous glyph, and calls on one object must not
 * overlap between threads.
 */
#include "platform/internal/text/FreeTypeFace.h"

#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <system_error>

namespace dino::text {
namespace {

// Light hinting: crisp horizontal stems without the distorted shapes of full hinting; advances
// and kerning stay whole pixels, so glyph quads land on pixel boundaries.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;
// Sizes an interface uses at once (a few text styles at the current scale); more are recycled.
constexpr std::size_t kMaxSizes = 12;

// Looks the code up in a table made from FreeType's own error header; a code that is not listed
// comes back as its number.
std::string FreeTypeMessage(FT_Error code) {
#undef FTERRORS_H_
// The header expands these macros once per error, so they must be defined before it is included.
// Its include guard is undefined above because freetype.h has already pulled it in, and the table
// would otherwise stay empty.
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST                                                                                              \
    { 0, nullptr }                                                                                                     \
    }                                                                                                                  \
    ;
    static const struct {
        int code;
        const char* message;
    } messages[] =
#include FT_ERRORS_H
        for (const auto& entry : messages) {
        if (entry.message != nullptr && entry.code == code) {
            return entry.message;
        }
    }
    return fmt::format("FreeType error {}", code);
}

// FreeType counts in 1/64 pixel; adding 32 before the shift rounds to the nearest pixel, for
// negative values too: 100 (1.56 px) gives 2 and -100 gives -2.
std::int32_t Pixels(FT_Pos value26dot6) {
    return static_cast<std::int32_t>((value26dot6 + 32) >> 6);
}

} // namespace

struct FreeTypeFace::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Oldest first, since Activate appends new sizes and drops the front one.
    std::vector<std::pair<std::int32_t, FT_Size>> sizes;
    // Pixel size current on the face, or 0 when none can be relied on.
    std::int32_t activeSize = 0;
};

std::unique_ptr<FreeTypeFace> FreeTypeFace::Open(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = fmt::format("font {}: no such file", file.string());
        return nullptr;
    }
    auto state = std::make_unique<State>();
    if (const FT_Error code = FT_Init_FreeType(&state->library); code != 0) {
        error = fmt::format("font {}: the font engine did not start ({})", file.string(), FreeTypeMessage(code));
        return nullptr;
    }
    // From here the object owns the library and the face, so each early return below releases them
    // through the destructor.
    std::unique_ptr<FreeTypeFace> face(new FreeTypeFace(std::move(state)));
    State& s = *face->state_;
    if (const FT_Error code = FT_New_Face(s.library, file.c_str(), 0, &s.face); code != 0) {
        // Keeps the destructor from closing a face that never opened.
        s.face = nullptr;
        error = fmt::format("font {}: not a readable font face ({})", file.string(), FreeTypeMessage(code));
        return nullptr;
    }
    // Activate asks for arbitrary pixel sizes, which needs outlines, and GlyphIndex passes code
    // points straight to the selected character map.
    if (!FT_IS_SCALABLE(s.face) || FT_Select_Charmap(s.face, FT_ENCODING_UNICODE) != 0) {
        error = fmt::format("font {}: not a scalable face with a Unicode character map", file.string());
        return nullptr;
    }
    // Some damage only shows when an outline is read: try one common glyph now.
    GlyphMetrics probe;
    // A face without an A is probed with glyph 0 instead, so lacking the letter is not itself an
    // error.
    if (!face->Metrics(face->GlyphIndex(U'A'), 16, probe)) {
        error = fmt::format("font {}: its glyphs cannot be read (a damaged or truncated file)", file.string());
        return nullptr;
    }
    return face;
}

FreeTypeFace::FreeTypeFace(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The face goes before the library it was created from.
FreeTypeFace::~FreeTypeFace() {
    if (state_->face != nullptr) {
        FT_Done_Face(state_->face); // also releases every size object
    }
    FT_Done_FreeType(state_->library);
}

std::uint32_t FreeTypeFace::GlyphIndex(char32_t codePoint) const {
    return FT_Get_Char_Index(state_->face, static_cast<FT_ULong>(codePoint));
}

bool FreeTypeFace::hasKerning() const {
    return FT_HAS_KERNING(state_->face);
}

LineMetrics FreeTypeFace::Lines(std::int32_t pixelSize) {
    if (!Activate(pixelSize)) {
        return {pixelSize, -pixelSize / 4, pixelSize + pixelSize / 4};
    }
    const FT_Size_Metrics& metrics = state_->face->size->metrics;
    return {Pixels(metrics.ascender), Pixels(metrics.descender), std::max(1, Pixels(metrics.height))};
}

// Reads the outline without rendering it. On failure `out` is left untouched.
bool FreeTypeFace::Metrics(std::uint32_t glyph, std::int32_t pixelSize, GlyphMetrics& out) {
    if (!Load(glyph, pixelSize)) {
        return false;
    }
    const FT_GlyphSlot slot = state_->face->glyph;
    out.advance = Pixels(slot->advance.x);
    // Before rendering, the bitmap's box is the grid-fitted outline's.
    out.left = static_cast<std::int32_t>(slot->metrics.horiBearingX >> 6);
    out.top = Pixels(slot->metrics.horiBearingY);
    out.width = Pixels(slot->metrics.width);
    out.height = Pixels(slot->metrics.height);
    return true;
}

bool FreeTypeFace::Rasterise(std::uint32_t glyph, std::int32_t pixelSize, GlyphBitmap& out) {
    if (!Load(glyph, pixelSize)) {
        return false;
    }
    const FT_GlyphSlot slot = state_->face->glyph;
    // A glyph loaded as an embedded bitmap may not be 8-bit grey, while the rows are handed on as
    // one byte per pixel.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        return false;
    }
    // Measurements come from the rendered bitmap, so they describe exactly the rows handed out;
    // those rows still belong to the glyph slot.
    out.metrics.advance = Pixels(slot->advance.x);
    out.metrics.left = slot->bitmap_left;
    out.metrics.top = slot->bitmap_top;
    out.metrics.width = static_cast<std::int32_t>(slot->bitmap.width);
    out.metrics.height = static_cast<std::int32_t>(slot->bitmap.rows);
    out.rows = slot->bitmap.buffer;
    out.pitch = slot->bitmap.pitch;
    return out.pitch >= 0; // FreeType renders top row first; a bottom-up bitmap is not expected
}

// Glyph 0 has no pairs here because the cache draws its own box for it. Kerning is optional, so a
// failure simply counts as no adjustment.
std::int32_t FreeTypeFace::Kerning(std::uint32_t left, std::uint32_t right, std::int32_t pixelSize) {
    if (!hasKerning() || left == 0 || right == 0 || !Activate(pixelSize)) {
        return 0;
    }
    FT_Vector delta{};
    if (FT_Get_Kerning(state_->face, left, right, FT_KERNING_DEFAULT, &delta) != 0) {
        return 0;
    }
    return Pixels(delta.x);
}

// Makes `pixelSize` current, reusing its size object or creating one. Failures after the lookup
// reset activeSize to 0, so the next call does not trust a size that is no longer set.
bool FreeTypeFace::Activate(std::int32_t pixelSize) {
    State& s = *state_;
    if (s.activeSize == pixelSize) {
        return true;
    }
    auto found =
        std::find_if(s.sizes.begin(), s.sizes.end(), [&](const auto& entry) { return entry.first == pixelSize; });
    if (found == s.sizes.end()) {
        if (s.sizes.size() >= kMaxSizes) {
            // Eviction goes by age of creation, not by last use: with 12 sizes held, a thirteenth
            // replaces the first one made. That may be the active size, which is why the failure
            // path below clears activeSize.
            FT_Done_Size(s.sizes.front().second);
            s.sizes.erase(s.sizes.begin());
        }
        FT_Size size = nullptr;
        if (FT_New_Size(s.face, &size) != 0) {
            s.activeSize = 0;
            return false;
        }
        s.sizes.emplace_back(pixelSize, size);
        found = s.sizes.end() - 1;
        // FT_Set_Pixel_Sizes changes whichever size is active, so the new one must be activated
        // first or a cached size would be rescaled under its old key. Width 0 means the same as
        // the height.
        FT_Activate_Size(size);
        if (FT_Set_Pixel_Sizes(s.face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
            // Removing the half-made entry lets a later call try this size again.
            FT_Done_Size(size);
            s.sizes.pop_back();
            s.activeSize = 0;
            return false;
        }
    } else {
        FT_Activate_Size(found->second);
    }
    s.activeSize = pixelSize;
    return true;
}

bool FreeTypeFace::Load(std::uint32_t glyph, std::int32_t pixelSize) {
    return Activate(pixelSize) && FT_Load_Glyph(state_->face, glyph, kLoadFlags) == 0;
}

} // namespace dino::text
