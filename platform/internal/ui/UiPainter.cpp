/*
 * Appends vertices, indices and draw commands to the UiDrawList given at construction, in painting
 * order. Rounded shapes are not tessellated: their vertices carry pixel offsets from the centre
 * plus half size, radius and edge softness, and the distance field does the rounding. A primitive
 * first takes its command from Command, then adds vertices and indices, and last updates the
 * command's index count; taken later, a new command would start past those indices. The painter's
 * clip and current glyph atlas decide whether a primitive joins the last command or opens another.
 */
#include "platform/internal/ui/UiPainter.h"

#include <algorithm>
#include <cmath>

namespace dino::ui {
namespace {

constexpr float kPi = 3.14159265f;

// Limits the radius to half the shorter side, where the ends become half circles: a 100 by 40
// rectangle asking for 30 gets 20. A negative radius gives square corners.
float RadiusFor(const ShapeSpec& shape) {
    const float half = std::min(shape.rect.size.x, shape.rect.size.y) * 0.5f;
    return std::clamp(shape.radius, 0.0f, half);
}

Vector2 Centre(const ScreenRect& rect) {
    return {rect.min.x + rect.size.x * 0.5f, rect.min.y + rect.size.y * 0.5f};
}

} // namespace

Color Tinted(const Color& colour, const Color& tint) {
    return {colour.r * tint.r, colour.g * tint.g, colour.b * tint.b, colour.a * tint.a};
}

Color Faded(const Color& colour, float alpha) {
    return {colour.r, colour.g, colour.b, colour.a * alpha};
}

// Moves each channel by a share of its distance to 1, so values in 0..1 stay there: 0.6 with
// amount 0.5 becomes 0.8. Alpha is kept.
Color Lightened(const Color& colour, float amount) {
    const auto up = [amount](float v) { return v + (1.0f - v) * amount; };
    return {up(colour.r), up(colour.g), up(colour.b), colour.a};
}

void UiPainter::Shape(const ShapeSpec& shape, const Color& colour) {
    Shape(shape, colour, colour);
}

void UiPainter::Shape(const ShapeSpec& shape, const Color& bottom, const Color& top) {
    // Written as a negated test so that a NaN size is refused along with zero and negative ones. A
    // gradient is skipped only when both its ends are transparent.
    if (!(shape.rect.size.x > 0.0f && shape.rect.size.y > 0.0f) || (bottom.a <= 0.0f && top.a <= 0.0f)) {
        return;
    }
    const Vector2 half{shape.rect.size.x * 0.5f, shape.rect.size.y * 0.5f};
    const Vector2 c = Centre(shape.rect);
    // Half a pixel of margin (or the soft edge's reach) so the antialiased rim is not cut off.
    const float pad = std::max(0.5f, shape.softness * 0.5f);
    // Half size, radius and edge width, the same for all four vertices. The floor of 0.001 keeps
    // the edge width above zero when softness is 0.
    const float spec[4] = {half.x, half.y, RadiusFor(shape), std::max(shape.softness, 0.001f)};
    const float ex = half.x + pad;
    const float ey = half.y + pad;
    // Position and local offset grow by the same padding, so one local unit stays one pixel and
    // the shape keeps its size inside a larger quad. A 100 by 40 shape with softness 1 gets local
    // corners at 50.5 and 20.5 either way.
    const Corner corners[4] = {{{c.x - ex, c.y - ey}, {-ex, -ey}},
                               {{c.x + ex, c.y - ey}, {ex, -ey}},
                               {{c.x + ex, c.y + ey}, {ex, ey}},
                               {{c.x - ex, c.y + ey}, {-ex, ey}}};
    Quad(corners, spec, PackUiColour(bottom), PackUiColour(top), UiPaint::Shape);
}

// Reuses Shape with a larger, softer copy. With spread 8 and drop 2, a 100 by 40 rectangle at (10,
// 10) becomes 104 by 44 at (8, 6); Shape then pads it by 4, so the quad reaches 6 pixels past the
// original's left and right sides.
void UiPainter::Shadow(const ShapeSpec& shape, float spread, float drop, const Color& colour) {
    if (!(spread > 0.0f)) {
        return;
    }
    ShapeSpec soft = shape;
    soft.rect.min.y -= drop;
    soft.radius = RadiusFor(shape) + spread * 0.5f;
    soft.rect.min.x -= spread * 0.25f;
    soft.rect.min.y -= spread * 0.25f;
    soft.rect.size.x += spread * 0.5f;
    soft.rect.size.y += spread * 0.5f;
    soft.softness = spread;
    Shape(soft, colour);
}

void UiPainter::BarFill(const ShapeSpec& shape, float fraction, bool vertical, const Color& colour) {
    // A NaN or infinite fraction counts as empty, since std::clamp would let a NaN through.
    const float f = std::clamp(std::isfinite(fraction) ? fraction : 0.0f, 0.0f, 1.0f);
    if (f <= 0.0f || !(shape.rect.size.x > 0.0f && shape.rect.size.y > 0.0f) || colour.a <= 0.0f) {
        return;
    }
    const Vector2 half{shape.rect.size.x * 0.5f, shape.rect.size.y * 0.5f};
    const Vector2 c = Centre(shape.rect);
    const float spec[4] = {half.x, half.y, RadiusFor(shape), std::max(shape.softness, 0.001f)};
    const float pad = 0.5f;
    // The quad covers only the filled part; the distance field of the whole shape rounds its ends.
    const float x0 = -half.x - pad;
    const float y0 = -half.y - pad;
    // Local coordinates still run from the centre of the whole shape, so the fill is cut straight
    // at the fraction and not squeezed into a smaller pill. A 200 pixel wide bar at 0.25 spans
    // local x from -100.5 to -50.
    const float x1 = vertical ? half.x + pad : -half.x + shape.rect.size.x * f;
    const float y1 = vertical ? -half.y + shape.rect.size.y * f : half.y + pad;
    const Corner corners[4] = {{{c.x + x0, c.y + y0}, {x0, y0}},
                               {{c.x + x1, c.y + y0}, {x1, y0}},
                               {{c.x + x1, c.y + y1}, {x1, y1}},
                               {{c.x + x0, c.y + y1}, {x0, y1}}};
    const std::uint32_t packed = PackUiColour(colour);
    Quad(corners, spec, packed, packed, UiPaint::Shape);
}

void UiPainter::RadialFill(const ShapeSpec& shape, float fraction, bool clockwise, const Color& colour) {
    const float f = std::clamp(std::isfinite(fraction) ? fraction : 0.0f, 0.0f, 1.0f);
    if (f <= 0.0f || !(shape.rect.size.x > 0.0f && shape.rect.size.y > 0.0f) || colour.a <= 0.0f) {
        return;
    }
    const Vector2 half{shape.rect.size.x * 0.5f, shape.rect.size.y * 0.5f};
    const Vector2 c = Centre(shape.rect);
    const float spec[4] = {half.x, half.y, RadiusFor(shape), std::max(shape.softness, 0.001f)};
    // A fan from the centre out past the corners; the shape's distance field trims it.
    const float reach = std::sqrt(half.x * half.x + half.y * half.y) * 1.5f + 1.0f;
    // One segment covers at most a 48th of a turn, 7.5 degrees: a quarter fill takes 12 segments,
    // a full one 48. The reach beyond the corners leaves room for the chords, which run slightly
    // inside the circle.
    const int segments = std::max(1, static_cast<int>(std::ceil(f * 48.0f)));
    const std::uint32_t packed = PackUiColour(colour);
    UiDrawCommand& command = Command();
    const std::uint32_t centre = Vertex(c, {0.0f, 0.0f}, spec, packed, UiPaint::Shape);
    // Angles grow counterclockwise because y points up, so a clockwise sweep is negative. The fan
    // starts at a quarter turn, the top of the shape.
    const float sweep = (clockwise ? -2.0f : 2.0f) * kPi * f;
    std::uint32_t previous = 0;
    for (int i = 0; i <= segments; ++i) {
        const float angle = kPi * 0.5f + sweep * static_cast<float>(i) / static_cast<float>(segments);
        const Vector2 local{std::cos(angle) * reach, std::sin(angle) * reach};
        const std::uint32_t rim = Vertex({c.x + local.x, c.y + local.y}, local, spec, packed, UiPaint::Shape);
        // The first rim vertex only opens the fan; each later one closes a triangle with the
        // vertex before it.
        if (i > 0) {
            Indices(centre, previous, rim);
        }
        previous = rim;
    }
    command.indexCount = static_cast<std::uint32_t>(out_.indices.size()) - command.firstIndex;
}

// The round caps reach half the width past both end points: from (0, 0) to (10, 0) at width 4 the
// pill is 14 long and 4 thick. Points that coincide draw nothing, as they give no direction to
// divide by.
void UiPainter::Line(Vector2 a, Vector2 b, float width, const Color& colour) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f) || !(width > 0.0f)) {
        return;
    }
    // A rotated pill: positions turn with the line, the distance field stays in the pill's frame.
    const Vector2 along{dx / length, dy / length};
    const Vector2 across{-along.y, along.x};
    const float hx = length * 0.5f + width * 0.5f;
    const float hy = width * 0.5f;
    const float spec[4] = {hx, hy, hy, 1.0f};
    const Vector2 c{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    const float ex = hx + 0.5f;
    const float ey = hy + 0.5f;
    // Turns an offset in the pill's frame into a screen position and keeps the unturned offset as
    // the local coordinate.
    const auto at = [&](float u, float v) -> Corner {
        return {{c.x + along.x * u + across.x * v, c.y + along.y * u + across.y * v}, {u, v}};
    };
    const Corner corners[4] = {at(-ex, -ey), at(ex, -ey), at(ex, ey), at(-ex, ey)};
    const std::uint32_t packed = PackUiColour(colour);
    Quad(corners, spec, packed, packed, UiPaint::Shape);
}

