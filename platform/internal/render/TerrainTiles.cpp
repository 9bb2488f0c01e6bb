#include "platform/internal/render/TerrainTiles.h"

#include <algorithm>
#include <cmath>

namespace dino::render {
namespace {

// Beyond these distances a tile drops to the next coarser level; a step of four cells at 100 m
// is under a pixel of error on a phone-sized view of gentle hills.
constexpr float kLodDistances[kTerrainLods - 1] = {45.0f, 100.0f};

/// The samples from `first` to `last` every `step`, always ending on `last`.
std::vector<std::int32_t> Samples(std::int32_t first, std::int32_t last, std::int32_t step) {
    std::vector<std::int32_t> samples;
    for (std::int32_t i = first; i < last; i += step) {
        samples.push_back(i);
    }
    samples.push_back(last);
    return samples;
}

void BuildTile(const Mesh& grid, std::int32_t count, const TerrainTile& tile, std::int32_t step, float skirtDepth,
               Mesh& out) {
    out.name = "Terrain tile";
    const std::vector<std::int32_t> columns = Samples(tile.firstColumn, tile.lastColumn, step);
    const std::vector<std::int32_t> rows = Samples(tile.firstRow, tile.lastRow, step);
    const auto width = static_cast<std::uint32_t>(columns.size());
    const auto depth = static_cast<std::uint32_t>(rows.size());
    const auto copy = [&](std::int32_t column, std::int32_t row, float drop) {
        const auto at = static_cast<std::size_t>(row * count + column);
        Vector3 p = grid.positions[at];
        p.y -= drop;
        out.positions.push_back(p);
        out.normals.push_back(grid.normals[at]);
        out.colors.push_back(grid.colors.empty() ? Color::White() : grid.colors[at]);
    };
    for (std::int32_t row : rows) {
        for (std::int32_t column : columns) {
            copy(column, row, 0.0f);
        }
    }
    for (std::uint32_t r = 0; r + 1 < depth; ++r) {
        for (std::uint32_t c = 0; c + 1 < width; ++c) {
            const std::uint32_t a = r * width + c, b = a + 1, d = a + width, e = d + 1;
            out.indices.insert(out.indices.end(), {a, d, b, b, d, e});
        }
    }
    // The skirt: each edge sample again, dropped, joined to the edge by a wall facing both ways
    // (a crack can be seen from either tile's side).
    const auto skirt = [&](const std::vector<std::uint32_t>& edge) {
        const auto base = static_cast<std::uint32_t>(out.positions.size());
        for (std::uint32_t index : edge) {
            const Vector3 top = out.positions[index];
            out.positions.push_back({top.x, top.y - skirtDepth, top.z});
            out.normals.push_back(out.normals[index]);
            out.colors.push_back(out.colors[index]);
        }
        for (std::uint32_t i = 0; i + 1 < edge.size(); ++i) {
            const std::uint32_t a = edge[i], b = edge[i + 1], c = base + i, d = base + i + 1;
            out.indices.insert(out.indices.end(), {a, b, c, b, d, c, a, c, b, b, c, d});
        }
    };
    std::vector<std::uint32_t> edge;
    for (std::uint32_t c = 0; c < width; ++c) {
        edge.push_back(c);
    }
    skirt(edge);
    edge.clear();
    for (std::uint32_t c = 0; c < width; ++c) {
        edge.push_back((depth - 1) * width + c);
    }
    skirt(edge);
    edge.clear();
    for (std::uint32_t r = 0; r < depth; ++r) {
        edge.push_back(r * width);
    }
    skirt(edge);
    edge.clear();
    for (std::uint32_t r = 0; r < depth; ++r) {
        edge.push_back(r * width + width - 1);
    }
    skirt(edge);
    out.subMeshes.push_back({0, static_cast<std::uint32_t>(out.indices.size())});
}

} // namespace

void SplitTerrainMesh(const Mesh& grid, std::vector<TerrainTile>& out) {
    out.clear();
    const auto count = static_cast<std::int32_t>(std::lround(std::sqrt(static_cast<double>(grid.positions.size()))));
    if (count < 2 || static_cast<std::size_t>(count) * static_cast<std::size_t>(count) != grid.positions.size() ||
        grid.normals.size() != grid.positions.size()) {
        return;
    }
    const std::int32_t cells = count - 1;
    const std::int32_t tiles = std::min(kTerrainTilesPerSide, cells);
    const auto boundary = [&](std::int32_t i) { return i * cells / tiles; };
    // Deep enough to cover what a coarse edge can miss of a fine one: the ground's rise over the
    // widest step, on the grid's steepest slope.
    float low = grid.positions.front().y, high = low;
    for (const Vector3& p : grid.positions) {
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    const float cell = std::abs(grid.positions[1].x - grid.positions[0].x);
    const float skirtDepth = std::min(high - low, 4.0f * cell) + 0.25f;
    for (std::int32_t row = 0; row < tiles; ++row) {
        for (std::int32_t column = 0; column < tiles; ++column) {
            TerrainTile tile;
            tile.column = column;
            tile.row = row;
            tile.firstColumn = boundary(column);
            tile.lastColumn = boundary(column + 1);
            tile.firstRow = boundary(row);
            tile.lastRow = boundary(row + 1);
            for (std::int32_t lod = 0; lod < kTerrainLods; ++lod) {
                auto mesh = std::make_shared<Mesh>();
                BuildTile(grid, count, tile, 1 << lod, skirtDepth, *mesh);
                tile.lods[static_cast<std::size_t>(lod)] = std::move(mesh);
            }
            tile.bounds = MeshBounds(*tile.lods[0]);
            out.push_back(std::move(tile));
        }
    }
}

std::int32_t TerrainLodFor(float distance) {
    std::int32_t lod = 0;
    while (lod < kTerrainLods - 1 && distance > kLodDistances[lod]) {
        ++lod;
    }
    return lod;
}

} // namespace dino::render
