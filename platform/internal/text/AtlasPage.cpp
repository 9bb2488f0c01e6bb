#include "platform/internal/text/AtlasPage.h"

#include <algorithm>
#include <cstring>

namespace dino::text {
namespace {

constexpr std::int32_t kGap = 1;

// A shelf may hold glyphs somewhat shorter than itself; much shorter ones open their own shelf so
// that small text does not waste the height of a large glyph's row.
bool ShelfFits(std::int32_t shelfHeight, std::int32_t height) {
    return height <= shelfHeight && shelfHeight <= height + height / 4 + 2;
}

} // namespace

AtlasPage::AtlasPage(const AtlasLimits& limits) : limits_(limits) {
    width_ = limits_.width;
    height_ = limits_.initialHeight;
    // Room for the tallest page up front: growing then only clears the new rows (the untouched
    // reserve costs address space, not memory), instead of copying the whole page as well.
    pixels_.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(std::max(height_, limits_.maxHeight)));
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    MarkDirty(0, height_);
}

std::optional<AtlasSlot> AtlasPage::Allocate(std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1 || width + 2 * kGap > width_ || height + 2 * kGap > limits_.maxHeight) {
        return std::nullopt;
    }
    Shelf* shelf = FindShelf(width, height);
    if (shelf == nullptr) {
        shelf = OpenShelf(height);
    }
    if (shelf == nullptr) {
        return std::nullopt;
    }
    const AtlasSlot slot{shelf->nextX, shelf->y};
    shelf->nextX += width + kGap;
    return slot;
}

void AtlasPage::Write(const AtlasSlot& slot, std::int32_t width, std::int32_t height, const std::uint8_t* rows,
                      std::int32_t pitch) {
    for (std::int32_t row = 0; row < height; ++row) {
        std::uint8_t* target = pixels_.data() + static_cast<std::size_t>(slot.y + row) * width_ + slot.x;
        std::memcpy(target, rows + static_cast<std::ptrdiff_t>(row) * pitch, static_cast<std::size_t>(width));
    }
    MarkDirty(slot.y, slot.y + height);
}

void AtlasPage::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    shelves_.clear();
    nextShelfY_ = kGap;
    ++generation_;
    MarkDirty(0, height_);
}

AtlasPage::Shelf* AtlasPage::FindShelf(std::int32_t width, std::int32_t height) {
    Shelf* best = nullptr;
    for (Shelf& shelf : shelves_) {
        const bool roomy = shelf.nextX + width + kGap <= width_;
        if (roomy && ShelfFits(shelf.height, height) && (best == nullptr || shelf.height < best->height)) {
            best = &shelf;
        }
    }
    return best;
}

AtlasPage::Shelf* AtlasPage::OpenShelf(std::int32_t height) {
    while (nextShelfY_ + height + kGap > height_) {
        if (!Grow()) {
            return nullptr;
        }
    }
    shelves_.push_back({nextShelfY_, height, kGap});
    nextShelfY_ += height + kGap;
    return &shelves_.back();
}

bool AtlasPage::Grow() {
    if (height_ >= limits_.maxHeight) {
        return false;
    }
    // Rows are appended below the old ones, so every texel keeps its coordinates.
    height_ = std::min(height_ * 2, limits_.maxHeight);
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    MarkDirty(0, height_);
    return true;
}

void AtlasPage::MarkDirty(std::int32_t beginRow, std::int32_t endRow) {
    if (dirtyBegin_ == dirtyEnd_) {
        dirtyBegin_ = beginRow;
        dirtyEnd_ = endRow;
    } else {
        dirtyBegin_ = std::min(dirtyBegin_, beginRow);
        dirtyEnd_ = std::max(dirtyEnd_, endRow);
    }
    ++version_;
}

} // namespace dino::text
