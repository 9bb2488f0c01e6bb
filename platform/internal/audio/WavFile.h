#pragma once
// Reading the WAV files the sound tools write under assets/sounds.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/Audio.h"

namespace dino {

struct WavInfo {
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int64_t frames = 0;

    float Seconds() const {
        return sampleRate > 0 ? static_cast<float>(static_cast<double>(frames) / sampleRate) : 0.0f;
    }
};

/// Reads the WAV file at `path` into `info`, and its samples into `samples` when `wantSamples`
/// (otherwise the sample data is skipped, not read). Returns "" or what is wrong with the file;
/// on failure `info` and `samples` are left as they were.
std::string ReadWavFile(const std::filesystem::path& path, bool wantSamples, WavInfo& info, AudioSamples& samples);

} // namespace dino
