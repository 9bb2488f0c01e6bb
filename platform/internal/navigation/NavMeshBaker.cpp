// The bake prepares the input once (flat arrays, slope classification, triangles binned into the
// tiles they touch, obstacles as marking volumes), then hands tiles to worker threads through an
// atomic counter. Every tile is a pure function of the prepared input and results are stored by
// tile number, so the output is the same bytes for any thread count or scheduling.
#include "platform/internal/navigation/NavMeshBaker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "platform/internal/navigation/NavMeshBakeTile.h"

namespace dino {
namespace {

using navbake::MarkVolume;
using navbake::PreparedInput;
using navbake::TileBakeResult;

// 32-bit polygon references leave 22 bits for tile and polygon numbers (10 go to the salt).
constexpr int kTileAndPolyBits = 22;
// At 14 bits (16384 tiles) a tile still keeps 22 - 14 = 8 bits, room for 256 polygons.
constexpr int kMaxTileBits = 14;

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Runs before Prepare, which copies the indices as they are and lets BinTriangles look up vertices
// through them unchecked. An index that slipped past here would read outside the vertex array.
std::string CheckTriangles(const NavMeshBakeInput& input) {
    if (input.indices.empty()) {
        return "no ground triangles";
    }
    if (input.indices.size() % 3 != 0) {
        return fmt::format("{} indices is not a whole number of triangles", input.indices.size());
    }
    // Vertices that no triangle uses are checked too, because the map bounds are taken over the
    // whole vertex array.
    for (std::size_t i = 0; i < input.vertices.size(); ++i) {
        if (!Finite(input.vertices[i])) {
            return fmt::format("vertex {} is not a finite position", i);
        }
    }
    const auto count = static_cast<std::int64_t>(input.vertices.size());
    for (std::size_t i = 0; i < input.indices.size(); ++i) {
        if (input.indices[i] < 0 || input.indices[i] >= count) {
            return fmt::format("index {} is {}, outside the {} vertices", i, input.indices[i], count);
        }
    }
    return {};
}

// Sizes of exactly zero pass. A capsule of radius 0, for instance, still blocks ground, because
// CapsuleVolume adds the margin to its radius.
std::string CheckObstacles(const NavMeshBakeInput& input) {
    for (std::size_t i = 0; i < input.capsules.size(); ++i) {
        const NavObstacleCapsule& c = input.capsules[i];
        if (!Finite(c.center) || !std::isfinite(c.radius) || !std::isfinite(c.height) || c.radius < 0.0f ||
            c.height < 0.0f) {
            return fmt::format("obstacle capsule {} needs a finite centre and a radius and height of at least 0", i);
        }
    }
    for (std::size_t i = 0; i < input.boxes.size(); ++i) {
        const NavObstacleBox& b = input.boxes[i];
        const Quaternion& q = b.rotation;
        const bool rotationFinite =
            std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
        if (!Finite(b.center) || !Finite(b.halfExtents) || !rotationFinite || b.halfExtents.x < 0.0f ||
            b.halfExtents.y < 0.0f || b.halfExtents.z < 0.0f) {
            return fmt::format("obstacle box {} needs a finite centre and rotation and half extents of at least 0", i);
        }
    }
    return {};
}

rcConfig SharedConfig(const NavMeshBakeSettings& s) {
    rcConfig c{};
    c.cs = s.cellSize;
    c.ch = s.cellHeight;
    c.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so the voxel agent is never smaller or a
    // better climber than the settings say. With cellHeight 0.2 a climb of 0.5 becomes 2 cells,
    // while with cellSize 0.25 a radius of 0.6 becomes 3.
    c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    c.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    c.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
    c.maxSimplificationError = s.maxEdgeError;
    // The settings give the side of a square in cells and Recast wants an area, so a side of 8
    // becomes 64 cells and a side of 20 becomes 400.
    c.minRegionArea = s.minRegionSize * s.minRegionSize;
    c.mergeRegionArea = s.mergeRegionSize * s.mergeRegionSize;
    // Six is also the polygon size of Detour's tile format (DT_VERTS_PER_POLYGON), so the two have
    // to change together.
    c.maxVertsPerPoly = 6;
    c.tileSize = s.tileSize;
    // Three extra cells let the region and contour steps see past the tile edge, so neighbouring
    // tiles agree on their shared border.
    c.borderSize = c.walkableRadius + 3;
    // A distance below 0.9 cells turns height sampling off. Otherwise cells become metres: 6 cells
    // of 0.25 give a sample every 1.5 metres.
    c.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
    c.detailSampleMaxError = s.cellHeight * s.detailMaxError;
    return c;
}

// Smallest number of bits whose power of two reaches `value`: 1 gives 0, 5 gives 3 and 8 gives 3.
int Log2Ceil(int value) {
    int bits = 0;
    while ((1 << bits) < value) {
        ++bits;
    }
    return bits;
}

// Derives the tile grid and the polygon budget of a tile from the bounds and cell size, so both
// must already be set in `p`. On success there is at least one tile each way, which the clamps in
// BinTriangles and BakeAllTiles depend on.
std::string PrepareGrid(PreparedInput& p) {
    int gridW = 0;
    int gridH = 0;
    // Recast rounds the extent to the nearest whole cell, so a map narrower than half a cell on
    // either axis counts as zero cells and is refused below.
    rcCalcGridSize(p.bmin, p.bmax, p.config.cs, &gridW, &gridH);
    if (gridW <= 0 || gridH <= 0) {
        return "the ground triangles have no extent on x and z";
    }
    // Division rounded up, so a partly filled last tile still counts: 130 cells at tileSize 64
    // give (130 + 63) / 64 = 3 tiles.
    p.tilesX = (gridW + p.config.tileSize - 1) / p.config.tileSize;
    p.tilesZ = (gridH + p.config.tileSize - 1) / p.config.tileSize;
    const int tileBits = Log2Ceil(p.tilesX * p.tilesZ);
    if (tileBits > kMaxTileBits) {
        return fmt::format("the map needs {} × {} tiles, more than {}; raise tileSize or cellSize", p.tilesX, p.tilesZ,
                           1 << kMaxTileBits);
    }
    // Polygons get the bits that the tile numbers leave over. A 3 × 3 grid has 9 tiles and needs 4
    // bits, which leaves 18 bits or 262144 polygons per tile.
    p.maxPolysPerTile = 1 << (kTileAndPolyBits - tileBits);
    return {};
}

// Lists each triangle in every tile that its x-z bounding box, widened by the border, reaches. The
// test is conservative: a long diagonal triangle may be listed in tiles it does not actually
// cross.
void BinTriangles(PreparedInput& p) {
    const float tileWorld = static_cast<float>(p.config.tileSize) * p.config.cs;
    const float border = static_cast<float>(p.config.borderSize) * p.config.cs;
    p.trianglesPerTile.assign(static_cast<std::size_t>(p.tilesX * p.tilesZ), {});
    // The clamp matters at the map's edges. With two tiles of 16 metres, a triangle ending at 32
    // and widened by 1.25 gives floor(33.25 / 16) = 2, which is pulled back to the last tile, 1.
    const auto toTile = [&](float value, float origin, int count) {
        const int t = static_cast<int>(std::floor((value - origin) / tileWorld));
        return std::clamp(t, 0, count - 1);
    };
    const auto triangleCount = static_cast<std::int32_t>(p.indices.size() / 3);
    for (std::int32_t t = 0; t < triangleCount; ++t) {
        float lo[2] = {INFINITY, INFINITY};
        float hi[2] = {-INFINITY, -INFINITY};
        for (int k = 0; k < 3; ++k) {
            const float* v = &p.vertices[static_cast<std::size_t>(p.indices[static_cast<std::size_t>(t * 3 + k)]) * 3];
            lo[0] = std::min(lo[0], v[0]);
            hi[0] = std::max(hi[0], v[0]);
            lo[1] = std::min(lo[1], v[2]);
            hi[1] = std::max(hi[1], v[2]);
        }
        // The border makes a tile see ground just past its own edge. With 16 metre tiles and a
        // border of 1.25, a triangle spanning x from 14.9 to 15.5 reaches 16.75 and so goes into
        // tiles 0 and 1.
        const int x0 = toTile(lo[0] - border, p.bmin[0], p.tilesX);
        const int x1 = toTile(hi[0] + border, p.bmin[0], p.tilesX);
        const int z0 = toTile(lo[1] - border, p.bmin[2], p.tilesZ);
        const int z1 = toTile(hi[1] + border, p.bmin[2], p.tilesZ);
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                // Triangles are visited in ascending order, so every tile's list is ascending as
                // well and does not vary between runs.
                p.trianglesPerTile[static_cast<std::size_t>(z * p.tilesX + x)].push_back(t);
            }
        }
    }
}

