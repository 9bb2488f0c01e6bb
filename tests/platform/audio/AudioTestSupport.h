#pragma once
// A headless scene with the audio service, a few clips of known length and a backend that writes
// every call into a journal; plus a way to read back what the platform log wrote.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace dino::test {

using Journal = std::vector<std::string>;

class RecordingBackend : public AudioBackend {
public:
    explicit RecordingBackend(Journal& journal) : journal_(journal) {}

    void SourcePlayed(const AudioSource& source) override {
        Note(fmt::format("played {} at {}", Name(source), source.time()));
    }
    void SourceHalted(const AudioSource& source, AudioHaltReason reason) override {
        static const char* const kReasons[] = {"stopped", "paused", "ended"};
        Note(fmt::format("halted {} {}", Name(source), kReasons[static_cast<int>(reason)]));
    }
    void OneShotPlayed(const AudioSource& source, const AudioOneShot& shot) override {
        Note(fmt::format("one-shot {} {} x{}", Name(source), shot.clip->name(), shot.volumeScale));
    }
    void OneShotsStopped(const AudioSource& source) override { Note("one-shots stopped " + Name(source)); }
    void SourceRemoved(const AudioSource& source) override { Note("removed " + Name(source)); }
    void Update(const std::vector<AudioSource*>& sources) override {
        lastUpdateCount = static_cast<int>(sources.size());
    }

    int lastUpdateCount = -1;

private:
    static std::string Name(const AudioSource& source) { return source.object().name(); }
    void Note(std::string line) { journal_.push_back(std::move(line)); }
    Journal& journal_;
};

class AudioScene : public ::testing::Test {
protected:
    AudioScene() : service(InstallAudio(scene)) {
        oneSecond = service.clips().Add(AudioClip("one-second", 1.0f));
        twoSeconds = service.clips().Add(AudioClip("music/two-seconds", 2.0f));
        auto backend = std::make_unique<RecordingBackend>(journal);
        recorder = backend.get();
        service.SetBackend(std::move(backend));
    }

    /// A source on a fresh active object, without playOnAwake getting a say (no clip yet).
    AudioSource& NewSource(const std::string& name) { return scene.CreateObject(name).AddComponent<AudioSource>(); }

    void RunFrames(int count, float seconds) {
        for (int i = 0; i < count; ++i) {
            scene.RunFrame(seconds);
        }
    }

    Journal journal; // outlives the scene, whose removals the backend still notes
    Scene scene;
    AudioService& service;
    const AudioClip* oneSecond = nullptr;
    const AudioClip* twoSeconds = nullptr;
    RecordingBackend* recorder = nullptr;
};

/// Sends the platform log to a file for the life of the capture, so a test can read the lines.
class LogCapture {
public:
    LogCapture() : dir_(std::filesystem::temp_directory_path() / fmt::format("dino-audio-log-{}", ::getpid())) {
        std::filesystem::create_directories(dir_);
        Log::SetQuiet(true);
        Log::OpenFile(dir_);
    }
    ~LogCapture() {
        Log::CloseFile();
        Log::SetQuiet(false);
        std::filesystem::remove_all(dir_);
    }
    std::string Text() const {
        std::ifstream in(dir_ / "log.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path dir_;
};

} // namespace dino::test
