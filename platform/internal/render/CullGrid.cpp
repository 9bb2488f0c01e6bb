#include "platform/internal/render/CullGrid.h"

#include <algorithm>
#include <cmath>

#include "platform/internal/render/SceneDraws.h"

namespace dino::render {
namespace {

// A bound is grown by this much beyond the sphere put into it, and a cell is tested with a sphere
// this much larger than the one around its bound: the few ulps the tests round by, at the grid's
// reach, stay well inside it, so rounding never lets a cell be culled that holds a sphere the
// test would keep.
constexpr float kMargin = 0.05f;
// Spheres farther out, or larger, go to the open cell, as do all of them while the camera is
// this far out: there the tests' rounding could outgrow the margin.
constexpr float kReach = 1.0e4f;

bool WithinReach(const Vector3& point) {
    return std::abs(point.x) < kReach && std::abs(point.y) < kReach && std::abs(point.z) < kReach;
}

std::uint64_t CellKey(const Vector3& center) {
    const auto x = static_cast<std::int32_t>(std::floor(center.x / CullGrid::kCellSize));
    const auto z = static_cast<std::int32_t>(std::floor(center.z / CullGrid::kCellSize));
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
}

} // namespace

void CullGrid::Resize(std::size_t slots) {
    cellOf_.resize(slots, kNoCell);
}

void CullGrid::Place(std::uint32_t slot, bool drawable, const Vector3& center, float radius) {
    std::uint32_t& cell = cellOf_[slot];
    if (!drawable) {
        cell = kNoCell;
        return;
    }
    if (cell != kNoCell && (cell == kOpenCell || Holds(cells_[cell], center, radius))) {
        return;
    }
    moves_ += cell != kNoCell ? 1 : 0;
    if (!(radius >= 0.0f && radius < kReach) || !WithinReach(center)) {
        cell = kOpenCell;
        return;
    }
    cell = CellAt(center);
    Grow(cells_[cell], center, radius);
    if (cell < cellSight_.size() && cellSight_[cell] == Sight::Inside) {
        cellSight_[cell] = Sight::Partly; // the box tested is no longer the cell's
    }
}

bool CullGrid::KeptInside(std::uint32_t slot, const Vector3& center, float radius) const {
    const std::uint32_t cell = cellOf_[slot];
    return cell < cellSight_.size() && cellSight_[cell] == Sight::Inside && Holds(cells_[cell], center, radius);
}

void CullGrid::Test(const BuildContext& context) {
    cellSight_.resize(cells_.size());
    cellSight_[kOpenCell] = Sight::Partly;
    const bool nearby = WithinReach(context.eye);
    for (std::size_t index = 1; index < cells_.size(); ++index) {
        const Cell& cell = cells_[index];
        if (!nearby || cell.low.x > cell.high.x) {
            cellSight_[index] = Sight::Partly;
            continue;
        }
        const Vector3 center = (cell.low + cell.high) * 0.5f;
        const float radius = ((cell.high - cell.low) * 0.5f).Length() + kMargin;
        cellSight_[index] = SightOf(context, center, radius);
    }
}

CullGrid::Sight CullGrid::SightOf(const BuildContext& context, const Vector3& center, float radius) {
    if (!SphereMayShow(context, center, radius)) {
        return Sight::Culled;
    }
    // A sphere with a negative radius overlaps the view only when the sphere of that radius lies
    // on the inner side of every plane.
    const float reach = radius + kMargin;
    const bool inside =
        Distance(context.eye, center) + reach <= context.drawDistance && context.frustum.OverlapsSphere(center, -reach);
    return inside ? Sight::Inside : Sight::Partly;
}

std::uint32_t CullGrid::CellAt(const Vector3& center) {
    const std::uint64_t key = CellKey(center);
    const auto [entry, added] = cellIndex_.try_emplace(key, static_cast<std::uint32_t>(cells_.size()));
    if (added) {
        cells_.push_back({.key = key});
    }
    return entry->second;
}

void CullGrid::DropEmptyCells() {
    std::vector<std::uint32_t> renumbered(cells_.size(), kNoCell);
    std::size_t kept = 1; // the open cell stays first
    renumbered[kOpenCell] = kOpenCell;
    cellIndex_.clear();
    for (std::size_t index = 1; index < cells_.size(); ++index) {
        if (cells_[index].low.x > cells_[index].high.x) {
            continue;
        }
        renumbered[index] = static_cast<std::uint32_t>(kept);
        cellIndex_.emplace(cells_[index].key, static_cast<std::uint32_t>(kept));
        cells_[kept++] = cells_[index];
    }
    cells_.resize(kept);
    for (std::uint32_t& cell : cellOf_) {
        cell = cell == kNoCell ? kNoCell : renumbered[cell];
    }
}

bool CullGrid::Holds(const Cell& cell, const Vector3& center, float radius) {
    return center.x - radius >= cell.low.x && center.y - radius >= cell.low.y && center.z - radius >= cell.low.z &&
           center.x + radius <= cell.high.x && center.y + radius <= cell.high.y && center.z + radius <= cell.high.z;
}

void CullGrid::Grow(Cell& cell, const Vector3& center, float radius) {
    const float reach = radius + kMargin;
    const Vector3 low = center - Vector3{reach, reach, reach};
    const Vector3 high = center + Vector3{reach, reach, reach};
    if (cell.low.x > cell.high.x) {
        cell.low = low;
        cell.high = high;
        return;
    }
    cell.low = {std::min(cell.low.x, low.x), std::min(cell.low.y, low.y), std::min(cell.low.z, low.z)};
    cell.high = {std::max(cell.high.x, high.x), std::max(cell.high.y, high.y), std::max(cell.high.z, high.z)};
}

} // namespace dino::render
