#include "platform/Preferences.h"
#include "platform/Log.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Gets run on every frame that reads a setting; sets run once per game event (every food item
// eaten bumps a counter), on the frame thread. The store lives under the build dir, not /tmp, so
// that commits hit the same kind of disk a player's data dir sits on.

namespace {

namespace fs = std::filesystem;

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::path(DINOGROVE_BINARY_DIR) / "bench-prefs-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
        dino::Log::SetQuiet(true);
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    fs::path path;
};

// The keys of a real installation, so the lookups run over a map of realistic size.
void FillLikeAGame(dino::Preferences& store) {
    for (const char* key : {"HighScore", "SelectedDino", "AttackUISide", "ShowFPS", "QualityLevelPreset",
                            "newMovementSystem", "OpenedFeedbackForm", "StatPickedFood", "StatLevelUp",
                            "StatPlayMatches", "StatEliminateDinos", "StatDealDamage"}) {
        store.SetInt(key, 1);
    }
    store.SetFloat("MusicVolume", 0.75f);
    store.SetFloat("SFXVolume", 0.75f);
    store.SetString("PlayerUsername", "player12345678");
}

void BM_GetInt(benchmark::State& state) {
    ScratchDir dir;
    dino::Preferences store(dir.path);
    FillLikeAGame(store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetInt("StatEliminateDinos", 0));
    }
}
BENCHMARK(BM_GetInt);

void BM_GetFloat(benchmark::State& state) {
    ScratchDir dir;
    dino::Preferences store(dir.path);
    FillLikeAGame(store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetFloat("MusicVolume", 0.75f));
    }
}
BENCHMARK(BM_GetFloat);

void BM_GetIntOfAnAbsentKey(benchmark::State& state) {
    ScratchDir dir;
    dino::Preferences store(dir.path);
    FillLikeAGame(store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetInt("UnlockedByAnEvent", 0));
    }
}
BENCHMARK(BM_GetIntOfAnAbsentKey);

void BM_GetString(benchmark::State& state) {
    ScratchDir dir;
    dino::Preferences store(dir.path);
    FillLikeAGame(store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetString("PlayerUsername"));
    }
}
BENCHMARK(BM_GetString);

// Each set is timed on its own so that the median and the tail (a set that also folds the log
// back into the main file) can be reported, not just the mean.
template <typename Set>
void TimeEachSet(benchmark::State& state, Set set) {
    ScratchDir dir;
    dino::Preferences store(dir.path);
    FillLikeAGame(store);
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        set(store);
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        micros.push_back(took.count());
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double fraction) { return micros[static_cast<std::size_t>(fraction * (micros.size() - 1))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

void BM_SetIntCounterIncrement(benchmark::State& state) {
    TimeEachSet(
        state, [](dino::Preferences& store) { store.SetInt("StatPickedFood", store.GetInt("StatPickedFood", 0) + 1); });
}
BENCHMARK(BM_SetIntCounterIncrement)->Iterations(5000);

void BM_SetFloat(benchmark::State& state) {
    float volume = 0.0f;
    TimeEachSet(state, [&](dino::Preferences& store) {
        volume = volume >= 1.0f ? 0.0f : volume + 0.01f;
        store.SetFloat("MusicVolume", volume);
    });
}
BENCHMARK(BM_SetFloat)->Iterations(5000);

void BM_SetString(benchmark::State& state) {
    int n = 0;
    TimeEachSet(state,
                [&](dino::Preferences& store) { store.SetString("PlayerUsername", "player" + std::to_string(++n)); });
}
BENCHMARK(BM_SetString)->Iterations(5000);

// Start-up: open an existing store of a real installation and read it into memory.
void BM_OpenExistingStore(benchmark::State& state) {
    ScratchDir dir;
    {
        dino::Preferences store(dir.path);
        FillLikeAGame(store);
    }
    for (auto _ : state) {
        dino::Preferences store(dir.path);
        benchmark::DoNotOptimize(store.GetInt("HighScore", 0));
    }
}
BENCHMARK(BM_OpenExistingStore)->Unit(benchmark::kMicrosecond);

} // namespace
