#pragma once
// The sounds' noise: the generators' shared generator.

#include "tools/common/Pcg32.h"

namespace dino::sfxgen {
using tools::Pcg32;
} // namespace dino::sfxgen
