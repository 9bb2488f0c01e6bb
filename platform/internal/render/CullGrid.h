#pragma once
// A coarse grid over the drawable mesh-renderer slots, so a build culls whole cells of renderers
// (most of the grove lies behind or beside the camera) before testing any one of them. Each slot
// sits in one cell, whose bound holds the cull sphere of every slot in it: a cell the sphere test
// culls can only hold slots the test would cull one by one. Bounds only grow while slots come and
// go (they are made tight again now and then), so a slot is moved only when its sphere leaves its
// cell's bound.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"

namespace dino::render {

struct BuildContext;

class CullGrid {
public:
    /// Cells this wide (metres) along x and z, over all heights.
    static constexpr float kCellSize = 8.0f;

    /// Keeps room for `slots` slots; slots past the end are forgotten, new ones are in no cell.
    void Resize(std::size_t slots);
    /// Puts `slot` where its cull sphere, just changed, is held (`drawable` false: in no cell, as
    /// the build passes it by). Call it for every change of a slot's sphere or drawability, before
    /// the next Test.
    void Place(std::uint32_t slot, bool drawable, const Vector3& center, float radius);
    /// Tests every cell for the build (see SphereMayShow), after the spheres of the slots changed
    /// since the last build were placed.
    void Test(const BuildContext& context);
    /// Whether so many slots left their cells that the bounds are worth making tight again.
    bool WantsTightening() const { return moves_ > cellOf_.size() / 4 + 64; }

    /// What the last Test found of a cell.
    enum class Sight : std::int32_t {
        Culled = 0, // the sphere test culls every sphere in it
        Partly = 1, // each sphere in it is to be tested
        Inside = 2, // inside the view and the draw distance: the sphere test keeps every sphere in it
    };
    /// Whether `slot` is drawable (in a cell).
    bool InCell(std::uint32_t slot) const { return cellOf_[slot] != kNoCell; }
    /// What the last Test found of the cell of `slot`, which is in a cell.
    Sight SightOf(std::uint32_t slot) const { return cellSight_[cellOf_[slot]]; }
    /// Whether the sphere, new for `slot` since the last Test, lies in the slot's cell as tested and
    /// that cell was found inside: the sphere test would keep it. Ask before placing the sphere.
    bool KeptInside(std::uint32_t slot, const Vector3& center, float radius) const;

    /// Makes every bound tight around the spheres now in its cell (`sphereOf(slot)` gives the
    /// slot's centre and radius).
    template <class SphereOf>
    void Tighten(const SphereOf& sphereOf);

private:
    static constexpr std::uint32_t kNoCell = 0xffffffffu;
    // Cell 0 holds what the grid cannot bound safely (spheres far out, or not finite), and is never
    // culled.
    static constexpr std::uint32_t kOpenCell = 0;

    struct Cell {
        Vector3 low{1.0f, 1.0f, 1.0f}; // empty while low > high
        Vector3 high{0.0f, 0.0f, 0.0f};
        std::uint64_t key = 0; // its packed (x, z) cell coordinates
    };

    static Sight SightOf(const BuildContext& context, const Vector3& center, float radius);
    std::uint32_t CellAt(const Vector3& center);
    static bool Holds(const Cell& cell, const Vector3& center, float radius);
    static void Grow(Cell& cell, const Vector3& center, float radius);
    /// Forgets the cells no slot is in any more (things that passed through), after Tighten.
    void DropEmptyCells();

    std::vector<std::uint32_t> cellOf_; // by slot
    std::vector<Cell> cells_{Cell{}};   // the open cell first
    std::vector<Sight> cellSight_{Sight::Partly};
    std::unordered_map<std::uint64_t, std::uint32_t> cellIndex_; // by packed (x, z) cell coordinates
    std::size_t moves_ = 0; // slots that left a cell since the bounds were last made tight
};

template <class SphereOf>
void CullGrid::Tighten(const SphereOf& sphereOf) {
    for (Cell& cell : cells_) {
        cell.low = Cell{}.low;
        cell.high = Cell{}.high;
    }
    for (std::uint32_t slot = 0; slot < cellOf_.size(); ++slot) {
        if (cellOf_[slot] != kNoCell && cellOf_[slot] != kOpenCell) {
            const auto [center, radius] = sphereOf(slot);
            Grow(cells_[cellOf_[slot]], center, radius);
        }
    }
    moves_ = 0;
    DropEmptyCells();
}

} // namespace dino::render
