/*
 * Turns colliders into shapes with world position and size, and answers touch, containment and ray
 * questions about them without the collision library. A shape is computed from a collider and its
 * transform, then handed to the bounds and overlap tests, which rely on its sizes being
 * non-negative. Terrain goes another way: its samples are copied into a grid whose cells are split
 * into two triangles along one diagonal, and grid queries take coordinates from the terrain's
 * corner. Height lookup, sphere test and ray walk must agree on that split.
 */
#include "platform/internal/physics/ShapeMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/SceneObject.h"
#include "platform/Terrain.h"
#include "platform/Transform.h"

namespace dino {
namespace {

bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(const Vector3& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
bool Finite(const Quaternion& q) {
    return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
}
Vector3 Abs(const Vector3& v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
float AxisOf(const Vector3& v, std::int32_t axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
Vector3 UnitAxis(std::int32_t axis) {
    return axis == 0 ? Vector3::Right() : (axis == 1 ? Vector3::Up() : Vector3::Forward());
}

// Projects p onto the line and clamps the fraction to the segment; a zero-length segment returns
// a, which avoids dividing by zero. From (0, 0, 0) to (4, 0, 0), a p at (6, 1, 0) gives 24 / 16 =
// 1.5, clamped to 1, so the result is b.
Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = b - a;
    const float lengthSquared = ab.LengthSquared();
    if (lengthSquared <= 0.0f) {
        return a;
    }
    return a + ab * Clamp01(Dot(p - a, ab) / lengthSquared);
}

// Signs are removed so that negative sizes and mirroring scales still give usable extents: a size
// of -2 at scale 3 becomes a half extent of 3.
void FillBox(const BoxCollider& box, const Vector3& scale, WorldShape& shape) {
    shape.kind = ShapeKind::Box;
    shape.halfExtents = Abs(Scale(box.size(), scale)) * 0.5f;
    shape.finite = shape.finite && Finite(shape.halfExtents);
}

void FillSphere(const SphereCollider& sphere, const Vector3& scale, WorldShape& shape) {
    shape.kind = ShapeKind::Sphere;
    const Vector3 s = Abs(scale);
    shape.radius = std::fabs(sphere.radius()) * std::max({s.x, s.y, s.z});
    shape.finite = shape.finite && Finite(shape.radius);
}

// Needs centre and rotation already set, because the cap centres are placed from them. The radius
// follows the larger of the two scales across the axis, and the length follows the scale along it.
void FillCapsule(const CapsuleCollider& capsule, const Vector3& scale, WorldShape& shape) {
    shape.kind = ShapeKind::Capsule;
    const std::int32_t axis = std::clamp(capsule.direction(), 0, 2);
    const Vector3 s = Abs(scale);
    const float crossScale = std::max(AxisOf(s, (axis + 1) % 3), AxisOf(s, (axis + 2) % 3));
    shape.axis = axis;
    shape.radius = std::fabs(capsule.radius()) * crossScale;
    const float length = std::fabs(capsule.height()) * AxisOf(s, axis);
    // The height includes both caps. Height 2, radius 0.5 and scale (1, 2, 1) along y give length
    // 4 and a half straight part of (4 - 1) / 2 = 1.5; a height shorter than the two caps gives 0,
    // which leaves a sphere.
    shape.halfStraight = std::max(0.0f, length - 2.0f * shape.radius) * 0.5f;
    const Vector3 along = shape.rotation * UnitAxis(axis) * shape.halfStraight;
    shape.capA = shape.centre - along;
    shape.capB = shape.centre + along;
    shape.finite = shape.finite && Finite(shape.radius) && Finite(shape.halfStraight);
}

// Möller-Trumbore, two-sided: the distance along the ray to triangle a, b, c, or a negative value.
float RayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& a, const Vector3& b,
                  const Vector3& c) {
    constexpr float kParallel = 1e-9f;
    const Vector3 ab = b - a;
    const Vector3 ac = c - a;
    const Vector3 p = Cross(direction, ac);
    const float determinant = Dot(ab, p);
    // A ray almost parallel to the triangle's plane counts as a miss, which also keeps the
    // division below away from zero. Taking the absolute value is what makes the test two-sided.
    if (std::fabs(determinant) < kParallel) {
        return -1.0f;
    }
    const float inverse = 1.0f / determinant;
    const Vector3 s = origin - a;
    const float u = Dot(s, p) * inverse;
    if (u < 0.0f || u > 1.0f) {
        return -1.0f;
    }
    const Vector3 q = Cross(s, ab);
    const float v = Dot(direction, q) * inverse;
    if (v < 0.0f || u + v > 1.0f) {
        return -1.0f;
    }
    // Negative when the triangle lies behind the origin, which the caller treats as a miss. It is
    // a distance only if direction has length 1.
    return Dot(ac, q) * inverse;
}

// Entry and exit distances of a ray through an axis-aligned box; false when it misses.
bool ClipToBox(const Vector3& origin, const Vector3& direction, const Vector3& low, const Vector3& high, float& enter,
               float& exit) {
    // enter and exit come in holding the allowed range and are only narrowed. With 0 and 5 coming
    // in, an origin at x -2 moving along +x into a box from 0 to 10 leaves 2 and 5. After a miss
    // their values are unfinished.
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {low.x, low.y, low.z};
    const float hi[3] = {high.x, high.y, high.z};
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to this pair of faces either runs between them for its whole length or
        // misses; dividing by its near-zero component could give NaN.
        if (std::fabs(d[axis]) < 1e-12f) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) {
                return false;
            }
            continue;
        }
        float t0 = (lo[axis] - o[axis]) / d[axis];
        float t1 = (hi[axis] - o[axis]) / d[axis];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit) {
            return false;
        }
    }
    return true;
}

} // namespace

