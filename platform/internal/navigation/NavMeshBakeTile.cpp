// One tile of the bake, the voxel library's usual pipeline with one change of order: obstacles
// are marked unwalkable *before* the walkable area is eroded by the agent radius, so the erosion
// widens every obstacle by that radius exactly as it does walls and ledges. Marking after the
// erosion (the common order for designer-painted areas) would let agent centres walk right up to
// a trunk's bark.
#include "platform/internal/navigation/NavMeshBakeTile.h"

#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "DetourAlloc.h"
#include "DetourNavMeshBuilder.h"

namespace dino::navbake {
namespace {

// The library allocates these objects itself, so each must go back through its matching free
// function and not through delete. The four deleters below do the same for the other stages.
struct HeightfieldFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactFree {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContoursFree {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshFree {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailFree {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

/// Keeps the library's last error line so a failed step can say why.
class BakeContext : public rcContext {
public:
    // The base class switches logging and timing on together; only the log is wanted, so the
    // timers are turned off again.
    BakeContext() : rcContext(true) { enableTimer(false); }
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // Warnings and progress lines are ignored, and a later error replaces an earlier one. The
        // text is copied by its given length.
        if (category == RC_LOG_ERROR) {
            lastError.assign(msg, static_cast<std::size_t>(len));
        }
    }
};

// Holds all the intermediate results of one tile, so an early return from any step frees them. The
// allocations may come back null; BakeTile checks them before the first step.
struct TileState {
    rcConfig config;
    BakeContext context;
    std::unique_ptr<rcHeightfield, HeightfieldFree> solid{rcAllocHeightfield()};
    std::unique_ptr<rcCompactHeightfield, CompactFree> compact{rcAllocCompactHeightfield()};
    std::unique_ptr<rcContourSet, ContoursFree> contours{rcAllocContourSet()};
    std::unique_ptr<rcPolyMesh, PolyMeshFree> polys{rcAllocPolyMesh()};
    std::unique_ptr<rcPolyMeshDetail, DetailFree> detail{rcAllocPolyMeshDetail()};
};

rcConfig TileConfig(const PreparedInput& input, std::int32_t x, std::int32_t z) {
    rcConfig c = input.config;
    const float tileWorld = static_cast<float>(c.tileSize) * c.cs;
    const float border = static_cast<float>(c.borderSize) * c.cs;
    // The grid covers the tile plus a border on each side, so erosion and regions at the tile's
    // edge take the ground beyond it into account. With tileSize 64, borderSize 8 and cs 0.25 it
    // is 80 cells wide. Tile x = 2 then spans 30 to 50 from the input's corner: 32 to 48, and 2
    // more each way.
    c.width = c.tileSize + c.borderSize * 2;
    c.height = c.tileSize + c.borderSize * 2;
    c.bmin[0] = input.bmin[0] + static_cast<float>(x) * tileWorld - border;
    // Tiles divide the ground in x and z only; each one takes the full height range of the input.
    c.bmin[1] = input.bmin[1];
    c.bmin[2] = input.bmin[2] + static_cast<float>(z) * tileWorld - border;
    c.bmax[0] = input.bmin[0] + static_cast<float>(x + 1) * tileWorld + border;
    c.bmax[1] = input.bmax[1];
    c.bmax[2] = input.bmin[2] + static_cast<float>(z + 1) * tileWorld + border;
    return c;
}

std::string StepFailed(const TileState& s, const char* step) {
    return fmt::format("{} failed{}{}", step, s.context.lastError.empty() ? "" : ": ", s.context.lastError);
}

bool Rasterise(const PreparedInput& input, const std::vector<std::int32_t>& triangles, TileState& s) {
    // Only this tile's triangles are copied out, with one area each in the same order. The vertex
    // array is passed whole, so the indices keep their values: triangle 5 takes entries 15 to 17.
    std::vector<std::int32_t> indices;
    std::vector<std::uint8_t> areas;
    indices.reserve(triangles.size() * 3);
    areas.reserve(triangles.size());
    for (const std::int32_t t : triangles) {
        const auto base = static_cast<std::size_t>(t) * 3;
        indices.insert(indices.end(), input.indices.begin() + base, input.indices.begin() + base + 3);
        areas.push_back(input.areas[static_cast<std::size_t>(t)]);
    }
    const auto vertexCount = static_cast<int>(input.vertices.size() / 3);
    return rcRasterizeTriangles(&s.context, input.vertices.data(), vertexCount, indices.data(), areas.data(),
                                static_cast<int>(areas.size()), *s.solid, s.config.walkableClimb);
}

bool Overlaps(const MarkVolume& v, const rcConfig& c) {
    // The volume's bounds are flat, so their second entry is z and is compared with entry 2 of the
    // grid's. The grid includes the border, so an obstacle just outside the tile still counts and
    // its widened edge reaches in. Touching bounds overlap.
    return v.boundsMax[0] >= c.bmin[0] && v.boundsMin[0] <= c.bmax[0] && v.boundsMax[1] >= c.bmin[2] &&
           v.boundsMin[1] <= c.bmax[2];
}

void MarkObstacles(const PreparedInput& input, TileState& s) {
    for (const MarkVolume& v : input.volumes) {
        if (!Overlaps(v, s.config)) {
            continue;
        }
        if (v.isCylinder) {
            // Cells inside a volume get the null area, which the erosion then treats as an edge to
            // keep away from.
            rcMarkCylinderArea(&s.context, v.base, v.radius, v.height, RC_NULL_AREA, *s.compact);
        } else {
            // The hull is a flat list of x, y, z values, hence the division by 3; minY and maxY
            // bound the marking in height.
            rcMarkConvexPolyArea(&s.context, v.hull.data(), static_cast<int>(v.hull.size() / 3), v.minY, v.maxY,
                                 RC_NULL_AREA, *s.compact);
        }
    }
}

/// Voxelises the tile and leaves its walkable floor, obstacles carved and eroded, in s.compact.
std::string BuildWalkableFloor(const PreparedInput& input, const std::vector<std::int32_t>& triangles, TileState& s) {
    const rcConfig& c = s.config;
    if (!rcCreateHeightfield(&s.context, *s.solid, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch)) {
        return StepFailed(s, "creating the voxel grid");
    }
    if (!Rasterise(input, triangles, s)) {
        return StepFailed(s, "voxelising the ground");
    }
    // The filters work on the solid spans and must run before compaction, which keeps only the
    // walkable ones. The first can make a low step walkable again, so it precedes the two that
    // rule out ledges and places with too little headroom.
    rcFilterLowHangingWalkableObstacles(&s.context, c.walkableClimb, *s.solid);
    rcFilterLedgeSpans(&s.context, c.walkableHeight, c.walkableClimb, *s.solid);
    rcFilterWalkableLowHeightSpans(&s.context, c.walkableHeight, *s.solid);
    if (!rcBuildCompactHeightfield(&s.context, c.walkableHeight, c.walkableClimb, *s.solid, *s.compact)) {
        return StepFailed(s, "compacting the voxel grid");
    }
    // The later steps read only the compact grid, so the memory of the solid one is given back
    // early.
    s.solid.reset();
    MarkObstacles(input, s);
    if (!rcErodeWalkableArea(&s.context, c.walkableRadius, *s.compact)) {
        return StepFailed(s, "eroding by the agent radius");
    }
    return {};
}

/// Turns the floor into polygons and their detail surface; an empty s.polys means no ground.
std::string BuildPolygons(TileState& s) {
    const rcConfig& c = s.config;
    // The regions are grown from this field, so it has to be built first.
    if (!rcBuildDistanceField(&s.context, *s.compact)) {
        return StepFailed(s, "building the distance field");
    }
    // The border size is passed on so that the margin is set apart from the regions and gets no
    // polygons, leaving the tile with its own area only.
    if (!rcBuildRegions(&s.context, *s.compact, c.borderSize, c.minRegionArea, c.mergeRegionArea)) {
        return StepFailed(s, "building regions");
    }
    if (!rcBuildContours(&s.context, *s.compact, c.maxSimplificationError, c.maxEdgeLen, *s.contours)) {
        return StepFailed(s, "building contours");
    }
    // Nothing walkable is left, which is not an error: the polygon count stays 0 and BakeTile
    // skips the packing.
    if (s.contours->nconts == 0) {
        return {};
    }
    if (!rcBuildPolyMesh(&s.context, *s.contours, c.maxVertsPerPoly, *s.polys)) {
        return StepFailed(s, "building polygons");
    }
    if (!rcBuildPolyMeshDetail(&s.context, *s.polys, *s.compact, c.detailSampleDist, c.detailSampleMaxError,
                               *s.detail)) {
        return StepFailed(s, "building the detail surface");
    }
    for (int i = 0; i < s.polys->npolys; ++i) {
        // Read before the next line overwrites the area. After this loop all polygons share one
        // area, and the flag alone tells which can be walked.
        const bool walkable = s.polys->areas[i] == RC_WALKABLE_AREA;
        s.polys->areas[i] = kGroundArea;
        s.polys->flags[i] = walkable ? kWalkableFlag : 0;
    }
    return {};
}

// The result only points into the polygon and detail meshes of s, so s must stay alive until the
// tile is packed.
dtNavMeshCreateParams CreateParams(const TileState& s, std::int32_t x, std::int32_t z) {
    const rcPolyMesh& p = *s.polys;
    const rcPolyMeshDetail& d = *s.detail;
    dtNavMeshCreateParams params;
    // Fields not set below stay zero, so the tile gets no off-mesh connections.
    std::memset(&params, 0, sizeof(params));
    params.verts = p.verts;
    params.vertCount = p.nverts;
    params.polys = p.polys;
    params.polyAreas = p.areas;
    params.polyFlags = p.flags;
    params.polyCount = p.npolys;
    params.nvp = p.nvp;
    params.detailMeshes = d.meshes;
    params.detailVerts = d.verts;
    params.detailVertsCount = d.nverts;
    params.detailTris = d.tris;
    params.detailTriCount = d.ntris;
    params.tileX = x;
    // The navigation library calls the second grid axis y; here it is z.
    params.tileY = z;
    params.tileLayer = 0;
    rcVcopy(params.bmin, p.bmin);
    rcVcopy(params.bmax, p.bmax);
    // The config counts in voxels and the tile wants world units: heights and climb scale with ch,
    // the radius with cs. A walkableHeight of 10 at ch 0.2 becomes 2.
    params.walkableHeight = static_cast<float>(s.config.walkableHeight) * s.config.ch;
    params.walkableRadius = static_cast<float>(s.config.walkableRadius) * s.config.cs;
    params.walkableClimb = static_cast<float>(s.config.walkableClimb) * s.config.ch;
    params.cs = s.config.cs;
    params.ch = s.config.ch;
    params.buildBvTree = true;
    return params;
}

std::string PackTile(const PreparedInput& input, TileState& s, TileBakeResult& result) {
    // Vertex indices in a tile are 16 bits wide. The library would refuse such a tile as well, but
    // without saying why.
    if (s.polys->nverts >= 0xffff) {
        return fmt::format("{} vertices in one tile; lower tileSize", s.polys->nverts);
    }
    // The input fixes how many polygons a tile may have, so a tile above that is refused here with
    // both numbers in the message.
    if (s.polys->npolys > input.maxPolysPerTile) {
        return fmt::format("{} polygons in one tile, at most {} fit; lower tileSize", s.polys->npolys,
                           input.maxPolysPerTile);
    }
    dtNavMeshCreateParams params = CreateParams(s, result.tile.x, result.tile.z);
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        return "packing the tile failed";
    }
    // The buffer belongs to the library's allocator, so it is copied into the result and then
    // given back with dtFree.
    result.tile.data.assign(data, data + size);
    dtFree(data);
    result.empty = false;
    return {};
}

} // namespace

TileBakeResult BakeTile(const PreparedInput& input, std::int32_t x, std::int32_t z) {
    TileBakeResult result;
    result.tile.x = x;
    result.tile.z = z;
    // Tiles are stored row by row along x: with tilesX = 4, tile (2, 1) is entry 6. The caller
    // must pass coordinates inside the grid.
    const auto& triangles = input.trianglesPerTile[static_cast<std::size_t>(z * input.tilesX + x)];
    // A tile without triangles returns before anything is allocated, with its coordinates set and
    // no error.
    if (triangles.empty()) {
        return result;
    }
    TileState s;
    s.config = TileConfig(input, x, z);
    if (!s.solid || !s.compact || !s.contours || !s.polys || !s.detail) {
        result.error = "out of memory";
        return result;
    }
    // Each step runs only if the one before left no error, so the first failure is the one
    // reported.
    result.error = BuildWalkableFloor(input, triangles, s);
    if (result.error.empty()) {
        result.error = BuildPolygons(s);
    }
    if (result.error.empty() && s.polys->npolys > 0) {
        result.error = PackTile(input, s, result);
    }
    return result;
}

} // namespace dino::navbake
