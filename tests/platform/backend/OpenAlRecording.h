#pragma once
// Recording what the sound output plays: the process's OpenAL Soft is pointed, before its first
// use, at a configuration of its "wave" output, which writes the mix to a WAV file in real time
// instead of playing it. A test runs its frames at real time, closes the output and reads the file.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "platform/Scene.h"

namespace dino::test {

/// The recording's folder and file, one per test process (ctest runs them side by side).
inline std::filesystem::path RecordingDir() {
    return std::filesystem::temp_directory_path() / fmt::format("dino-openal-{}", ::getpid());
}
inline std::filesystem::path RecordingFile() {
    return RecordingDir() / "out.wav";
}

/// Writes the configuration and points OpenAL Soft at it; call before anything opens a device.
inline void RecordSoundToFile() {
    std::filesystem::create_directories(RecordingDir());
    const std::filesystem::path conf = RecordingDir() / "alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\nsample-type = int16\n"
                           "hrtf = false\noutput-limiter = false\ndither = false\n[wave]\nfile = "
                        << RecordingFile().string() << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
}

/// A stereo 16-bit recording as floats (full scale 1), per channel.
struct Recording {
    int sampleRate = 0;
    std::vector<float> left, right;

    std::size_t frames() const { return left.size(); }
    /// Sum of squares over both channels of frames [first, last).
    double Energy(std::size_t first = 0, std::size_t last = static_cast<std::size_t>(-1)) const {
        double sum = 0.0;
        for (std::size_t i = first; i < std::min(last, frames()); ++i) {
            sum += double{left[i]} * left[i] + double{right[i]} * right[i];
        }
        return sum;
    }
};

/// Reads the wave output's file: a RIFF header, a fmt chunk and one data chunk of 16-bit stereo.
inline Recording ReadRecording() {
    std::ifstream in(RecordingFile(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    Recording out;
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
    };
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const std::uint32_t size = u32(at + 4);
        if (id == "fmt ") {
            out.sampleRate = static_cast<int>(u32(at + 12));
        } else if (id == "data") {
            // The writer may not have patched the size of a file it was still writing; take what is there.
            const std::size_t end = std::min<std::size_t>(bytes.size(), at + 8 + size);
            for (std::size_t i = at + 8; i + 3 < end; i += 4) {
                const auto l = static_cast<std::int16_t>(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
                const auto r = static_cast<std::int16_t>(std::uint8_t(bytes[i + 2]) | std::uint8_t(bytes[i + 3]) << 8);
                out.left.push_back(l / 32768.0f);
                out.right.push_back(r / 32768.0f);
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

/// Runs `frames` frames of 1/60 s, each started on time in real time, calling `beforeFrame`
/// with the frame's index first.
inline void RunInRealTime(Scene& scene, int frames, const std::function<void(int)>& beforeFrame = {}) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667LL * i));
        if (beforeFrame) {
            beforeFrame(i);
        }
        scene.RunFrame(1.0f / 60.0f);
    }
}

/// The strongest frequency (Hz) of `samples` in [lowest, highest], in steps of `step`, through
/// a plain DFT over a Hann window.
inline double DominantFrequency(const std::vector<float>& samples, int sampleRate, double lowest, double highest,
                                double step = 2.0) {
    const std::size_t n = samples.size();
    double best = 0.0, bestPower = -1.0;
    for (double f = lowest; f <= highest; f += step) {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double window =
                0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1));
            const double angle = 2.0 * M_PI * f * static_cast<double>(i) / sampleRate;
            re += window * samples[i] * std::cos(angle);
            im -= window * samples[i] * std::sin(angle);
        }
        const double power = re * re + im * im;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

} // namespace dino::test
