/*
 * Draws each icon by calling the painter's own Shape, Line and Triangle with coordinates on a unit
 * square. Frame turns those fractions into pixels, and Circle and Box use it to build the
 * ShapeSpec for Shape. Parts overlap on purpose so that an icon looks like one piece, and Icon
 * itself adds no vertices directly.
 */
#include "platform/internal/ui/UiPainter.h"

#include <algorithm>
#include <cmath>

// Icons are drawn on a unit square (0..1 both ways, y up) scaled into the target; each is a few
// round-capped lines, circles and triangles, so it stays crisp and antialiased at any size.

namespace dino::ui {
namespace {

constexpr float kPi = 3.14159265f;

// Maps the unit square to pixels, with origin at its bottom-left corner. Lengths and both axes
// share one scale, so circles stay round.
struct Frame {
    Vector2 origin;
    float side = 0.0f;
    Vector2 At(float u, float v) const { return {origin.x + u * side, origin.y + v * side}; }
    float Length(float units) const { return units * side; }
};

ShapeSpec Circle(const Frame& f, float u, float v, float radius) {
    const float r = f.Length(radius);
    const Vector2 c = f.At(u, v);
    return {{{c.x - r, c.y - r}, {2.0f * r, 2.0f * r}}, r, 1.0f};
}

// Takes two opposite corners, the lower left one first; swapped corners would give a negative
// size, which Shape does not draw.
ShapeSpec Box(const Frame& f, float u0, float v0, float u1, float v1, float radius) {
    const Vector2 a = f.At(u0, v0);
    const Vector2 b = f.At(u1, v1);
    return {{a, {b.x - a.x, b.y - a.y}}, f.Length(radius), 1.0f};
}

} // namespace

void UiPainter::Icon(WidgetIcon icon, const ScreenRect& rect, const Color& colour) {
    const float side = std::min(rect.size.x, rect.size.y);
    if (!(side > 0.0f) || colour.a <= 0.0f) {
        return;
    }
    // Centres the largest square that fits: in a 60 by 40 rectangle the side is 40 and the origin
    // moves 10 pixels right.
    const Frame f{{rect.min.x + (rect.size.x - side) * 0.5f, rect.min.y + (rect.size.y - side) * 0.5f}, side};
    // Line width scales with the icon, 6 pixels on a 50 pixel square.
    const float stroke = f.Length(0.12f);
    switch (icon) {
    case WidgetIcon::None:
        break;
    case WidgetIcon::Pause:
        Shape(Box(f, 0.24f, 0.18f, 0.42f, 0.82f, 0.06f), colour);
        Shape(Box(f, 0.58f, 0.18f, 0.76f, 0.82f, 0.06f), colour);
        break;
    case WidgetIcon::Play:
        Triangle(f.At(0.28f, 0.16f), f.At(0.84f, 0.5f), f.At(0.28f, 0.84f), colour);
        break;
    case WidgetIcon::Trophy:
        // The cup's lower edge at 0.46 lies below the stem's top at 0.5, and the stem ends where
        // the base begins, so no gap shows.
        Shape(Box(f, 0.26f, 0.46f, 0.74f, 0.86f, 0.2f), colour);
        Line(f.At(0.2f, 0.78f), f.At(0.14f, 0.62f), f.Length(0.07f), colour);
        Line(f.At(0.8f, 0.78f), f.At(0.86f, 0.62f), f.Length(0.07f), colour);
        Shape(Box(f, 0.45f, 0.26f, 0.55f, 0.5f, 0.0f), colour);
        Shape(Box(f, 0.3f, 0.12f, 0.7f, 0.26f, 0.04f), colour);
        break;
    case WidgetIcon::Gear:
        // Eight teeth, 45 degrees apart, run from 0.2 to 0.36 of the side from the centre. The
        // disc of radius 0.28 covers their inner ends.
        for (int i = 0; i < 8; ++i) {
            const float a = kPi * 0.25f * static_cast<float>(i);
            Line(f.At(0.5f + std::cos(a) * 0.2f, 0.5f + std::sin(a) * 0.2f),
                 f.At(0.5f + std::cos(a) * 0.36f, 0.5f + std::sin(a) * 0.36f), f.Length(0.13f), colour);
        }
        Shape(Circle(f, 0.5f, 0.5f, 0.28f), colour);
        break;
    case WidgetIcon::Close:
        Line(f.At(0.24f, 0.24f), f.At(0.76f, 0.76f), stroke, colour);
        Line(f.At(0.24f, 0.76f), f.At(0.76f, 0.24f), stroke, colour);
        break;
    case WidgetIcon::Back:
        // The three strokes start at the same point, where their round caps form the arrow's tip.
        Line(f.At(0.26f, 0.5f), f.At(0.78f, 0.5f), stroke, colour);
        Line(f.At(0.26f, 0.5f), f.At(0.5f, 0.74f), stroke, colour);
        Line(f.At(0.26f, 0.5f), f.At(0.5f, 0.26f), stroke, colour);
        break;
    case WidgetIcon::Attack:
        // Three claw marks.
        for (int i = 0; i < 3; ++i) {
            const float d = 0.17f * static_cast<float>(i - 1);
            Line(f.At(0.32f + d, 0.18f), f.At(0.58f + d, 0.82f), f.Length(0.1f), colour);
        }
        break;
    case WidgetIcon::Heart:
        // The lobes overlap slightly in the middle, spanning 0.15 to 0.53 and 0.47 to 0.85, and
        // the triangle's top edge at 0.56 runs through both.
        Shape(Circle(f, 0.34f, 0.62f, 0.19f), colour);
        Shape(Circle(f, 0.66f, 0.62f, 0.19f), colour);
        Triangle(f.At(0.16f, 0.56f), f.At(0.84f, 0.56f), f.At(0.5f, 0.14f), colour);
        break;
    case WidgetIcon::Star:
        // Tips stand 72 degrees apart, starting straight up, with the notches 36 degrees to either
        // side. One arm's left notch is the next arm's right notch, so the arms meet without gaps.
        for (int i = 0; i < 5; ++i) {
            const float a = kPi * 0.5f + 2.0f * kPi * static_cast<float>(i) / 5.0f;
            const float left = a + kPi / 5.0f;
            const float right = a - kPi / 5.0f;
            const Vector2 tip = f.At(0.5f + std::cos(a) * 0.42f, 0.48f + std::sin(a) * 0.42f);
            Triangle(f.At(0.5f + std::cos(left) * 0.17f, 0.48f + std::sin(left) * 0.17f), tip,
                     f.At(0.5f + std::cos(right) * 0.17f, 0.48f + std::sin(right) * 0.17f), colour);
            // Fills the wedge between the centre and the two notches; the triangle before it
            // covers only the point outside them.
            Triangle(f.At(0.5f, 0.48f), f.At(0.5f + std::cos(left) * 0.17f, 0.48f + std::sin(left) * 0.17f),
                     f.At(0.5f + std::cos(right) * 0.17f, 0.48f + std::sin(right) * 0.17f), colour);
        }
        break;
    case WidgetIcon::Check:
        Line(f.At(0.2f, 0.5f), f.At(0.42f, 0.28f), stroke, colour);
        Line(f.At(0.42f, 0.28f), f.At(0.8f, 0.72f), stroke, colour);
        break;
    case WidgetIcon::Menu:
        for (const float v : {0.28f, 0.5f, 0.72f}) {
            Line(f.At(0.22f, v), f.At(0.78f, v), stroke * 0.9f, colour);
        }
        break;
    }
}

} // namespace dino::ui
