// The frame thread's share of sound: one frame of the audio service with its output while music
// streams and five effects play, and the memory one streaming track holds. The output runs on
// OpenAL Soft's silent "null" device, which mixes in real time as a sound card would.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <unistd.h>

#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/backend/openal/OpenAlAudio.h"

namespace {

using namespace dino;

const std::filesystem::path kSounds = std::filesystem::path(DINOGROVE_ASSETS_DIR) / "sounds";

// Before anything opens a device: the silent device, so the benchmark needs no sound card.
const bool kSilentDevice = [] {
    const std::filesystem::path conf =
        std::filesystem::temp_directory_path() / ("dino-bench-al-" + std::to_string(getpid()) + ".conf");
    std::ofstream(conf) << "[general]\ndrivers = null\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    return true;
}();

struct HeardScene {
    HeardScene() {
        Log::SetQuiet(true);
        service = &InstallAudio(scene, AudioClipLibrary(kSounds, true));
        auto opened = OpenAlAudio::Open();
        output = opened.get();
        if (opened != nullptr) {
            service->SetBackend(std::move(opened));
        }
    }
    AudioSource& Add(const char* clip, bool loop) {
        AudioSource& source = scene.CreateObject(clip).AddComponent<AudioSource>();
        source.SetPlayOnAwake(false);
        source.SetClip(FindAudioClip(scene, clip));
        source.SetLoop(loop);
        source.Play();
        return source;
    }
    Scene scene;
    AudioService* service = nullptr;
    OpenAlAudio* output = nullptr;
};

void WaitForStreams(const OpenAlAudio& output, int count) {
    for (int i = 0; i < 200 && output.streamCount() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void AudioFrameWithMusicAndFiveEffects(benchmark::State& state) {
    HeardScene heard;
    if (heard.output == nullptr) {
        state.SkipWithError("no sound device");
        return;
    }
    heard.Add("music/SunnyMeadow", true);
    AudioSource& pickup = heard.Add("pickUpCoin", true);
    for (const char* effect : {"hit1", "hit2", "powerUp1", "death"}) {
        heard.Add(effect, true);
    }
    WaitForStreams(*heard.output, 1);
    long long frame = 0;
    for (auto _ : state) {
        // A pickup every tenth frame, at a rising pitch, as quick eating plays it.
        if (++frame % 10 == 0) {
            pickup.SetPitch(1.0f + static_cast<float>(frame / 10 % 6) * 0.1f);
            pickup.Play();
        }
        heard.service->AnimationStep(heard.scene, 1.0f / 60.0f);
    }
    state.counters["voices"] = heard.output->voicesInUse();
    state.counters["streams"] = heard.output->streamCount();
}
BENCHMARK(AudioFrameWithMusicAndFiveEffects)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void MemoryOfOneStreamingTrack(benchmark::State& state) {
    HeardScene heard;
    if (heard.output == nullptr) {
        state.SkipWithError("no sound device");
        return;
    }
    const AudioClip* track = FindAudioClip(heard.scene, "music/FernGrove");
    AudioSource& music = heard.scene.CreateObject("Music").AddComponent<AudioSource>();
    music.SetPlayOnAwake(false);
    music.SetClip(track);
    double bytes = 0.0;
    std::size_t buffers = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        music.Play();
        heard.service->AnimationStep(heard.scene, 1.0f / 60.0f);
        WaitForStreams(*heard.output, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // a few refills
        bytes = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before);
        buffers = heard.output->streamBufferBytes();
        music.Stop();
        heard.service->AnimationStep(heard.scene, 1.0f / 60.0f);
        for (int i = 0; i < 200 && heard.output->streamCount() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    state.counters["heap_bytes"] = bytes;
    state.counters["buffer_bytes"] = static_cast<double>(buffers);
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(track->streamFile()));
}
BENCHMARK(MemoryOfOneStreamingTrack)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
