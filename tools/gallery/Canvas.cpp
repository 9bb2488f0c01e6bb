/*
 * Keeps the picture as one flat byte array, four bytes per pixel in r, g, b, a order, row after
 * row from the top. Single pixels and whole rows are found with the same offset, (y * width + x) *
 * 4, so every entry point settles its bounds before it computes one. Fill clips its rectangle and
 * writes through Set, while Blit clips the columns once and copies row pieces.
 */
#include "tools/gallery/Canvas.h"

#include <algorithm>
#include <cstring>

namespace dino::gallery {

Canvas::Canvas(std::int32_t width, std::int32_t height, Rgba fill)
    : width_(std::max(0, width)), height_(std::max(0, height)) {
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    Fill(0, 0, width_, height_, fill);
}

Rgba Canvas::At(std::int32_t x, std::int32_t y) const {
    // Both axes need checking: an x of -1 would otherwise give an offset in the row above.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return {0, 0, 0, 0};
    }
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Canvas::Set(std::int32_t x, std::int32_t y, Rgba colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

void Canvas::Fill(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, Rgba colour) {
    const std::int32_t x0 = std::max(0, x), y0 = std::max(0, y);
    // A negative width or height puts the end before the start, so the loops run zero times.
    const std::int32_t x1 = std::min(width_, x + width), y1 = std::min(height_, y + height);
    for (std::int32_t row = y0; row < y1; ++row) {
        for (std::int32_t column = x0; column < x1; ++column) {
            Set(column, row, colour);
        }
    }
}

void Canvas::Blit(std::int32_t x, std::int32_t y, const std::vector<std::uint8_t>& rgba, std::int32_t width,
                  std::int32_t height) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return;
    }
    // A picture 10 wide at x = -3 gives x0 = 0 and x1 = 7, so each row skips 3 source pixels and
    // copies 7.
    const std::int32_t x0 = std::max(0, x), x1 = std::min(width_, x + width);
    // Without this return a negative count would turn into a huge size in memcpy.
    if (x1 <= x0) {
        return;
    }
    for (std::int32_t row = 0; row < height; ++row) {
        const std::int32_t to = y + row;
        if (to < 0 || to >= height_) {
            continue;
        }
        const std::size_t from = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + (x0 - x)) * 4;
        std::memcpy(&pixels_[(static_cast<std::size_t>(to) * static_cast<std::size_t>(width_) + x0) * 4], &rgba[from],
                    static_cast<std::size_t>(x1 - x0) * 4);
    }
}

} // namespace dino::gallery
