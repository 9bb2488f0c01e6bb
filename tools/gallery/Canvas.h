#pragma once
// An RGBA picture in memory (rows top first, as the backend reads frames back and the PNG writer
// takes them): the contact sheet the cells are copied into and the labels drawn onto.

#include <cstdint>
#include <vector>

namespace dino::gallery {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

class Canvas {
public:
    /// A picture of the given size (negative sizes are taken as 0) filled with `fill`.
    Canvas(std::int32_t width, std::int32_t height, Rgba fill);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    Rgba At(std::int32_t x, std::int32_t y) const;

    /// Sets one pixel; outside the picture nothing happens.
    void Set(std::int32_t x, std::int32_t y, Rgba colour);
    /// Fills a rectangle, clipped to the picture.
    void Fill(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, Rgba colour);
    /// Copies tightly packed RGBA rows (top first) with their top-left corner at (x, y), clipped to
    /// the picture. Rows shorter than `width` × `height` × 4 bytes copy nothing.
    void Blit(std::int32_t x, std::int32_t y, const std::vector<std::uint8_t>& rgba, std::int32_t width,
              std::int32_t height);

private:
    std::int32_t width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

} // namespace dino::gallery