void SetFootprintBounds(MarkVolume& v, float minX, float minZ, float maxX, float maxZ) {
    v.boundsMin[0] = minX;
    v.boundsMin[1] = minZ;
    v.boundsMax[0] = maxX;
    v.boundsMax[1] = maxZ;
}

// An agent standing on a floor occupies it up to its height, so a floor is blocked whenever the
// obstacle reaches below the agent's head: the volume extends agentHeight below the obstacle.
// Cells are tested at their centres, so every footprint grows by half a cell diagonal (`margin`):
// any cell an obstacle touches is blocked, and a trunk thinner than a cell cannot slip between
// cell centres.
MarkVolume CapsuleVolume(const NavObstacleCapsule& c, float agentHeight, float margin) {
    // A height below the diameter is raised to it, which makes the shape a sphere: radius 1 and
    // height 0.5 give a length of 2.
    const float length = std::max(c.height, c.radius * 2.0f);
    const float bottom = c.center.y - length * 0.5f;
    const float radius = c.radius + margin;
    MarkVolume v;
    v.isCylinder = true;
    v.base[0] = c.center.x;
    v.base[1] = bottom - agentHeight;
    v.base[2] = c.center.z;
    v.radius = radius;
    // Lengthening by agentHeight makes up for the lowered base, so the top stays at the obstacle's
    // top. A capsule of length 2 centred at y = 1 with agentHeight 2 starts at -2, is 4 high and
    // ends at 2.
    v.height = length + agentHeight;
    SetFootprintBounds(v, c.center.x - radius, c.center.z - radius, c.center.x + radius, c.center.z + radius);
    return v;
}

