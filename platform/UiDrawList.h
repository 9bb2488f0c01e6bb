#pragma once
// What the screen's interface shows in one frame, as plain data: coloured shapes and glyphs in
// framebuffer pixels, drawn over the 3D view in list order. The canvas builds it on the frame
// thread without a GPU; a graphics backend uploads the vertices and draws each command with one
// call. Every command uses the same program and the glyph atlas, so a frame of the interface
// needs only as many calls as it has clip rectangles.
//
// Space: framebuffer pixels, origin at the bottom-left corner, y up (as ScreenRect).

#include <cstdint>
#include <vector>

#include "platform/Math.h"

namespace dino {

class GlyphAtlas;

/// How the fragment shader colours a vertex's triangle.
enum class UiPaint : std::uint8_t {
    /// A rounded rectangle described by its distance field: `local` is the pixel offset from the
    /// shape's centre, `shape` = (half width, half height, corner radius, edge softness). Edges
    /// are antialiased over `softness` pixels (1 for a crisp edge, more for a soft shadow). A
    /// circle is a square whose radius is half its side. Triangles inside the shape that do not
    /// cover all of it (a radial fill) are clipped to it the same way.
    Shape = 0,
    /// A glyph: the colour's alpha times the atlas coverage at `local` (atlas texels).
    Glyph = 1,
    /// Flat colour, no antialiasing (icons made of triangles).
    Solid = 2,
};

struct UiVertex {
    Vector2 position;              // framebuffer pixels
    Vector2 local;                 // Shape: offset from the shape's centre; Glyph: atlas texel coordinates
    float shape[4] = {0, 0, 0, 1}; // Shape: half width, half height, corner radius, softness; otherwise unused
    std::uint32_t colour = 0;      // RGBA8, red in the lowest byte, sRGB, straight alpha
    UiPaint paint = UiPaint::Shape;
};

/// Packs a colour (channels 0..1, clamped; not-a-number as 0) into a vertex colour.
inline std::uint32_t PackUiColour(const Color& colour) {
    const auto byte = [](float v) -> std::uint32_t {
        return v > 0.0f ? (v < 1.0f ? static_cast<std::uint32_t>(v * 255.0f + 0.5f) : 255u) : 0u;
    };
    return byte(colour.r) | (byte(colour.g) << 8) | (byte(colour.b) << 16) | (byte(colour.a) << 24);
}

/// A run of triangles drawn with one call, inside an optional clip rectangle.
struct UiDrawCommand {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    bool clipped = false;
    std::int32_t clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0; // framebuffer pixels, bottom-left origin
    /// The glyph atlas this command's Glyph vertices sample (a canvas may draw with several faces,
    /// each with its own atlas); null: the list's `atlas`.
    const GlyphAtlas* atlas = nullptr;
};

struct UiDrawList {
    std::int32_t framebufferWidth = 0;
    std::int32_t framebufferHeight = 0;
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices; // triangles
    std::vector<UiDrawCommand> commands;
    /// The first glyph atlas any command samples; null when no text was drawn.
    const GlyphAtlas* atlas = nullptr;

    /// Empties the lists but keeps their memory.
    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
        atlas = nullptr;
    }
    bool empty() const { return indices.empty(); }
};

} // namespace dino