// Painted as Solid with zero local offsets and zero half size and radius, so it has no rounded
// outline to describe. It has no size or alpha test of its own.
void UiPainter::Triangle(Vector2 a, Vector2 b, Vector2 c, const Color& colour) {
    const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const std::uint32_t packed = PackUiColour(colour);
    UiDrawCommand& command = Command();
    const std::uint32_t ia = Vertex(a, {}, none, packed, UiPaint::Solid);
    const std::uint32_t ib = Vertex(b, {}, none, packed, UiPaint::Solid);
    const std::uint32_t ic = Vertex(c, {}, none, packed, UiPaint::Solid);
    Indices(ia, ib, ic);
    command.indexCount = static_cast<std::uint32_t>(out_.indices.size()) - command.firstIndex;
}

void UiPainter::Glyphs(const TextLayout& layout, const GlyphAtlas& atlas, Vector2 offset, const Color& colour) {
    if (layout.glyphs.empty() || colour.a <= 0.0f) {
        return;
    }
    // The list keeps the atlas of the first glyphs drawn into it; later atlases are recorded only
    // on their commands.
    if (out_.atlas == nullptr) {
        out_.atlas = &atlas;
    }
    // Command reads this while the glyph quads are added. It must be null again afterwards, or
    // later shapes would be held to this atlas and could split the batch.
    glyphAtlas_ = &atlas;
    const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const std::uint32_t packed = PackUiColour(colour);
    for (const PlacedGlyph& glyph : layout.glyphs) {
        const float x0 = glyph.min.x + offset.x;
        const float y0 = glyph.min.y + offset.y;
        const float x1 = glyph.max.x + offset.x;
        const float y1 = glyph.max.y + offset.y;
        // Texel rows run down the atlas while pixel rows run up the screen.
        const Corner corners[4] = {{{x0, y0}, {glyph.uvMin.x, glyph.uvMax.y}},
                                   {{x1, y0}, {glyph.uvMax.x, glyph.uvMax.y}},
                                   {{x1, y1}, {glyph.uvMax.x, glyph.uvMin.y}},
                                   {{x0, y1}, {glyph.uvMin.x, glyph.uvMin.y}}};
        Quad(corners, none, packed, packed, UiPaint::Glyph);
    }
    glyphAtlas_ = nullptr;
}

