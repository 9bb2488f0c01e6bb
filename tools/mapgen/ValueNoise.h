#pragma once
// Smooth value noise built from integer hashing and polynomials only (no trigonometry), so it gives
// the same numbers on every machine and standard library.

#include <cstdint>

namespace dino::mapgen {

/// Noise in 0..1 over a unit lattice: random values at integer points, blended smoothly between them.
double ValueNoise(double x, double z, std::uint32_t seed);
/// `octaves` layers of value noise, each at twice the frequency and half the weight of the last; 0..1.
double FractalNoise(double x, double z, std::uint32_t seed, std::int32_t octaves);

} // namespace dino::mapgen
