#include "platform/internal/render/TerrainTiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dino::render {
namespace {

/// The samples from `first` to `last` every `step`, always ending on `last`.
std::vector<std::int32_t> Samples(std::int32_t first, std::int32_t last, std::int32_t step) {
    std::vector<std::int32_t> samples;
    for (std::int32_t i = first; i < last; i += step) {
        samples.push_back(i);
    }
    samples.push_back(last);
    return samples;
}

float HeightAt(const Mesh& grid, std::int32_t count, std::int32_t column, std::int32_t row) {
    return grid.positions[static_cast<std::size_t>(row * count + column)].y;
}

/// The tile's error blocks, sized and bounded by the grid samples of their cells (level 0's
/// error, nothing, already in place).
std::vector<TerrainErrorBlock> EmptyErrorBlocks(const Mesh& grid, std::int32_t count, const TerrainTile& tile) {
    const std::int32_t blockColumns =
        (tile.lastColumn - tile.firstColumn + kTerrainErrorBlockCells - 1) / kTerrainErrorBlockCells;
    const std::int32_t blockRows =
        (tile.lastRow - tile.firstRow + kTerrainErrorBlockCells - 1) / kTerrainErrorBlockCells;
    std::vector<TerrainErrorBlock> blocks;
    for (std::int32_t br = 0; br < blockRows; ++br) {
        for (std::int32_t bc = 0; bc < blockColumns; ++bc) {
            const std::int32_t c0 = tile.firstColumn + bc * kTerrainErrorBlockCells;
            const std::int32_t r0 = tile.firstRow + br * kTerrainErrorBlockCells;
            const std::int32_t c1 = std::min(c0 + kTerrainErrorBlockCells, tile.lastColumn);
            const std::int32_t r1 = std::min(r0 + kTerrainErrorBlockCells, tile.lastRow);
            Vector3 low = grid.positions[static_cast<std::size_t>(r0 * count + c0)], high = low;
            for (std::int32_t row = r0; row <= r1; ++row) {
                for (std::int32_t column = c0; column <= c1; ++column) {
                    const Vector3& p = grid.positions[static_cast<std::size_t>(row * count + column)];
                    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
                }
            }
            blocks.push_back({{(low + high) * 0.5f, (high - low) * 0.5f}, {}});
        }
    }
    return blocks;
}

/// How far the surface drawn with every `step`-th sample strays in height from the full grid,
/// written into each error block as level `lod`'s error: each coarse cell is cut along the
/// diagonal BuildTile cuts it along, and every grid sample inside it is compared with the plane
/// of the triangle it falls in.
void MeasureHeightErrors(const Mesh& grid, std::int32_t count, std::int32_t lod, TerrainTile& tile) {
    const std::int32_t step = 1 << lod;
    const std::vector<std::int32_t> columns = Samples(tile.firstColumn, tile.lastColumn, step);
    const std::vector<std::int32_t> rows = Samples(tile.firstRow, tile.lastRow, step);
    const std::int32_t blockColumns =
        (tile.lastColumn - tile.firstColumn + kTerrainErrorBlockCells - 1) / kTerrainErrorBlockCells;
    const auto level = static_cast<std::size_t>(lod);
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        for (std::size_t c = 0; c + 1 < columns.size(); ++c) {
            const std::int32_t c0 = columns[c], c1 = columns[c + 1], r0 = rows[r], r1 = rows[r + 1];
            const float a = HeightAt(grid, count, c0, r0), b = HeightAt(grid, count, c1, r0);
            const float d = HeightAt(grid, count, c0, r1), e = HeightAt(grid, count, c1, r1);
            // The step divides the block size, so a coarse cell lies in the block of its corner.
            const std::int32_t block = (r0 - tile.firstRow) / kTerrainErrorBlockCells * blockColumns +
                                       (c0 - tile.firstColumn) / kTerrainErrorBlockCells;
            float& worst = tile.errorBlocks[static_cast<std::size_t>(block)].heightErrors[level];
            for (std::int32_t row = r0; row <= r1; ++row) {
                for (std::int32_t column = c0; column <= c1; ++column) {
                    const float u = static_cast<float>(column - c0) / static_cast<float>(c1 - c0);
                    const float v = static_cast<float>(row - r0) / static_cast<float>(r1 - r0);
                    // Triangle (a, d, b) holds u + v <= 1, triangle (b, d, e) the rest.
                    const float drawn =
                        u + v <= 1.0f ? a + u * (b - a) + v * (d - a) : e + (1.0f - u) * (d - e) + (1.0f - v) * (b - e);
                    worst = std::max(worst, std::abs(drawn - HeightAt(grid, count, column, row)));
                }
            }
        }
    }
    // A coarser level never claims to be truer than a finer one, so the choice per frame can stop
    // at the first level that is fine enough.
    for (TerrainErrorBlock& errorBlock : tile.errorBlocks) {
        errorBlock.heightErrors[level] = std::max(errorBlock.heightErrors[level], errorBlock.heightErrors[level - 1]);
    }
}

