// What the leaderboard costs the frame thread: an empty completion drain (paid every frame by
// every scene), draining a burst of results, and checking a full list answer (paid on the worker).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/CompletionQueue.h"
#include "platform/Scene.h"
#include "platform/internal/leaderboard/LeaderboardWire.h"

namespace dino {
namespace {

// The queue is built once outside the loop and nothing is ever posted to it, so each pass times a
// drain that finds no work.
void BM_EmptyDrain(benchmark::State& state) {
    CompletionQueue queue;
    for (auto _ : state) {
        benchmark::DoNotOptimize(queue.Drain());
    }
}
BENCHMARK(BM_EmptyDrain);

// Posting and draining happen on the same thread and are timed together, so the figure holds no
// contention between threads.
void BM_PostAndDrain(benchmark::State& state) {
    CompletionQueue queue;
    int ran = 0;
    const auto count = state.range(0);
    for (auto _ : state) {
        for (std::int64_t i = 0; i < count; ++i) {
            queue.Post([&ran] { ++ran; });
        }
        benchmark::DoNotOptimize(queue.Drain());
    }
    // Counting callbacks rather than passes makes the runs with 1 and 100 posts comparable per
    // item.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PostAndDrain)->Arg(1)->Arg(100);

std::string HundredEntries() {
    std::string body = R"({"entries":[)";
    for (int i = 1; i <= 100; ++i) {
        body += (i > 1 ? "," : "") + std::string(R"({"rank":)") + std::to_string(i) +
                R"(,"name":"Player name number )" + std::to_string(i) + R"( \u00e9\u00e8","score":)" +
                std::to_string(100000 - i) + "}";
    }
    return body + "]}";
}

void BM_CheckHundredEntries(benchmark::State& state) {
    const std::string body = HundredEntries();
    std::string error;
    for (auto _ : state) {
        benchmark::DoNotOptimize(leaderboardwire::ParseEntries(body, error));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_CheckHundredEntries);

void BM_RefuseDeepNesting(benchmark::State& state) {
    // The brackets balance, 400,000 bytes in all, so the arrays are well-formed JSON and only very
    // deep.
    const std::string body = std::string(200000, '[') + std::string(200000, ']');
    std::string error;
    for (auto _ : state) {
        benchmark::DoNotOptimize(leaderboardwire::ParseEntries(body, error));
    }
    // This counts the whole body however early parsing stops.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_RefuseDeepNesting);

} // namespace
} // namespace dino
