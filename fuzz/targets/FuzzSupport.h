#pragma once
// Shared by the fuzz targets: a scratch folder per process and writing the input into it. Each
// target's entry function is also called by the replay test of the normal build, so a crash found
// once stays found.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace dino::fuzz {

/// A folder of this process's own under the temp dir (fuzz workers run side by side).
inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        auto path = std::filesystem::temp_directory_path() / ("dinogrove-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return dir;
}

inline void WriteInput(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace dino::fuzz

// Each target defines its entry as DINO_FUZZ_ENTRY(Name); fuzz builds get libFuzzer's hook too.
#ifdef DINO_FUZZ_REPLAY
#define DINO_FUZZ_ENTRY(name) int name(const std::uint8_t* data, std::size_t size)
#else
#define DINO_FUZZ_ENTRY(name)                                                                                          \
    int name(const std::uint8_t* data, std::size_t size);                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {                                \
        return name(data, size);                                                                                       \
    }                                                                                                                  \
    int name(const std::uint8_t* data, std::size_t size)
#endif
