#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/internal/text/AtlasPage.h"
#include "platform/internal/text/FontImpl.h"

// Text runs on the frame thread: every frame the canvas lays out each visible label, and a frame
// that shows characters not seen before at that size rasterises them into the atlas (which may
// grow, or at its cap start over). Those frames must not stall: the worst one is what counts.

namespace {

// The frame thread's own CPU time, milliseconds: on a busy machine wall time would also count the
// moments the thread waits for a core, which no code of ours can change.
double ThreadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

std::filesystem::path FontPath() {
    return std::filesystem::path(DINOGROVE_BINARY_DIR) / "assets" / "fonts" / "DejaVuSans.ttf";
}

std::unique_ptr<dino::Font> OpenFont() {
    dino::Log::SetQuiet(true);
    std::string error;
    return dino::Font::Open(FontPath(), error);
}

struct Label {
    const char* text;
    float pixelSize;
    dino::ScreenRect box;
    dino::TextAlign align;
};

// What the game's heads-up display and a leaderboard panel show at once, at 1.5× scale.
const std::vector<Label>& HudLabels() {
    static const std::vector<Label> labels = [] {
        std::vector<Label> out = {
            {"Score: 12850", 42.0f, {{40, 980}, {500, 60}}, dino::TextAlign::Left},
            {"Level 7", 36.0f, {{40, 920}, {300, 50}}, dino::TextAlign::Left},
            {"140/200", 30.0f, {{40, 870}, {300, 40}}, dino::TextAlign::Center},
            {"60 FPS", 24.0f, {{1700, 1040}, {200, 30}}, dino::TextAlign::Right},
            {"Attack", 36.0f, {{1600, 100}, {240, 90}}, dino::TextAlign::Center},
            {"Pause", 30.0f, {{1700, 960}, {180, 60}}, dino::TextAlign::Center},
        };
        static const char* names[] = {"1. Rex - 51200",       "2. Trïcéra - 48800",
                                      "3. Ankylo_99 - 40110", "4. Дино - 35000",
                                      "5. Πτερό - 30100",     "6. raptor raptor raptor raptor - 29000",
                                      "7. Stego - 20000",     "8. \xF0\x9F\x98\x80 - 12000",
                                      "9. bronto - 9000",     "10. \xE4\xB8\xAD - 100"};
        float y = 800.0f;
        for (const char* name : names) {
            out.push_back({name, 30.0f, {{600, y}, {700, 40}}, dino::TextAlign::Left});
            y -= 44.0f;
        }
        return out;
    }();
    return labels;
}

void BM_HudLayoutPerFrame(benchmark::State& state) {
    const auto font = OpenFont();
    std::vector<dino::TextLayout> layouts(HudLabels().size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < HudLabels().size(); ++i) {
            const Label& label = HudLabels()[i];
            dino::TextStyle style;
            style.pixelSize = label.pixelSize;
            style.align = label.align;
            font->Layout(label.text, label.box, style, layouts[i]);
        }
        benchmark::DoNotOptimize(layouts.data());
    }
    state.counters["labels"] = static_cast<double>(HudLabels().size());
}
BENCHMARK(BM_HudLayoutPerFrame)->Unit(benchmark::kMicrosecond);