// Position and rotation are left out, since library shapes are built around their own origin and
// depend only on the kind and the sizes.
bool WorldShape::SameDimensions(const WorldShape& other) const {
    return kind == other.kind && halfExtents == other.halfExtents && radius == other.radius &&
           halfStraight == other.halfStraight && axis == other.axis;
}

ShapeKind KindOf(const Collider& collider) {
    // Comparing registered types is much cheaper than a cast, and moved colliders ask every step.
    const ComponentType& type = collider.type();
    if (&type == &TypeOf<SphereCollider>() || dynamic_cast<const SphereCollider*>(&collider) != nullptr) {
        return ShapeKind::Sphere;
    }
    if (&type == &TypeOf<BoxCollider>() || dynamic_cast<const BoxCollider*>(&collider) != nullptr) {
        return ShapeKind::Box;
    }
    if (&type == &TypeOf<CapsuleCollider>() || dynamic_cast<const CapsuleCollider*>(&collider) != nullptr) {
        return ShapeKind::Capsule;
    }
    // Whatever is none of the three counts as terrain, so a new kind of collider needs its own
    // branch above.
    return ShapeKind::Terrain;
}

WorldShape ComputeWorldShape(const Collider& collider) {
    const Transform& transform = collider.transform();
    WorldShape shape;
    const ShapeKind kind = KindOf(collider);
    if (kind == ShapeKind::Terrain) {
        shape.kind = ShapeKind::Terrain;
        shape.centre = transform.position();
        shape.finite = Finite(shape.centre);
        return shape;
    }
    const Vector3& scale = transform.lossyScale();
    shape.centre = transform.TransformPoint(collider.center());
    shape.rotation = transform.rotation();
    shape.finite = Finite(shape.centre) && Finite(shape.rotation) && Finite(scale);
    if (kind == ShapeKind::Box) {
        FillBox(static_cast<const BoxCollider&>(collider), scale, shape);
    } else if (kind == ShapeKind::Sphere) {
        FillSphere(static_cast<const SphereCollider&>(collider), scale, shape);
    } else {
        FillCapsule(static_cast<const CapsuleCollider&>(collider), scale, shape);
    }
    const auto within = [](float v) { return std::fabs(v) <= kMaxWorldExtent; };
    const auto withinAll = [&](const Vector3& v) { return within(v.x) && within(v.y) && within(v.z); };
    shape.withinBounds =
        withinAll(shape.centre) && withinAll(shape.halfExtents) && within(shape.radius + shape.halfStraight);
    return shape;
}

