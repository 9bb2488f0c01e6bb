/*
 * Hashes lattice points into repeatable values, blends the four around a point into a continuous
 * surface, and stacks such surfaces at rising frequency. No state is kept between calls, so a
 * result depends on the arguments alone.
 */
#include "tools/mapgen/ValueNoise.h"

#include <cmath>

namespace dino::mapgen {
namespace {

std::uint32_t Mix(std::uint32_t x) {
    x ^= x >> 16u;
    x *= 0x7feb352du;
    x ^= x >> 15u;
    x *= 0x846ca68bu;
    x ^= x >> 16u;
    return x;
}

// The casts wrap negative coordinates modulo 2^32, so points left of the origin hash like any
// others. The top 24 bits of the hash, 0 to 16777215, are scaled to 0..1 with both ends included.
double LatticeValue(std::int64_t ix, std::int64_t iz, std::uint32_t seed) {
    const auto hx = static_cast<std::uint32_t>(ix) * 0x8da6b343u;
    const auto hz = static_cast<std::uint32_t>(iz) * 0xd8163841u;
    return static_cast<double>(Mix(hx ^ hz ^ Mix(seed)) >> 8u) * (1.0 / 16777215.0);
}

// Quintic fade: flat at both ends so that neighbouring cells join without creases.
double Fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

} // namespace

double ValueNoise(double x, double z, std::uint32_t seed) {
    const double fx = std::floor(x);
    const double fz = std::floor(z);
    const auto ix = static_cast<std::int64_t>(fx);
    const auto iz = static_cast<std::int64_t>(fz);
    const double tx = Fade(x - fx);
    const double tz = Fade(z - fz);
    const double near = Lerp(LatticeValue(ix, iz, seed), LatticeValue(ix + 1, iz, seed), tx);
    const double far = Lerp(LatticeValue(ix, iz + 1, seed), LatticeValue(ix + 1, iz + 1, seed), tx);
    return Lerp(near, far, tz);
}

double FractalNoise(double x, double z, std::uint32_t seed, std::int32_t octaves) {
    double sum = 0.0;
    double weight = 1.0;
    double totalWeight = 0.0;
    double frequency = 1.0;
    for (std::int32_t octave = 0; octave < octaves; ++octave) {
        // Each octave gets its own seed, so the layers do not repeat one lattice at different
        // sizes.
        sum += weight * ValueNoise(x * frequency, z * frequency, seed + static_cast<std::uint32_t>(octave) * 7919u);
        totalWeight += weight;
        weight *= 0.5;
        frequency *= 2.0;
    }
    // Dividing by the summed weights, 1.75 for three octaves, brings the result back to 0..1. With
    // no octaves it is 0.
    return totalWeight > 0.0 ? sum / totalWeight : 0.0;
}

} // namespace dino::mapgen