// Distinct characters the face has: Latin, Latin-1, Latin Extended-A, Greek, Cyrillic.
std::string NewCharacters(std::size_t count, std::size_t skip = 0) {
    std::string out;
    std::size_t seen = 0;
    const auto add = [&](char32_t first, char32_t last) {
        for (char32_t c = first; c <= last && seen < skip + count; ++c, ++seen) {
            if (seen < skip) {
                continue;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    };
    add(0x21, 0x7E);
    add(0xA1, 0x17F);
    add(0x391, 0x3C9);
    add(0x410, 0x44F);
    return out;
}

// One frame showing `count` characters never drawn before at this size.
void BM_RasteriseNewGlyphs(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string text = NewCharacters(count);
    dino::TextStyle style;
    style.pixelSize = 30.0f;
    const dino::ScreenRect box{{0, 0}, {100000, 1000}};
    dino::TextLayout layout;
    for (auto _ : state) {
        state.PauseTiming();
        auto font = OpenFont();
        state.ResumeTiming();
        font->Layout(text, box, style, layout);
        benchmark::DoNotOptimize(layout.glyphs.data());
        state.PauseTiming();
        font.reset();
        state.ResumeTiming();
    }
    state.counters["glyphs"] = static_cast<double>(layout.glyphs.size());
}
BENCHMARK(BM_RasteriseNewGlyphs)->Arg(16)->Arg(64)->Arg(128)->Arg(320)->Unit(benchmark::kMicrosecond);

// The growth step alone: the allocation that doubles a full page of `height` rows.
void BM_AtlasGrowthStep(benchmark::State& state) {
    const auto height = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        dino::text::AtlasPage fresh({1024, height, 4096});
        // Fill to the last shelf, then time the allocation that must grow.
        std::int32_t shelves = (height - 1) / 31;
        for (std::int32_t i = 0; i < shelves * 33; ++i) {
            fresh.Allocate(30, 30);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh.Allocate(30, 30));
        state.PauseTiming();
        if (fresh.height() != 2 * height) {
            state.SkipWithError("the timed allocation did not grow the page");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AtlasGrowthStep)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The clear at the height cap (the atlas then starts a new generation).
void BM_AtlasClearAtCap(benchmark::State& state) {
    dino::text::AtlasPage page({1024, 4096, 4096});
    for (auto _ : state) {
        page.Clear();
        benchmark::DoNotOptimize(page.pixels().data());
    }
}
BENCHMARK(BM_AtlasClearAtCap)->Unit(benchmark::kMicrosecond);

// A full run of the atlas from empty until it starts over, one frame at a time, each frame
// showing `perFrame` new glyphs (new characters at one of several sizes): the worst frame (its
// CPU time) is the stall a player would see, growth and the clear at the cap included.
void BM_AtlasFillWorstFrame(benchmark::State& state) {
    const auto perFrame = static_cast<std::size_t>(state.range(0));
    const std::size_t alphabet = 94 + 223 + 57 + 64;
    dino::TextStyle style;
    const dino::ScreenRect box{{0, 0}, {100000, 1000}};
    dino::TextLayout layout;
    double worstMs = 0.0;
    double worstGrowthMs = 0.0;
    double frames = 0.0;
    double cleared = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto font = OpenFont();
        const auto generation = font->atlas().generation();
        std::vector<std::string> batches;
        for (std::size_t skip = 0; skip + perFrame <= alphabet; skip += perFrame) {
            batches.push_back(NewCharacters(perFrame, skip));
        }
        state.ResumeTiming();
        for (float size = 18.0f; font->atlas().generation() == generation && size < 120.0f; size += 6.0f) {
            style.pixelSize = size;
            for (const std::string& batch : batches) {
                const std::int32_t height = font->atlas().height();
                const auto before = font->atlas().generation();
                const double start = ThreadMs();
                font->Layout(batch, box, style, layout);
                const double ms = ThreadMs() - start;
                worstMs = std::max(worstMs, ms);
                if (font->atlas().height() != height || font->atlas().generation() != before) {
                    worstGrowthMs = std::max(worstGrowthMs, ms);
                }
                frames += 1.0;
                if (font->atlas().generation() != generation) {
                    break;
                }
            }
        }
        state.PauseTiming();
        cleared += font->atlas().generation() != generation ? 1.0 : 0.0;
        font.reset();
        state.ResumeTiming();
    }
    if (cleared < static_cast<double>(state.iterations())) {
        state.SkipWithError("the atlas never reached its cap");
    }
    state.counters["worst_frame_ms"] = worstMs;
    state.counters["worst_growth_frame_ms"] = worstGrowthMs;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AtlasFillWorstFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
