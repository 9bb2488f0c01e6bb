#pragma once
// One font face read with FreeType, at any number of pixel sizes (one FreeType size object each,
// kept for the few sizes an interface uses). FreeType types stay inside this file's .cpp.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dino::text {

struct LineMetrics {
    std::int32_t ascender = 0;  // pixels above the baseline
    std::int32_t descender = 0; // pixels below it (negative)
    std::int32_t height = 0;    // baseline to baseline
};

struct GlyphMetrics {
    std::int32_t advance = 0; // pixels
    std::int32_t left = 0;    // bitmap's left edge from the pen
    std::int32_t top = 0;     // bitmap's top edge above the baseline
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct GlyphBitmap {
    GlyphMetrics metrics;
    const std::uint8_t* rows = nullptr; // valid until the next call on the face
    std::int32_t pitch = 0;
};

class FreeTypeFace {
public:
    /// Reads the face in `file`; null with `error` set when it cannot be used.
    static std::unique_ptr<FreeTypeFace> Open(const std::filesystem::path& file, std::string& error);
    ~FreeTypeFace();
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    /// The face's glyph for a code point; 0 when it has none.
    std::uint32_t GlyphIndex(char32_t codePoint) const;
    bool hasKerning() const;

    LineMetrics Lines(std::int32_t pixelSize);
    /// False when the glyph's data cannot be read (a damaged file).
    bool Metrics(std::uint32_t glyph, std::int32_t pixelSize, GlyphMetrics& out);
    /// Renders 8-bit coverage; false when the glyph cannot be read or rendered.
    bool Rasterise(std::uint32_t glyph, std::int32_t pixelSize, GlyphBitmap& out);
    /// Pen adjustment between two glyphs, whole pixels.
    std::int32_t Kerning(std::uint32_t left, std::uint32_t right, std::int32_t pixelSize);

private:
    struct State;
    explicit FreeTypeFace(std::unique_ptr<State> state);
    bool Activate(std::int32_t pixelSize);
    bool Load(std::uint32_t glyph, std::int32_t pixelSize);

    std::unique_ptr<State> state_;
};

} // namespace dino::text
