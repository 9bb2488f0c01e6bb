#pragma once
// World-space forms of the collider shapes and the exact tests the collision world runs itself:
// everything against a sphere (food, the magnet, every sphere query), capsule against capsule and
// the terrain grid against a sphere. Boxes against boxes or capsules, and boxes or capsules
// against the terrain, go to the collision library instead. Pure functions, any thread.

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/Physics.h"

namespace dino {

class Terrain;

enum class ShapeKind : std::int32_t { Box = 0, Sphere = 1, Capsule = 2, Terrain = 3 };

/// A collider's shape as it stands in the world. Which members mean something depends on `kind`.
struct WorldShape {
    ShapeKind kind = ShapeKind::Sphere;
    Vector3 centre;            // world centre of the shape; for a terrain its corner
    Quaternion rotation;       // world rotation (identity for a terrain)
    Vector3 halfExtents;       // box: half the edge lengths, scale applied, never negative
    float radius = 0.0f;       // sphere and capsule, scale applied, never negative
    float halfStraight = 0.0f; // capsule: half the distance between its cap centres
    std::int32_t axis = 1;     // capsule: 0 = x, 1 = y, 2 = z of the object
    Vector3 capA;              // capsule: the two cap centres in the world
    Vector3 capB;
    bool finite = true; // false when a setting or the object's placement is not a number
    /// False when a dimension or the centre lies beyond kMaxWorldExtent: the collision library's
    /// bounds and the collision tree lose all precision there and break.
    bool withinBounds = true;

    /// Whether the dimensions (not the placement) equal another's, so a built shape can stay.
    bool SameDimensions(const WorldShape& other) const;
};

/// A terrain's height grid in the form the tests use: heights in metres above the corner, sample
/// (column x, row z) at `heights[z * resolution + x]`, with per-chunk bounds for quick rejection.
struct HeightSampleGrid {
    static constexpr std::int32_t kChunkCells = 16;

    std::int32_t resolution = 0;
    Vector3 size;
    float spacingX = 1.0f;
    float spacingZ = 1.0f;
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
    std::vector<float> heights;
    std::int32_t chunksPerSide = 0;
    std::vector<float> chunkMin; // by chunk row * chunksPerSide + chunk column
    std::vector<float> chunkMax;

    /// The grid of `terrain`, or an empty grid (resolution 0) when it has fewer than 2 samples per
    /// side or a size that is not positive and finite.
    static HeightSampleGrid From(const Terrain& terrain);

    bool empty() const { return resolution < 2; }
    float Sample(std::int32_t column, std::int32_t row) const {
        return heights[static_cast<std::size_t>(row) * static_cast<std::size_t>(resolution) +
                       static_cast<std::size_t>(column)];
    }
    /// Height of the triangulated surface above a point given relative to the corner; the
    /// triangles split each cell from (x+1, z) to (x, z+1), as the collision library's do.
    /// Only meaningful inside the grid.
    float SurfaceHeight(float localX, float localZ) const;
    /// Whether a sphere (centre relative to the corner) touches the triangulated surface.
    bool SphereTouches(const Vector3& localCentre, float radius) const;
    /// The nearest point where a ray (origin relative to the corner, unit direction) meets the
    /// surface within `reach`, from either side: fills `distance` and the unit `normal` facing the
    /// ray's origin. Walks only the cells under the part of the ray inside the grid's bounds, in
    /// order, and stops at the first hit.
    bool Raycast(const Vector3& localOrigin, const Vector3& direction, float reach, float& distance,
                 Vector3& normal) const;

private:
    bool RaycastCell(std::int32_t i, std::int32_t j, const Vector3& origin, const Vector3& direction, float from,
                     float to, float& distance, Vector3& normal) const;
};

/// Which of the four shapes a collider is.
ShapeKind KindOf(const Collider& collider);
/// Farthest centre coordinate and largest half-size (metres) a collider may have to take part.
inline constexpr float kMaxWorldExtent = 1e6f;

/// The shape of `collider` where its object stands now. A terrain collider's grid is not built
/// here: `kind` is Terrain and `centre` its corner.
WorldShape ComputeWorldShape(const Collider& collider);

/// World box around a primitive shape (not a terrain).
Bounds BoundsOf(const WorldShape& shape);

/// Exact overlap tests; touching counts.
bool SphereTouchesShape(const Vector3& centre, float radius, const WorldShape& shape);
bool CapsulesTouch(const WorldShape& a, const WorldShape& b);
/// Whether a point lies inside a primitive shape (rays that start inside do not hit it).
bool ShapeContains(const WorldShape& shape, const Vector3& point);

/// Squared distance between segments p0-p1 and q0-q1.
float SegmentSegmentDistanceSquared(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1);
/// Closest point to `p` on the triangle a, b, c.
Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);

} // namespace dino
