#pragma once
// The WAV files the game reads from assets/sounds: the canonical 44-byte header (RIFF, a 16-byte
// "fmt " chunk for integer PCM, "data") followed by 16-bit little-endian mono samples.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dino::sfxgen {

/// The bytes of a 16-bit PCM mono WAV file holding `samples` at `sampleRate` frames per second.
std::vector<unsigned char> EncodeWav(const std::vector<std::int16_t>& samples, std::int32_t sampleRate);

/// Writes `bytes` to `path`, replacing the file. Returns "" or what went wrong.
std::string WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

} // namespace dino::sfxgen
