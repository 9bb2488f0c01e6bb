#include "platform/internal/render/TerrainMesh.h"

#include <algorithm>
#include <cmath>

#include "platform/Terrain.h"

namespace dino::render {
namespace {

// Bright, warm ground tones (linear).
constexpr Color kGrass{0.36f, 0.62f, 0.22f, 1.0f};
constexpr Color kLushGrass{0.22f, 0.52f, 0.18f, 1.0f};
constexpr Color kLightGrass{0.52f, 0.70f, 0.26f, 1.0f};
constexpr Color kDryGrass{0.72f, 0.66f, 0.32f, 1.0f};
constexpr Color kDirt{0.60f, 0.44f, 0.28f, 1.0f};
constexpr Color kRock{0.58f, 0.55f, 0.52f, 1.0f};

Color Mix(const Color& a, const Color& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}

float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Smooth value noise in 0..1 on a unit lattice, from an integer hash: the same ground every run.
float LatticeValue(std::int32_t x, std::int32_t z) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(z) * 0xd8163841u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

float ValueNoise(float x, float z) {
    const float fx = std::floor(x);
    const float fz = std::floor(z);
    const auto ix = static_cast<std::int32_t>(fx);
    const auto iz = static_cast<std::int32_t>(fz);
    const float tx = Smooth(0.0f, 1.0f, x - fx);
    const float tz = Smooth(0.0f, 1.0f, z - fz);
    const float a = LatticeValue(ix, iz) + (LatticeValue(ix + 1, iz) - LatticeValue(ix, iz)) * tx;
    const float b = LatticeValue(ix, iz + 1) + (LatticeValue(ix + 1, iz + 1) - LatticeValue(ix, iz + 1)) * tx;
    return a + (b - a) * tz;
}

} // namespace

Color MeadowColor(float x, float z) {
    // Broad patches (about 14 m) of lush and sunlit grass, broken up by smaller tufts (about 4 m),
    // so a flat meadow reads as ground moving past rather than one flat green.
    const float patches = ValueNoise(x / 14.0f, z / 14.0f) * 0.7f + ValueNoise(x / 4.0f + 31.0f, z / 4.0f) * 0.3f;
    return patches < 0.5f ? Mix(kLushGrass, kGrass, Smooth(0.2f, 0.5f, patches))
                          : Mix(kGrass, kLightGrass, Smooth(0.5f, 0.8f, patches));
}

std::int32_t TerrainGridStep(std::int32_t resolution) {
    std::int32_t step = 1;
    while (true) {
        const std::int64_t cells = (resolution - 1 + step - 1) / step;
        if (cells * cells * 2 <= kMaxTerrainTriangles || cells <= 1) {
            return step;
        }
        ++step;
    }
}

Color GroundColor(float heightFraction, float normalUp, const Color& grass) {
    const Color byHeight = Mix(grass, kDryGrass, Smooth(0.35f, 0.75f, heightFraction));
    // Slopes: up component 1 is flat; about 0.8 (37°) turns to dirt, 0.55 (57°) to rock, so gentle
    // hills stay green and only real banks show earth.
    const Color sloped = Mix(byHeight, kDirt, Smooth(0.86f, 0.74f, normalUp));
    return Mix(sloped, kRock, Smooth(0.66f, 0.5f, normalUp));
}

Color GroundColor(float heightFraction, float normalUp) {
    return GroundColor(heightFraction, normalUp, kGrass);
}

void BuildTerrainMesh(const Terrain& terrain, Mesh& out) {
    out = Mesh{};
    out.name = "Terrain";
    const std::int32_t resolution = terrain.heightmapResolution();
    if (resolution < 2) {
        return;
    }
    const std::int32_t step = TerrainGridStep(resolution);
    // Sample columns: every step-th, always ending on the last so the edges stay where they are.
    std::vector<std::int32_t> samples;
    for (std::int32_t i = 0; i < resolution - 1; i += step) {
        samples.push_back(i);
    }
    samples.push_back(resolution - 1);
    const auto count = static_cast<std::int32_t>(samples.size());
    const Vector3 size = terrain.size;
    const float cellX = size.x / static_cast<float>(resolution - 1);
    const float cellZ = size.z / static_cast<float>(resolution - 1);
    const auto height = [&](std::int32_t column, std::int32_t row) {
        return terrain.HeightFraction(std::clamp(column, 0, resolution - 1), std::clamp(row, 0, resolution - 1)) *
               size.y;
    };

    out.positions.reserve(static_cast<std::size_t>(count * count));
    out.normals.reserve(out.positions.capacity());
    out.colors.reserve(out.positions.capacity());
    for (std::int32_t r = 0; r < count; ++r) {
        const std::int32_t row = samples[static_cast<std::size_t>(r)];
        for (std::int32_t c = 0; c < count; ++c) {
            const std::int32_t column = samples[static_cast<std::size_t>(c)];
            const float y = height(column, row);
            out.positions.push_back({static_cast<float>(column) * cellX, y, static_cast<float>(row) * cellZ});
            // Central differences over the full-resolution grid, so the shading keeps the detail
            // the coarser triangles drop.
            const float dx =
                (height(column + 1, row) - height(column - 1, row)) /
                (cellX * static_cast<float>(std::min(column + 1, resolution - 1) - std::max(column - 1, 0)));
            const float dz = (height(column, row + 1) - height(column, row - 1)) /
                             (cellZ * static_cast<float>(std::min(row + 1, resolution - 1) - std::max(row - 1, 0)));
            const Vector3 normal = Vector3{-dx, 1.0f, -dz}.Normalized();
            out.normals.push_back(normal);
            const Vector3& at = out.positions.back();
            out.colors.push_back(GroundColor(size.y > 0.0f ? y / size.y : 0.0f, normal.y, MeadowColor(at.x, at.z)));
        }
    }
    out.indices.reserve(static_cast<std::size_t>((count - 1) * (count - 1) * 6));
    for (std::int32_t r = 0; r + 1 < count; ++r) {
        for (std::int32_t c = 0; c + 1 < count; ++c) {
            const auto a = static_cast<std::uint32_t>(r * count + c);
            const auto b = a + 1;
            const auto d = a + static_cast<std::uint32_t>(count);
            const auto e = d + 1;
            // cross(b − a, c − a) points up (+y) in a left-handed world with z forward.
            out.indices.insert(out.indices.end(), {a, d, b, b, d, e});
        }
    }
    out.subMeshes.push_back({0, static_cast<std::uint32_t>(out.indices.size())});
}

} // namespace dino::render
