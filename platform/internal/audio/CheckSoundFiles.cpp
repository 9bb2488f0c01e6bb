/*
 * Walks a sound folder and collects one line of text for each WAV or OGG file that cannot be read
 * to its end. WAV files are read with their samples; OGG files pass a page and header check and
 * are then decoded in chunks. A checker returns an empty string when it finds no problem, and
 * files with other extensions are skipped.
 */
#include <algorithm>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "platform/Audio.h"
#include "platform/internal/audio/VorbisStream.h"
#include "platform/internal/audio/WavFile.h"

namespace dino {
namespace {

std::string CheckWav(const std::filesystem::path& path) {
    WavInfo info;
    AudioSamples samples;
    std::string problem = ReadWavFile(path, true, info, samples);
    // ReadWavFile accepts an empty data chunk, so a file without samples is refused here.
    if (problem.empty() && info.frames == 0) {
        problem = "holds no samples";
    }
    return problem;
}

// The pages and headers are checked by opening; decoding to the end finds damaged packets too.
std::string CheckOgg(const std::filesystem::path& path) {
    VorbisInfo info;
    if (std::string problem = ReadVorbisInfo(path, info); !problem.empty()) {
        return problem;
    }
    VorbisStream stream;
    if (std::string problem = stream.Open(path); !problem.empty()) {
        return problem;
    }
    // Read counts in frames, so the buffer needs room for every channel: 8192 values for stereo.
    std::vector<std::int16_t> chunk(4096 * static_cast<std::size_t>(info.channels));
    std::int64_t frames = 0;
    while (true) {
        const int got = stream.Read(chunk.data(), 4096);
        if (got < 0) {
            return fmt::format("damaged audio data after {} of {} frames", frames, info.frames);
        }
        if (got == 0) {
            break;
        }
        frames += got;
    }
    return {};
}

} // namespace

std::vector<std::string> CheckSoundFiles(const std::filesystem::path& soundsFolder) {
    std::vector<std::string> problems;
    std::error_code error;
    // A missing folder counts as having no problems, not as an error.
    if (!std::filesystem::is_directory(soundsFolder, error)) {
        return problems;
    }
    const std::filesystem::path base = soundsFolder.parent_path();
    std::filesystem::recursive_directory_iterator it(soundsFolder, error);
    // A failed increment ends the loop through error, and the problems found so far are kept and
    // returned with the listing error.
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const std::string extension = path.extension().string();
        if (!it->is_regular_file(error) || (extension != ".wav" && extension != ".ogg")) {
            continue;
        }
        const std::string problem = extension == ".wav" ? CheckWav(path) : CheckOgg(path);
        if (!problem.empty()) {
            // Paths are given from the folder's parent: under assets/sounds, a file ui/click.wav
            // is reported as sounds/ui/click.wav.
            problems.push_back(fmt::format("{}: {}", path.lexically_relative(base).generic_string(), problem));
        }
    }
    if (error) {
        problems.push_back(fmt::format("{}: cannot be listed: {}", soundsFolder.string(), error.message()));
    }
    // Directory order is unspecified, so sorting keeps the report the same from run to run.
    std::sort(problems.begin(), problems.end());
    return problems;
}

} // namespace dino
