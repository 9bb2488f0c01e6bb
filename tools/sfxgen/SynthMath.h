#pragma once
// Sine and exponential from plain arithmetic. The C library's versions may differ in the last bit
// between machines and library versions, and the sounds must come out as the same bytes everywhere.

namespace dino::sfxgen {

constexpr double kPi = 3.14159265358979323846;

/// sin(2π·turns) for any finite `turns`; within 1e-13 of the exact value.
double SineTurns(double turns);
/// cos(2π·turns).
double CosineTurns(double turns);
/// 2^x for |x| < 1000; relative error below 1e-14.
double Exp2(double x);
/// e^x for |x| < 600.
double Exp(double x);
/// The gain of `decibels` relative to full level: 10^(decibels / 20).
double DecibelsToGain(double decibels);
/// The equal-tempered frequency of a MIDI note number (69 is A at 440 Hz), fractions allowed.
double NoteFrequency(double note);

} // namespace dino::sfxgen