Bounds BoundsOf(const WorldShape& shape) {
    switch (shape.kind) {
    case ShapeKind::Box: {
        // Sums the reach of the three turned box axes along each world axis: half extents (2, 1,
        // 1) turned 90 degrees about y give (1, 1, 2).
        const Vector3 x = Abs(shape.rotation * Vector3::Right());
        const Vector3 y = Abs(shape.rotation * Vector3::Up());
        const Vector3 z = Abs(shape.rotation * Vector3::Forward());
        const Vector3& h = shape.halfExtents;
        return {shape.centre, x * h.x + y * h.y + z * h.z};
    }
    case ShapeKind::Capsule: {
        const Vector3 half = Abs(shape.capB - shape.capA) * 0.5f;
        return {shape.centre, half + Vector3{shape.radius, shape.radius, shape.radius}};
    }
    case ShapeKind::Sphere:
    case ShapeKind::Terrain:
        break;
    }
    return {shape.centre, Vector3{shape.radius, shape.radius, shape.radius}};
}

// Compares squared distances to avoid a square root, and exact contact counts as touching. Terrain
// answers false because its surface lives in the height grid, which
// PhysicsWorldImpl::SphereTouches asks instead.
bool SphereTouchesShape(const Vector3& centre, float radius, const WorldShape& shape) {
    switch (shape.kind) {
    case ShapeKind::Sphere: {
        const float reach = radius + shape.radius;
        return (centre - shape.centre).LengthSquared() <= reach * reach;
    }
    case ShapeKind::Box: {
        // In the box's own frame the nearest point is found by clamping. Half extents of 1, a
        // local centre of (2, 0, 0) and radius 1 give the nearest point (1, 0, 0) and 1 <= 1, a
        // touch.
        const Vector3 local = shape.rotation.Inverse() * (centre - shape.centre);
        const Vector3& h = shape.halfExtents;
        const Vector3 nearest{Clamp(local.x, -h.x, h.x), Clamp(local.y, -h.y, h.y), Clamp(local.z, -h.z, h.z)};
        return (local - nearest).LengthSquared() <= radius * radius;
    }
    case ShapeKind::Capsule: {
        const float reach = radius + shape.radius;
        return (centre - ClosestPointOnSegment(centre, shape.capA, shape.capB)).LengthSquared() <= reach * reach;
    }
    case ShapeKind::Terrain:
        break;
    }
    return false;
}

bool CapsulesTouch(const WorldShape& a, const WorldShape& b) {
    const float reach = a.radius + b.radius;
    return SegmentSegmentDistanceSquared(a.capA, a.capB, b.capA, b.capB) <= reach * reach;
}

// The comparisons are strict, so a point on the surface is outside: a ray that starts there may
// still hit the shape, while one that starts inside skips it. A shape of zero size contains
// nothing.
bool ShapeContains(const WorldShape& shape, const Vector3& point) {
    switch (shape.kind) {
    case ShapeKind::Sphere:
        return (point - shape.centre).LengthSquared() < shape.radius * shape.radius;
    case ShapeKind::Box: {
        const Vector3 local = shape.rotation.Inverse() * (point - shape.centre);
        const Vector3& h = shape.halfExtents;
        return std::fabs(local.x) < h.x && std::fabs(local.y) < h.y && std::fabs(local.z) < h.z;
    }
    case ShapeKind::Capsule:
        return (point - ClosestPointOnSegment(point, shape.capA, shape.capB)).LengthSquared() <
               shape.radius * shape.radius;
    case ShapeKind::Terrain:
        break;
    }
    return false;
}