void UiPainter::SetClip(const ScreenRect& rect) {
    clipped_ = true;
    clip_[0] = static_cast<std::int32_t>(std::floor(rect.min.x));
    clip_[1] = static_cast<std::int32_t>(std::floor(rect.min.y));
    clip_[2] = std::max(0, static_cast<std::int32_t>(std::ceil(rect.min.x + rect.size.x)) - clip_[0]);
    clip_[3] = std::max(0, static_cast<std::int32_t>(std::ceil(rect.min.y + rect.size.y)) - clip_[1]);
}

void UiPainter::ClearClip() {
    clipped_ = false;
}

// Returns the index in the whole vertex list, not one relative to the current command.
std::uint32_t UiPainter::Vertex(Vector2 position, Vector2 local, const float shape[4], std::uint32_t colour,
                                UiPaint paint) {
    UiVertex vertex;
    vertex.position = position;
    vertex.local = local;
    std::copy(shape, shape + 4, vertex.shape);
    vertex.colour = colour;
    vertex.paint = paint;
    out_.vertices.push_back(vertex);
    return static_cast<std::uint32_t>(out_.vertices.size() - 1);
}

// Corners must go round the quad, with the first two on the bottom edge and the last two on the
// top, because the colours are assigned by position in the array. The two triangles share the
// diagonal from the first corner to the third.
void UiPainter::Quad(const Corner (&corners)[4], const float shape[4], std::uint32_t bottom, std::uint32_t top,
                     UiPaint paint) {
    UiDrawCommand& command = Command();
    const std::uint32_t a = Vertex(corners[0].position, corners[0].local, shape, bottom, paint);
    const std::uint32_t b = Vertex(corners[1].position, corners[1].local, shape, bottom, paint);
    const std::uint32_t c = Vertex(corners[2].position, corners[2].local, shape, top, paint);
    const std::uint32_t d = Vertex(corners[3].position, corners[3].local, shape, top, paint);
    Indices(a, b, c);
    Indices(a, c, d);
    // Counted from the command's start, so a command that was joined grows: a second quad in it
    // raises the count from 6 to 12.
    command.indexCount = static_cast<std::uint32_t>(out_.indices.size()) - command.firstIndex;
}

