// Replays every fuzz target's committed seeds and every crash a fuzz run ever found through the
// same entry functions the fuzzers call, so a fixed crash stays fixed in the normal build.
#define DINO_FUZZ_REPLAY
#include "fuzz/targets/GltfImport.cpp"
#include "fuzz/targets/NavMeshFile.cpp"
#include "fuzz/targets/PreferenceStore.cpp"
#include "fuzz/targets/SceneData.cpp"
#include "fuzz/targets/TerrainFiles.cpp"
#include "fuzz/targets/WavFile.cpp"

#include <gtest/gtest.h>

#include <iterator>

namespace dino::test {
namespace {

struct Target {
    // Picks the folder under both roots and also names the test, so it may hold only letters,
    // digits and underscores.
    const char* name;
    int (*entry)(const std::uint8_t*, std::size_t);
};

class FuzzRegressions : public ::testing::TestWithParam<Target> {};

// Feeds each file's raw bytes to the target's entry function. A crash ends the whole test program,
// so surviving the call is most of the check; the returned 0 is the rest.
TEST_P(FuzzRegressions, EverySeedAndFoundCrashRunsCleanly) {
    Log::SetQuiet(true);
    std::size_t replayed = 0;
    for (const char* folder : {"corpus", "regressions"}) {
        const auto dir = std::filesystem::path(DINOGROVE_SOURCE_DIR) / "fuzz" / folder / GetParam().name;
        // A target may lack a folder under one of the roots; the count at the end still fails a
        // target for which neither root gave a file.
        if (!std::filesystem::is_directory(dir)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            // Adds the file's path to a failure message, since one test replays many files.
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(GetParam().entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
            ++replayed;
        }
    }
    Log::SetQuiet(false);
    EXPECT_GT(replayed, 0u) << "every target has committed seeds";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FuzzRegressions,
    ::testing::Values(Target{"SceneData", &fuzz::FuzzSceneData}, Target{"GltfImport", &fuzz::FuzzGltfImport},
                      Target{"TerrainFiles", &fuzz::FuzzTerrainFiles}, Target{"NavMeshFile", &fuzz::FuzzNavMeshFile},
                      Target{"WavFile", &fuzz::FuzzWavFile}, Target{"PreferenceStore", &fuzz::FuzzPreferenceStore}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dino::test