struct Point2 {
    float x;
    float z;
};

// Twice the signed area of the triangle o, a, b. It is positive for a counter-clockwise turn in
// (x, z), as with (0, 0), (1, 0), (0, 1), and zero when the points lie on one line or coincide.
float Turn(const Point2& o, const Point2& a, const Point2& b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
}

/// Convex hull of a handful of points (monotone chain), corners in order.
std::vector<Point2> ConvexHull(std::vector<Point2> points) {
    // The chain walk relies on points ordered by x, with ties broken by z.
    std::sort(points.begin(), points.end(),
              [](const Point2& a, const Point2& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    std::vector<Point2> hull(points.size() * 2);
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Dropping zero turns as well removes repeated points and points along an edge. An upright
        // box needs this, since its eight corners fall in pairs onto four footprint points.
        while (k >= 2 && Turn(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) {
            --k;
        }
        hull[k++] = points[i];
    }
    // Walks back for the other side of the hull. `lower` keeps the pops from eating into the
    // finished first chain. The list must not be empty, or size() - 1 would wrap; BoxVolume passes
    // eight points.
    for (std::size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && Turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0.0f) {
            --k;
        }
        hull[k++] = points[i - 1];
    }
    // The walk back ends on the starting point, so the last entry repeats the first and is cut
    // off.
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

/// The convex polygon with every edge pushed `distance` outward (corners mitred).
std::vector<Point2> Grown(const std::vector<Point2>& hull, float distance) {
    const std::size_t n = hull.size();
    if (n < 3) {
        return hull;
    }
    const auto outward = [&](std::size_t from, std::size_t to) {
        // The hull runs counter-clockwise in (x, z), so the outside lies to the right of each edge.
        const float dx = hull[to].x - hull[from].x;
        const float dz = hull[to].z - hull[from].z;
        const float length = std::max(std::hypot(dx, dz), 1e-12f);
        return Point2{dz / length, -dx / length};
    };
    std::vector<Point2> grown(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 a = outward((i + n - 1) % n, i);
        const Point2 b = outward(i, (i + 1) % n);
        // Moving along the sum of both edge normals, divided by 1 plus their dot product, shifts
        // each edge by exactly `distance`. At a right angle the normals (1, 0) and (0, 1) move the
        // corner by (distance, distance). The floor of 0.1 limits how far a very sharp corner
        // shoots out.
        const float scale = distance / std::max(1.0f + a.x * b.x + a.z * b.z, 0.1f);
        grown[i] = {hull[i].x + (a.x + b.x) * scale, hull[i].z + (a.z + b.z) * scale};
    }
    return grown;
}

// Turns the box into an upright prism: its rotated corners are projected onto x-z, hulled and
// grown, and their lowest and highest y give the height range. A tilted box therefore blocks the
// whole column around it, not just its exact shape.
MarkVolume BoxVolume(const NavObstacleBox& b, float agentHeight, float margin) {
    std::vector<Point2> footprint;
    float minY = INFINITY;
    float maxY = -INFINITY;
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of `corner` choose the sign on x, y and z, so corner 5 (binary 101) is
        // +x, -y, +z.
        const Vector3 local{(corner & 1) ? b.halfExtents.x : -b.halfExtents.x,
                            (corner & 2) ? b.halfExtents.y : -b.halfExtents.y,
                            (corner & 4) ? b.halfExtents.z : -b.halfExtents.z};
        const Vector3 world = b.center + b.rotation.Normalized() * local;
        footprint.push_back({world.x, world.z});
        minY = std::min(minY, world.y);
        maxY = std::max(maxY, world.y);
    }
    MarkVolume v;
    v.minY = minY - agentHeight;
    v.maxY = maxY;
    float lo[2] = {INFINITY, INFINITY};
    float hi[2] = {-INFINITY, -INFINITY};
    for (const Point2& p : Grown(ConvexHull(std::move(footprint)), margin)) {
        v.hull.insert(v.hull.end(), {p.x, minY, p.z});
        lo[0] = std::min(lo[0], p.x);
        lo[1] = std::min(lo[1], p.z);
        hi[0] = std::max(hi[0], p.x);
        hi[1] = std::max(hi[1], p.z);
    }
    SetFootprintBounds(v, lo[0], lo[1], hi[0], hi[1]);
    return v;
}

// Fills `p` in a fixed order: the grid needs the config and the bounds, and the binning needs the
// grid. After an error `p` is only partly filled and must not be baked.
std::string Prepare(const NavMeshBakeInput& input, const NavMeshBakeSettings& settings, PreparedInput& p) {
    p.config = SharedConfig(settings);
    p.vertices.reserve(input.vertices.size() * 3);
    for (const Vector3& v : input.vertices) {
        p.vertices.insert(p.vertices.end(), {v.x, v.y, v.z});
    }
    p.indices = input.indices;
    const auto vertexCount = static_cast<int>(input.vertices.size());
    const auto triangleCount = static_cast<int>(p.indices.size() / 3);
    rcCalcBounds(p.vertices.data(), vertexCount, p.bmin, p.bmax);
    // Everything starts as unwalkable because rcMarkWalkableTriangles only writes to the triangles
    // it accepts, namely those whose upward normal is within the slope limit.
    p.areas.assign(static_cast<std::size_t>(triangleCount), RC_NULL_AREA);
    rcContext quiet(false);
    rcMarkWalkableTriangles(&quiet, settings.agentMaxSlope, p.vertices.data(), vertexCount, p.indices.data(),
                            triangleCount, p.areas.data());
    if (std::none_of(p.areas.begin(), p.areas.end(), [](std::uint8_t a) { return a != RC_NULL_AREA; })) {
        return "no ground triangle is walkable: all are too steep or wound so that (b - a) x (c - a) points down";
    }
    if (std::string error = PrepareGrid(p); !error.empty()) {
        return error;
    }
    BinTriangles(p);
    // Half a cell diagonal is √2 / 2 ≈ 0.70711 cells, rounded up here. With cells of 0.25 the
    // margin is about 0.177 metres.
    const float margin = settings.cellSize * 0.7072f;
    for (const NavObstacleCapsule& c : input.capsules) {
        p.volumes.push_back(CapsuleVolume(c, settings.agentHeight, margin));
    }
    for (const NavObstacleBox& b : input.boxes) {
        p.volumes.push_back(BoxVolume(b, settings.agentHeight, margin));
    }
    return {};
}

std::vector<TileBakeResult> BakeAllTiles(const PreparedInput& p, std::int32_t threadCount) {
    const int tileCount = p.tilesX * p.tilesZ;
    // Sized up front, so workers write to separate elements and the vector never reallocates under
    // them.
    std::vector<TileBakeResult> results(static_cast<std::size_t>(tileCount));
    std::atomic<int> next{0};
    const auto work = [&] {
        // fetch_add hands each tile number to exactly one worker, and a slow tile holds up only
        // the worker baking it. Numbers run row by row: with 3 columns, tile 7 is x = 1, z = 2.
        for (int i = next.fetch_add(1); i < tileCount; i = next.fetch_add(1)) {
            results[static_cast<std::size_t>(i)] = navbake::BakeTile(p, i % p.tilesX, i / p.tilesX);
        }
    };
    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // hardware_concurrency may report 0, hence the floor of 1 above. The calling thread is one of
    // the workers, so the loop below starts only workers - 1 helpers.
    const int workers = std::clamp(threadCount > 0 ? threadCount : hardware, 1, tileCount);
    std::vector<std::jthread> helpers;
    for (int i = 1; i < workers; ++i) {
        helpers.emplace_back(work);
    }
    work();
    return results;
}

} // namespace