void UiPainter::Indices(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    out_.indices.push_back(a);
    out_.indices.push_back(b);
    out_.indices.push_back(c);
}

// Only the last command is considered, since joining an earlier one would change what is painted
// over what. The reference points into the command vector and holds until another command is
// added, so callers finish with it before calling again.
UiDrawCommand& UiPainter::Command() {
    if (!out_.commands.empty()) {
        UiDrawCommand& last = out_.commands.back();
        const bool sameClip =
            last.clipped == clipped_ && (!clipped_ || (last.clipX == clip_[0] && last.clipY == clip_[1] &&
                                                       last.clipWidth == clip_[2] && last.clipHeight == clip_[3]));
        // Shapes draw with any atlas bound; glyphs need theirs.
        const bool sameAtlas = glyphAtlas_ == nullptr || last.atlas == nullptr || last.atlas == glyphAtlas_;
        if (sameClip && sameAtlas) {
            // A command holding only shapes has no atlas yet and takes that of the first glyphs to
            // join it, which keeps a label in the same call as its background.
            if (glyphAtlas_ != nullptr) {
                last.atlas = glyphAtlas_;
            }
            return last;
        }
    }
    UiDrawCommand command;
    command.atlas = glyphAtlas_;
    command.firstIndex = static_cast<std::uint32_t>(out_.indices.size());
    command.clipped = clipped_;
    command.clipX = clip_[0];
    command.clipY = clip_[1];
    command.clipWidth = clip_[2];
    command.clipHeight = clip_[3];
    out_.commands.push_back(command);
    return out_.commands.back();
}

} // namespace dino::ui