// Closest points of two segments (Ericson, Real-Time Collision Detection 5.1.9), clamped for
// degenerate segments.
float SegmentSegmentDistanceSquared(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1) {
    const Vector3 d1 = p1 - p0;
    const Vector3 d2 = q1 - q0;
    const Vector3 r = p0 - q0;
    const float a = d1.LengthSquared();
    const float e = d2.LengthSquared();
    const float f = Dot(d2, r);
    constexpr float kTiny = 1e-12f;
    float s = 0.0f;
    float t = 0.0f;
    if (a <= kTiny && e <= kTiny) {
        return r.LengthSquared();
    }
    if (a <= kTiny) {
        t = Clamp01(f / e);
    } else {
        const float c = Dot(d1, r);
        if (e <= kTiny) {
            s = Clamp01(-c / a);
        } else {
            const float b = Dot(d1, d2);
            const float denominator = a * e - b * b;
            // Parallel segments start from s = 0 and the clamping of t corrects it. For (0, 0, 0)
            // to (4, 0, 0) and (6, 1, 0) to (8, 1, 0), t = -12 / 4 = -3 is clamped to 0, then s =
            // 24 / 16 is clamped to 1, for a squared distance of 4 + 1 = 5.
            s = denominator > kTiny ? Clamp01((b * f - c * e) / denominator) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = Clamp01(-c / a);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = Clamp01((b - c) / a);
            }
        }
    }
    return ((p0 + d1 * s) - (q0 + d2 * t)).LengthSquared();
}

