#pragma once
// Sound output through OpenAL Soft: the audio backend that makes the scene's sources heard.
// Effects play from decoded buffers on voices taken from a small pool; streamed clips (music)
// are decoded a chunk at a time on an audio thread of their own, so the frame thread never
// decodes, opens a file or waits. Every call below is for the frame thread; the audio thread
// touches only the streams' voices and buffers.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/Audio.h"
#include "platform/Math.h"

namespace dino {

struct OpenAlSettings {
    /// Voices (playing sounds at once) kept ready: each source's clip and each one-shot take one.
    int voices = 32;
    /// Seconds of music decoded per buffer, and how many buffers a stream keeps queued.
    float streamChunkSeconds = 0.25f;
    int streamBuffers = 4;
};

class OpenAlAudio : public AudioBackend {
public:
    /// Opens the system's default sound device. Null, after one log line, when there is none
    /// (a machine without sound, CI): the game then runs silent.
    static std::unique_ptr<OpenAlAudio> Open(const OpenAlSettings& settings = {});
    ~OpenAlAudio() override;
    OpenAlAudio(const OpenAlAudio&) = delete;
    OpenAlAudio& operator=(const OpenAlAudio&) = delete;

    /// The device's name as the sound system gives it.
    const std::string& deviceName() const;
    /// Voices in use now (sources sounding and one-shots).
    int voicesInUse() const;
    /// Streams decoding now, and the bytes their queued buffers and decoders hold together.
    int streamCount() const;
    std::size_t streamBufferBytes() const;

    /// Silences everything without stopping it (listener gain 0): the sound stays in step with
    /// the game and is heard again when unmuted.
    void SetMuted(bool muted);
    /// Holds every voice where it is (streams stop decoding); false plays them on from there.
    void SetPaused(bool paused);
    /// Places the listener (the main camera): positional sources are heard from there. The
    /// game's effects and music are 2D and do not move with it.
    void SetListener(const Vector3& position, const Quaternion& rotation);

    void SourcePlayed(const AudioSource& source) override;
    void SourceHalted(const AudioSource& source, AudioHaltReason reason) override;
    void OneShotPlayed(const AudioSource& source, const AudioOneShot& shot) override;
    void OneShotsStopped(const AudioSource& source) override;
    void SourceRemoved(const AudioSource& source) override;
    void Update(const std::vector<AudioSource*>& sources) override;

    struct Impl;

private:
    explicit OpenAlAudio(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace dino
