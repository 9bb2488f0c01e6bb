/*
 * Computes the ground as a function of position and seed, stores it as a grid of 16-bit samples
 * and reads such a grid back with interpolation. A height starts as rolling hills, is levelled
 * around the clearings, and then has the ridge along the map edge added on top. Nothing is kept
 * between calls, so the same settings, seed and point give the same height in any order of
 * evaluation.
 */
#include "tools/mapgen/TerrainShape.h"

#include <algorithm>
#include <cmath>

#include "tools/mapgen/Pcg32.h"
#include "tools/mapgen/ValueNoise.h"

namespace dino::mapgen {
namespace {

struct NoiseSeeds {
    std::uint32_t hills = 0;
    std::uint32_t ridges = 0;
};

// Terrain seeds come from their own stream, so changes to tree placement never move the ground.
NoiseSeeds SeedsFor(std::uint32_t seed) {
    Pcg32 rng(seed, 1);
    NoiseSeeds seeds;
    // The order of the two draws matters: swapping them would change the map of every seed.
    seeds.hills = rng.Next();
    seeds.ridges = rng.Next();
    return seeds;
}

// Eases from 0 to 1 with no slope at either end, so blended areas meet without a crease. An input
// of 0.25 gives 0.0625 * 2.5 = 0.156, and inputs outside 0 to 1 are clamped.
double SmoothStep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double Hills(const MapSettings& settings, const NoiseSeeds& seeds, double x, double z) {
    const double wave = settings.hillWavelength;
    const double noise = FractalNoise(x / wave, z / wave, seeds.hills, 3);
    // Stretch the noise's crowded middle over the whole range; the clamped ends become flat meadows.
    const double spread = std::clamp((noise - 0.25) / 0.5, 0.0, 1.0);
    // With the default heights, noise of 0.4 gives a spread of 0.3 and so 0.15 + 1.05 * 0.3 =
    // 0.465.
    return settings.hillLow + (settings.hillHigh - settings.hillLow) * spread;
}

double FlattenClearings(const MapSettings& settings, const NoiseSeeds& seeds, double x, double z, double height) {
    for (const Clearing& clearing : settings.clearings) {
        const double dx = x - clearing.x;
        const double dz = z - clearing.z;
        const double distance = std::sqrt(dx * dx + dz * dz);
        // 0 inside the radius and 1 from radius + clearingFalloff outwards. For radius 10 and
        // falloff 7, a point 13.5 from the centre gets 0.5, halfway between hill and clearing. The
        // falloff must be above zero.
        const double keep = SmoothStep((distance - clearing.radius) / settings.clearingFalloff);
        if (keep < 1.0) {
            // The whole disc takes the hill height at its centre, which makes it level while still
            // fitting the land around it.
            const double floor = Hills(settings, seeds, clearing.x, clearing.z);
            height = height * keep + floor * (1.0 - keep);
        }
    }
    return height;
}

// Rises from nothing at ridgeWidth to its full height at the nearest map edge. With the defaults,
// 4.5 units from the edge the rise is 0.5, and noise of 0.5 gives 0.5 * (4 + 5 * 0.5) = 3.25. The
// default width of 9 ends short of the play area, which starts at 10.
double Ridge(const MapSettings& settings, const NoiseSeeds& seeds, double x, double z) {
    const double edge = std::min({x, settings.sizeX - x, z, settings.sizeZ - z});
    const double rise = SmoothStep(1.0 - edge / settings.ridgeWidth);
    if (rise <= 0.0) {
        return 0.0;
    }
    const double wave = settings.ridgeWavelength;
    const double noise = FractalNoise(x / wave, z / wave, seeds.ridges, 2);
    return rise * (settings.ridgeLow + (settings.ridgeHigh - settings.ridgeLow) * noise);
}

// Scales 0 to sizeY onto 0 to 65535, rounding to the nearest: with sizeY 12, a height of 3 becomes
// 16383.75 and is stored as 16384. The clamp keeps the cast within 16 bits.
std::uint16_t ToSample(const MapSettings& settings, double height) {
    const double fraction = std::clamp(height / settings.sizeY, 0.0, 1.0);
    return static_cast<std::uint16_t>(std::lround(fraction * 65535.0));
}

} // namespace

double GroundHeight(const MapSettings& settings, std::uint32_t seed, double x, double z) {
    const NoiseSeeds seeds = SeedsFor(seed);
    const double ground = FlattenClearings(settings, seeds, x, z, Hills(settings, seeds, x, z));
    // Added after the flattening, so a clearing placed within ridgeWidth of the edge would not
    // stay level.
    return ground + Ridge(settings, seeds, x, z);
}

// Stores row after row, with x along the columns and z along the rows, the order SampleFraction
// relies on. Both edges are sampled, so 257 points span 256 steps and column 128 lies at x = 100.
// The resolution must be at least 2, or the division by last fails.
HeightGrid BuildHeights(const MapSettings& settings, std::uint32_t seed) {
    HeightGrid heights;
    heights.resolution = settings.resolution;
    heights.samples.reserve(static_cast<std::size_t>(settings.resolution) *
                            static_cast<std::size_t>(settings.resolution));
    const double last = static_cast<double>(settings.resolution - 1);
    for (std::int32_t row = 0; row < settings.resolution; ++row) {
        for (std::int32_t column = 0; column < settings.resolution; ++column) {
            const double x = settings.sizeX * column / last;
            const double z = settings.sizeZ * row / last;
            heights.samples.push_back(ToSample(settings, GroundHeight(settings, seed, x, z)));
        }
    }
    return heights;
}

// Blends the four samples around a point given as fractions of the terrain, clamped to its edges.
// The result is a fraction too and needs sizeY to become a height.
double SampleFraction(const HeightGrid& grid, double u, double v) {
    const auto fraction = [&grid](std::int32_t column, std::int32_t row) {
        const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.resolution) +
                                  static_cast<std::size_t>(column);
        return static_cast<double>(grid.samples[index]) / 65535.0;
    };
    const double last = static_cast<double>(grid.resolution - 1);
    const double gx = std::clamp(u, 0.0, 1.0) * last;
    const double gz = std::clamp(v, 0.0, 1.0) * last;
    // Stops one short of the last column so that column + 1 exists. At u = 1 on a 257 grid this
    // gives column 255 with tx = 1, which yields exactly the last sample.
    const auto column = std::min(static_cast<std::int32_t>(gx), grid.resolution - 2);
    const auto row = std::min(static_cast<std::int32_t>(gz), grid.resolution - 2);
    const double tx = gx - column;
    const double tz = gz - row;
    const double near = fraction(column, row) * (1.0 - tx) + fraction(column + 1, row) * tx;
    const double far = fraction(column, row + 1) * (1.0 - tx) + fraction(column + 1, row + 1) * tx;
    return near * (1.0 - tz) + far * tz;
}

} // namespace dino::mapgen
