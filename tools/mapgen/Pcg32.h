#pragma once
// The map's random numbers: the generators' shared generator.

#include "tools/common/Pcg32.h"

namespace dino::mapgen {
using tools::Pcg32;
} // namespace dino::mapgen
