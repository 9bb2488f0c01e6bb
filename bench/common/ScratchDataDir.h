#pragma once
// A preference store of its own per benchmark run, so no run starts from another's high score or
// counters; removed with everything in it when the run ends.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace dino::bench {

class ScratchDataDir {
public:
    ScratchDataDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dinogrove-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDataDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDataDir(const ScratchDataDir&) = delete;
    ScratchDataDir& operator=(const ScratchDataDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace dino::bench
