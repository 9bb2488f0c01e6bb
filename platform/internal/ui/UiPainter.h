#pragma once
// Turns shapes, glyphs and icons into an interface draw list: rounded rectangles and circles as
// distance-field quads (soft shadows are the same shape with a wide edge), radial and bar fills
// clipped to their shape, and glyph quads from a text lay-out. A new draw command starts only
// when the clip rectangle changes, so a canvas without scrolling lists is a single call.

#include <cstdint>

#include "platform/Math.h"
#include "platform/Text.h"
#include "platform/UiDrawList.h"
#include "platform/Widgets.h"

namespace dino::ui {

/// A rounded rectangle in framebuffer pixels.
struct ShapeSpec {
    ScreenRect rect;
    float radius = 0.0f;
    float softness = 1.0f;
};

/// Multiplies two colours channel by channel.
Color Tinted(const Color& colour, const Color& tint);
/// The colour with its alpha scaled.
Color Faded(const Color& colour, float alpha);
/// The colour moved toward white by `amount` (0..1).
Color Lightened(const Color& colour, float amount);

class UiPainter {
public:
    explicit UiPainter(UiDrawList& out) : out_(out) {}

    /// A filled rounded rectangle; `top` colours its upper edge (a vertical gradient) when given.
    void Shape(const ShapeSpec& shape, const Color& colour);
    void Shape(const ShapeSpec& shape, const Color& bottom, const Color& top);
    /// A soft shadow of `shape` spreading `spread` pixels, moved down by `drop`.
    void Shadow(const ShapeSpec& shape, float spread, float drop, const Color& colour);
    /// The part of `shape` left of `fraction` of its width (or below, when vertical).
    void BarFill(const ShapeSpec& shape, float fraction, bool vertical, const Color& colour);
    /// The part of `shape` swept from its top through `fraction` of a full turn.
    void RadialFill(const ShapeSpec& shape, float fraction, bool clockwise, const Color& colour);
    /// A bar from `a` to `b`, `width` thick with round ends, antialiased.
    void Line(Vector2 a, Vector2 b, float width, const Color& colour);
    /// A flat triangle.
    void Triangle(Vector2 a, Vector2 b, Vector2 c, const Color& colour);
    /// The glyphs of a lay-out, moved by `offset`.
    void Glyphs(const TextLayout& layout, const GlyphAtlas& atlas, Vector2 offset, const Color& colour);
    /// A canvas-drawn icon filling the square centred in `rect`.
    void Icon(WidgetIcon icon, const ScreenRect& rect, const Color& colour);

    /// Later drawing is clipped to `rect` (framebuffer pixels) until ClearClip.
    void SetClip(const ScreenRect& rect);
    void ClearClip();

private:
    struct Corner {
        Vector2 position;
        Vector2 local;
    };
    std::uint32_t Vertex(Vector2 position, Vector2 local, const float shape[4], std::uint32_t colour, UiPaint paint);
    void Quad(const Corner (&corners)[4], const float shape[4], std::uint32_t bottom, std::uint32_t top, UiPaint paint);
    void Indices(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    UiDrawCommand& Command();

    UiDrawList& out_;
    const GlyphAtlas* glyphAtlas_ = nullptr; // the atlas of the glyphs being added, while Glyphs runs
    bool clipped_ = false;
    std::int32_t clip_[4] = {0, 0, 0, 0};
};

} // namespace dino::ui
