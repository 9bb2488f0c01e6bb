#pragma once
// Encodes stereo samples as an OGG Vorbis file.

#include <filesystem>
#include <string>

#include "tools/musicgen/Mixer.h"

namespace dino::musicgen {

/// Writes `samples` (44100 Hz stereo) to `path` at Vorbis quality `quality` (-0.1 to 1; 0.4 is
/// about 128 kbit/s). Writes to a temporary file first, so a failure leaves no half-written
/// file. Returns "" or what went wrong.
std::string WriteVorbis(const std::filesystem::path& path, const StereoSamples& samples, float quality = 0.4f);

} // namespace dino::musicgen