// Ericson, Real-Time Collision Detection 5.1.5: walk the Voronoi regions of the triangle.
Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    // d1 to d6 are the dot products of the edges ab and ac with the vectors from each corner to p.
    // Their signs and products tell which corner, edge or face region p belongs to.
    const Vector3 ab = b - a;
    const Vector3 ac = c - a;
    const Vector3 ap = p - a;
    const float d1 = Dot(ab, ap);
    const float d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        return a;
    }
    const Vector3 bp = p - b;
    const float d3 = Dot(ab, bp);
    const float d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) {
        return b;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        // d1 - d3 is the squared length of ab. With a (0, 0, 0), b (4, 0, 0), c (0, 0, 4) and p
        // (1, 0, -2), d1 is 4 and d3 is -12, so the result lies 4 / 16 of the way along, at (1, 0,
        // 0).
        return a + ab * (d1 / (d1 - d3));
    }
    const Vector3 cp = p - c;
    const float d5 = Dot(ab, cp);
    const float d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) {
        return c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        return a + ac * (d2 / (d2 - d6));
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    // The projection of p falls inside the triangle here, so va, vb and vc are its unscaled corner
    // weights, and dividing by their sum makes them add up to 1.
    const float denominator = 1.0f / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

// --- Height grid ---------------------------------------------------------------------------------

HeightSampleGrid HeightSampleGrid::From(const Terrain& terrain) {
    HeightSampleGrid grid;
    const std::int32_t resolution = terrain.heightmapResolution();
    const Vector3& size = terrain.size;
    // Too few samples or an unusable width or depth give a grid without samples, on which the
    // sphere and ray queries answer false. A size.y of zero is accepted and makes flat ground.
    if (resolution < 2 || !Finite(size) || size.x <= 0.0f || size.z <= 0.0f) {
        return grid;
    }
    grid.resolution = resolution;
    grid.size = size;
    grid.spacingX = size.x / static_cast<float>(resolution - 1);
    grid.spacingZ = size.z / static_cast<float>(resolution - 1);
    grid.heights.resize(static_cast<std::size_t>(resolution) * static_cast<std::size_t>(resolution));
    for (std::int32_t row = 0; row < resolution; ++row) {
        for (std::int32_t column = 0; column < resolution; ++column) {
            const float height = terrain.HeightFraction(column, row) * size.y;
            grid.heights[static_cast<std::size_t>(row * resolution + column)] = Finite(height) ? height : 0.0f;
        }
    }
    const auto [low, high] = std::minmax_element(grid.heights.begin(), grid.heights.end());
    grid.minHeight = *low;
    grid.maxHeight = *high;

    const std::int32_t cells = resolution - 1;
    // Rounds up so that leftover cells get a chunk of their own: 2 * kChunkCells + 1 cells make 3
    // chunks per side.
    grid.chunksPerSide = (cells + kChunkCells - 1) / kChunkCells;
    const auto chunkCount = static_cast<std::size_t>(grid.chunksPerSide * grid.chunksPerSide);
    grid.chunkMin.assign(chunkCount, grid.maxHeight);
    grid.chunkMax.assign(chunkCount, grid.minHeight);
    for (std::int32_t row = 0; row < resolution; ++row) {
        for (std::int32_t column = 0; column < resolution; ++column) {
            const float height = grid.Sample(column, row);
            // A sample on a chunk border belongs to the chunks on both sides of it.
            const std::int32_t cx0 = std::min(std::max(column - 1, 0) / kChunkCells, grid.chunksPerSide - 1);
            // Column kChunkCells gives cx0 = 0 and cx1 = 1. In a grid that divides evenly into
            // chunks the last column would give an index one too high, hence the limit.
            const std::int32_t cx1 = std::min(column / kChunkCells, grid.chunksPerSide - 1);
            const std::int32_t cz0 = std::min(std::max(row - 1, 0) / kChunkCells, grid.chunksPerSide - 1);
            const std::int32_t cz1 = std::min(row / kChunkCells, grid.chunksPerSide - 1);
            for (std::int32_t cz = cz0; cz <= cz1; ++cz) {
                for (std::int32_t cx = cx0; cx <= cx1; ++cx) {
                    const auto at = static_cast<std::size_t>(cz * grid.chunksPerSide + cx);
                    grid.chunkMin[at] = std::min(grid.chunkMin[at], height);
                    grid.chunkMax[at] = std::max(grid.chunkMax[at], height);
                }
            }
        }
    }
    return grid;
}

// Needs a grid that has samples. Positions off the terrain are clamped to its edge, and i and j
// stop at the last cell so that i + 1 and j + 1 are still valid samples.
float HeightSampleGrid::SurfaceHeight(float localX, float localZ) const {
    const float last = static_cast<float>(resolution - 1);
    const float fx = Clamp(localX / spacingX, 0.0f, last);
    const float fz = Clamp(localZ / spacingZ, 0.0f, last);
    const std::int32_t i = std::min(static_cast<std::int32_t>(fx), resolution - 2);
    const std::int32_t j = std::min(static_cast<std::int32_t>(fz), resolution - 2);
    const float u = fx - static_cast<float>(i);
    const float v = fz - static_cast<float>(j);
    const float h00 = Sample(i, j);
    const float h10 = Sample(i + 1, j);
    const float h01 = Sample(i, j + 1);
    const float h11 = Sample(i + 1, j + 1);
    // Picks the triangle by the side of the diagonal from h10 to h01. With h00 0, h10 2, h01 4,
    // h11 10 and u = v = 0.75, the far triangle gives 10 - 1.5 - 2 = 6.5; at u = v = 0.5 both
    // formulas give 3.
    if (u + v <= 1.0f) {
        return h00 + u * (h10 - h00) + v * (h01 - h00);
    }
    return h11 + (1.0f - u) * (h01 - h11) + (1.0f - v) * (h10 - h11);
}

// The ground is a thin surface, not a solid, so a sphere wholly below it does not touch. The
// centre c is relative to the terrain's corner.
bool HeightSampleGrid::SphereTouches(const Vector3& c, float radius) const {
    if (empty() || c.x + radius < 0.0f || c.x - radius > size.x || c.z + radius < 0.0f || c.z - radius > size.z ||
        c.y - radius > maxHeight || c.y + radius < minHeight) {
        return false;
    }
    // The surface point straight above or below the centre settles most queries at once.
    if (c.x >= 0.0f && c.x <= size.x && c.z >= 0.0f && c.z <= size.z &&
        std::fabs(c.y - SurfaceHeight(c.x, c.z)) <= radius) {
        return true;
    }
    const auto cellOf = [&](float local, float spacing) {
        return std::clamp(static_cast<std::int32_t>(std::floor(local / spacing)), 0, resolution - 2);
    };
    const std::int32_t i0 = cellOf(c.x - radius, spacingX);
    const std::int32_t i1 = cellOf(c.x + radius, spacingX);
    const std::int32_t j0 = cellOf(c.z - radius, spacingZ);
    const std::int32_t j1 = cellOf(c.z + radius, spacingZ);
    const float low = c.y - radius;
    const float high = c.y + radius;
    const float radiusSquared = radius * radius;
    for (std::int32_t cz = j0 / kChunkCells; cz <= j1 / kChunkCells; ++cz) {
        for (std::int32_t cx = i0 / kChunkCells; cx <= i1 / kChunkCells; ++cx) {
            const auto chunk = static_cast<std::size_t>(cz * chunksPerSide + cx);
            if (chunkMax[chunk] < low || chunkMin[chunk] > high) {
                continue;
            }
            // Limits each chunk's loop to the cells it shares with the sphere's range, so no cell
            // is visited twice.
            const std::int32_t jEnd = std::min(j1, cz * kChunkCells + kChunkCells - 1);
            const std::int32_t iEnd = std::min(i1, cx * kChunkCells + kChunkCells - 1);
            for (std::int32_t j = std::max(j0, cz * kChunkCells); j <= jEnd; ++j) {
                for (std::int32_t i = std::max(i0, cx * kChunkCells); i <= iEnd; ++i) {
                    const float h00 = Sample(i, j);
                    const float h10 = Sample(i + 1, j);
                    const float h01 = Sample(i, j + 1);
                    const float h11 = Sample(i + 1, j + 1);
                    if (std::max({h00, h10, h01, h11}) < low || std::min({h00, h10, h01, h11}) > high) {
                        continue;
                    }
                    const float x0 = static_cast<float>(i) * spacingX;
                    const float x1 = x0 + spacingX;
                    const float z0 = static_cast<float>(j) * spacingZ;
                    const float z1 = z0 + spacingZ;
                    const Vector3 p00{x0, h00, z0};
                    const Vector3 p10{x1, h10, z0};
                    const Vector3 p01{x0, h01, z1};
                    const Vector3 p11{x1, h11, z1};
                    if ((ClosestPointOnTriangle(c, p00, p01, p10) - c).LengthSquared() <= radiusSquared ||
                        (ClosestPointOnTriangle(c, p10, p01, p11) - c).LengthSquared() <= radiusSquared) {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// Walks the cells along the ray in order, from its entry into the grid's bounds, and stops at the
// first hit. direction must have length 1 for distance to be in world units. distance and normal
// can be written even when the result is false, so they mean something only after true.
bool HeightSampleGrid::Raycast(const Vector3& origin, const Vector3& direction, float reach, float& distance,
                               Vector3& normal) const {
    if (empty()) {
        return false;
    }
    // A hair of slack so rays grazing an edge or a flat grid's top are not clipped away.
    constexpr float kSlack = 1e-3f;
    float enter = 0.0f;
    float exit = reach;
    if (!ClipToBox(origin, direction, {-kSlack, minHeight - kSlack, -kSlack},
                   {size.x + kSlack, maxHeight + kSlack, size.z + kSlack}, enter, exit)) {
        return false;
    }
    const Vector3 start = origin + direction * enter;
    const auto cellOf = [&](float local, float spacing) {
        return std::clamp(static_cast<std::int32_t>(std::floor(local / spacing)), 0, resolution - 2);
    };
    std::int32_t i = cellOf(start.x, spacingX);
    std::int32_t j = cellOf(start.z, spacingZ);
    const std::int32_t stepI = direction.x > 0.0f ? 1 : -1;
    const std::int32_t stepJ = direction.z > 0.0f ? 1 : -1;
    const float never = std::numeric_limits<float>::infinity();
    // Distances count from the ray's origin, not from start. At spacing 2, start.x 3 and
    // direction.x 0.5, the cell is 1 and the boundary 4, so the first crossing is at enter + 2 and
    // later ones follow every 2 / 0.5 = 4.
    const auto firstCrossing = [&](float from, float along, std::int32_t cell, std::int32_t step, float spacing) {
        if (std::fabs(along) < 1e-12f) {
            return never;
        }
        const float boundary = static_cast<float>(step > 0 ? cell + 1 : cell) * spacing;
        return enter + (boundary - from) / along;
    };
    float nextI = firstCrossing(start.x, direction.x, i, stepI, spacingX);
    float nextJ = firstCrossing(start.z, direction.z, j, stepJ, spacingZ);
    const float deltaI = std::fabs(direction.x) < 1e-12f ? never : spacingX / std::fabs(direction.x);
    const float deltaJ = std::fabs(direction.z) < 1e-12f ? never : spacingZ / std::fabs(direction.z);
    float from = enter;
    while (from <= exit) {
        const float to = std::min({nextI, nextJ, exit});
        if (RaycastCell(i, j, origin, direction, from, to, distance, normal)) {
            return distance <= reach; // the nearest hit, so none lies within reach if it does not
        }
        if (nextI < nextJ) {
            i += stepI;
            from = nextI;
            nextI += deltaI;
        } else {
            j += stepJ;
            from = nextJ;
            nextJ += deltaJ;
        }
        // Leaving the grid or reaching the exit ends the walk; a vertical ray, which crosses no
        // boundary, stops here after one cell.
        if (i < 0 || i > resolution - 2 || j < 0 || j > resolution - 2 || to >= exit) {
            break;
        }
    }
    return false;
}

// Tests the cell's two triangles after a cheap check that the ray's heights between from and to
// meet the cell's heights. The slack lets through rays that graze a peak or end just at the
// ground.
bool HeightSampleGrid::RaycastCell(std::int32_t i, std::int32_t j, const Vector3& origin, const Vector3& direction,
                                   float from, float to, float& distance, Vector3& normal) const {
    const float h00 = Sample(i, j);
    const float h10 = Sample(i + 1, j);
    const float h01 = Sample(i, j + 1);
    const float h11 = Sample(i + 1, j + 1);
    constexpr float kSlack = 1e-3f;
    const float y0 = origin.y + direction.y * from;
    const float y1 = origin.y + direction.y * to;
    if (std::min(y0, y1) > std::max({h00, h10, h01, h11}) + kSlack ||
        std::max(y0, y1) < std::min({h00, h10, h01, h11}) - kSlack) {
        return false;
    }
    const float x0 = static_cast<float>(i) * spacingX;
    const float z0 = static_cast<float>(j) * spacingZ;
    const Vector3 p00{x0, h00, z0};
    const Vector3 p10{x0 + spacingX, h10, z0};
    const Vector3 p01{x0, h01, z0 + spacingZ};
    const Vector3 p11{x0 + spacingX, h11, z0 + spacingZ};
    const float first = RayTriangle(origin, direction, p00, p01, p10);
    const float second = RayTriangle(origin, direction, p10, p01, p11);
    // The slack keeps a hit on the border of two cells from being lost to rounding. It can also
    // let a hit slightly past the end through, which is why Raycast compares the distance with
    // reach again.
    const bool firstHits = first >= 0.0f && first <= to + kSlack;
    const bool secondHits = second >= 0.0f && second <= to + kSlack;
    if (!firstHits && !secondHits) {
        return false;
    }
    const bool useFirst = firstHits && (!secondHits || first <= second);
    distance = useFirst ? first : second;
    // The edges are ordered so that both normals point up: on flat ground, +z crossed with +x is
    // +y. The check below turns the normal against the ray for hits from beneath.
    normal = (useFirst ? Cross(p01 - p00, p10 - p00) : Cross(p01 - p10, p11 - p10)).Normalized();
    if (Dot(normal, direction) > 0.0f) {
        normal = -normal;
    }
    return true;
}

} // namespace dino