/// How far apart the edges of two levels of detail can come along one line of grid samples, from
/// `first` to `last` (`height(i)` is sample i's height): each level draws the line through every
/// (1 << lod)-th sample, as Samples picks them, straight in between.
template <typename Height>
float EdgeSpread(std::int32_t first, std::int32_t last, Height height) {
    float spread = 0.0f;
    for (std::int32_t i = first; i <= last; ++i) {
        float low = height(i), high = low;
        for (std::int32_t lod = 1; lod < kTerrainLods; ++lod) {
            const std::int32_t step = 1 << lod;
            const std::int32_t k0 = first + (i - first) / step * step, k1 = std::min(k0 + step, last);
            const float t = k1 == k0 ? 0.0f : static_cast<float>(i - k0) / static_cast<float>(k1 - k0);
            const float drawn = height(k0) + t * (height(k1) - height(k0));
            low = std::min(low, drawn);
            high = std::max(high, drawn);
        }
        spread = std::max(spread, high - low);
    }
    return spread;
}

/// The largest EdgeSpread over every edge the tiles share, along x and along z.
float LargestSeamStep(const Mesh& grid, std::int32_t count, const std::vector<std::int32_t>& boundaries) {
    float largest = 0.0f;
    for (const std::int32_t line : boundaries) {
        for (std::size_t span = 0; span + 1 < boundaries.size(); ++span) {
            const std::int32_t first = boundaries[span], last = boundaries[span + 1];
            largest = std::max(largest,
                               EdgeSpread(first, last, [&](std::int32_t i) { return HeightAt(grid, count, line, i); }));
            largest = std::max(largest,
                               EdgeSpread(first, last, [&](std::int32_t i) { return HeightAt(grid, count, i, line); }));
        }
    }
    return largest;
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
    // Deep enough to cover what a coarse edge can miss of a fine one, whichever two levels meet at
    // a seam: the largest step between two levels' edges along any shared edge, and never less than
    // the ground's rise over the widest step at 45 degrees (what steeper ground needs more of).
    std::vector<std::int32_t> boundaries;
    for (std::int32_t i = 0; i <= tiles; ++i) {
        boundaries.push_back(boundary(i));
    }
    float low = grid.positions.front().y, high = low;
    for (const Vector3& p : grid.positions) {
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    const float cell = std::abs(grid.positions[1].x - grid.positions[0].x);
    const float widestStep = static_cast<float>(1 << (kTerrainLods - 1));
    const float skirtDepth =
        std::max(std::min(high - low, widestStep * cell), LargestSeamStep(grid, count, boundaries)) + 0.25f;
    for (std::int32_t row = 0; row < tiles; ++row) {
        for (std::int32_t column = 0; column < tiles; ++column) {
            TerrainTile tile;
            tile.column = column;
            tile.row = row;
            tile.firstColumn = boundary(column);
            tile.lastColumn = boundary(column + 1);
            tile.firstRow = boundary(row);
            tile.lastRow = boundary(row + 1);
            tile.errorBlocks = EmptyErrorBlocks(grid, count, tile);
            for (std::int32_t lod = 0; lod < kTerrainLods; ++lod) {
                auto mesh = std::make_shared<Mesh>();
                BuildTile(grid, count, tile, 1 << lod, skirtDepth, *mesh);
                tile.lods[static_cast<std::size_t>(lod)] = std::move(mesh);
                if (lod > 0) {
                    MeasureHeightErrors(grid, count, lod, tile);
                }
            }
            tile.bounds = MeshBounds(*tile.lods[0]);
            out.push_back(std::move(tile));
        }
    }
}

float TerrainPixelsPerMetre(float fieldOfView, float pixelHeight) {
    const float halfAngle = std::clamp(fieldOfView, 1.0f, 179.0f) * (3.14159265f / 360.0f);
    return pixelHeight * 0.5f / std::tan(halfAngle);
}

float VerticalSpanSeen(const Vector3& eye, const Box& box) {
    const Vector3 low = box.center - box.extents, high = box.center + box.extents;
    const float dx = std::max({low.x - eye.x, 0.0f, eye.x - high.x});
    const float dz = std::max({low.z - eye.z, 0.0f, eye.z - high.z});
    const float farX = std::max(std::abs(eye.x - low.x), std::abs(eye.x - high.x));
    const float farZ = std::max(std::abs(eye.z - low.z), std::abs(eye.z - high.z));
    const float nearest = std::sqrt(dx * dx + dz * dz), farthest = std::sqrt(farX * farX + farZ * farZ);
    const float below = std::max({low.y - eye.y, 0.0f, eye.y - high.y});
    // r / (r² + z²) falls as z grows and, for a given z, peaks at r = z.
    const float r = std::clamp(below, nearest, farthest);
    const float squared = r * r + below * below;
    return squared > 0.0f ? r / squared : std::numeric_limits<float>::infinity();
}

std::int32_t TerrainLodFor(const TerrainTile& tile, const Vector3& eye, float pixelsPerMetre, float pixelError) {
    // The pixels each level strays by at worst: one look at each block serves every level.
    std::array<float, kTerrainLods> worst{};
    for (const TerrainErrorBlock& block : tile.errorBlocks) {
        const float seen = VerticalSpanSeen(eye, block.bounds) * pixelsPerMetre;
        for (std::size_t lod = 1; lod < worst.size(); ++lod) {
            // An error of 0 is seen as nothing however close (0 × infinity would be no number).
            const float error = block.heightErrors[lod];
            worst[lod] = std::max(worst[lod], error == 0.0f ? 0.0f : error * seen);
        }
    }
    std::int32_t lod = kTerrainLods - 1;
    while (lod > 0 && worst[static_cast<std::size_t>(lod)] > pixelError) {
        --lod;
    }
    return lod;
}

} // namespace dino::render
