#include "tools/sfxgen/SynthMath.h"

#include <cmath>

namespace dino::sfxgen {
namespace {

constexpr double kLn2 = 0.69314718055994530942;
constexpr double kLog2OfE = 1.44269504088896340736;
constexpr double kLog2Of10 = 3.32192809488736234787;

// sin(y) for |y| <= π/2 by its Taylor series to y^17; the first omitted term is below 5e-14.
double SineQuarter(double y) {
    const double y2 = y * y;
    double sum = 1.0;
    for (int n = 17; n > 1; n -= 2) {
        sum = 1.0 - y2 / (n * (n - 1)) * sum;
    }
    return y * sum;
}

// e^g for 0 <= g < ln 2 by its Taylor series to g^15.
double ExpSmall(double g) {
    double sum = 1.0;
    for (int n = 15; n > 0; --n) {
        sum = 1.0 + g / n * sum;
    }
    return sum;
}

} // namespace

double SineTurns(double turns) {
    // floor and the subtractions below are exact, so the reduction adds no error of its own.
    double t = turns - std::floor(turns);
    if (t > 0.5) {
        t -= 1.0;
    }
    if (t > 0.25) {
        t = 0.5 - t;
    } else if (t < -0.25) {
        t = -0.5 - t;
    }
    return SineQuarter(2.0 * kPi * t);
}

double CosineTurns(double turns) {
    return SineTurns(turns + 0.25);
}

double Exp2(double x) {
    const double whole = std::floor(x);
    // ldexp only changes the exponent, so it is exact.
    return std::ldexp(ExpSmall((x - whole) * kLn2), static_cast<int>(whole));
}

double Exp(double x) {
    return Exp2(x * kLog2OfE);
}

double DecibelsToGain(double decibels) {
    return Exp2(decibels / 20.0 * kLog2Of10);
}

double NoteFrequency(double note) {
    return 440.0 * Exp2((note - 69.0) / 12.0);
}

} // namespace dino::sfxgen