NavMeshBaker::NavMeshBaker(const NavMeshBakeSettings& settings, std::int32_t threadCount)
    : settings(settings), threadCount(threadCount) {}

NavMeshBakeResult NavMeshBaker::Bake(const NavMeshBakeInput& input) const {
    NavMeshBakeResult result;
    // All three checks run before the loop starts, so none may rely on another having passed. The
    // first fault in this order is the one reported.
    for (std::string error : {CheckBakeSettings(settings), CheckTriangles(input), CheckObstacles(input)}) {
        if (!error.empty()) {
            result.error = "bake refused: " + error;
            return result;
        }
    }
    PreparedInput prepared;
    if (std::string error = Prepare(input, settings, prepared); !error.empty()) {
        result.error = "bake refused: " + error;
        return result;
    }
    std::vector<TileBakeResult> tiles = BakeAllTiles(prepared, threadCount);
    NavMeshData& mesh = result.navMesh;
    // Going by tile number leaves the tiles sorted by row, then column, the order DecodeNavMesh
    // insists on. It also means that the lowest-numbered failing tile is reported, whichever
    // worker finished first.
    for (TileBakeResult& tile : tiles) {
        if (!tile.error.empty()) {
            result = {};
            result.error = fmt::format("bake failed in tile ({}, {}): {}", tile.tile.x, tile.tile.z, tile.error);
            return result;
        }
        if (!tile.empty) {
            mesh.tiles.push_back(std::move(tile.tile));
        }
    }
    if (mesh.tiles.empty()) {
        result.error = "bake produced no walkable ground: the obstacles or the agent size leave no room to stand";
        return result;
    }
    mesh.settings = settings;
    mesh.origin = {prepared.bmin[0], prepared.bmin[1], prepared.bmin[2]};
    mesh.tileWorldSize = static_cast<float>(settings.tileSize) * settings.cellSize;
    // Must use the same rounding as PrepareGrid, so that maxTiles × maxPolysPerTile is exactly
    // 2^22: 9 grid tiles give 16 × 262144. Empty tiles count towards the capacity as well.
    mesh.maxTiles = 1 << Log2Ceil(prepared.tilesX * prepared.tilesZ);
    mesh.maxPolysPerTile = prepared.maxPolysPerTile;
    return result;
}

} // namespace dino
