#include "platform/backend/openal/OpenAlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/backend/openal/AlStreamer.h"

namespace dino {
namespace {

/// What plays for one game source: its clip's voice (a buffer or a stream) and its one-shots.
struct Binding {
    ALuint voice = 0;
    AlStreamer::StreamId stream = 0;
    std::vector<ALuint> oneShots;
    float gain = -1.0f; // as last given to the voice; -1 before the first
    float pitch = -1.0f;
};

/// Opens the default device with the sound libraries' own complaints kept off the console: on a
/// machine without sound they print a screenful each, where the game says one line. Setting
/// ALSOFT_LOGLEVEL yourself brings OpenAL Soft's messages back.
ALCdevice* OpenQuietly() {
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int nothing = open("/dev/null", O_WRONLY);
    if (saved >= 0 && nothing >= 0) {
        dup2(nothing, STDERR_FILENO);
    }
    ALCdevice* device = alcOpenDevice(nullptr);
    if (saved >= 0 && nothing >= 0) {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
    }
    if (nothing >= 0) {
        close(nothing);
    }
    if (saved >= 0) {
        close(saved);
    }
    return device;
}

bool Playable(const AudioClip* clip) {
    return clip != nullptr && clip->length() > 0.0f && (clip->streamed() || clip->hasSamples());
}

} // namespace

struct OpenAlAudio::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string deviceName;
    std::vector<ALuint> allVoices;
    std::vector<ALuint> freeVoices;
    std::unordered_map<const AudioClip*, ALuint> buffers;
    std::unordered_map<const AudioSource*, Binding> bindings;
    std::unique_ptr<AlStreamer> streamer;
    std::vector<ALuint> returned;
    std::vector<std::string> problems;
    bool warnedFull = false;
    bool paused = false;
    bool directChannels = false;

    ~Impl() {
        streamer.reset(); // its thread stops and hands back the stream voices first
        if (!allVoices.empty()) {
            alSourceStopv(static_cast<ALsizei>(allVoices.size()), allVoices.data());
            alDeleteSources(static_cast<ALsizei>(allVoices.size()), allVoices.data());
        }
        for (const auto& [clip, buffer] : buffers) {
            alDeleteBuffers(1, &buffer);
        }
        alcMakeContextCurrent(nullptr);
        if (context != nullptr) {
            alcDestroyContext(context);
        }
        if (device != nullptr) {
            alcCloseDevice(device);
        }
    }

    ALuint TakeVoice() {
        if (freeVoices.empty()) {
            if (!warnedFull) {
                Log::Warning(fmt::format("Sound: all {} voices are playing; a new sound is dropped", allVoices.size()));
                warnedFull = true;
            }
            return 0;
        }
        const ALuint voice = freeVoices.back();
        freeVoices.pop_back();
        // 2D: the voice sits on the listener and its channels go straight to the speakers, so a
        // clip is heard as it was made, at the same level wherever the camera goes.
        alSourcei(voice, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(voice, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(voice, AL_ROLLOFF_FACTOR, 0.0f);
        if (directChannels) {
            alSourcei(voice, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        }
        return voice;
    }

    void GiveBack(ALuint voice) {
        alSourceStop(voice);
        alSourcei(voice, AL_BUFFER, 0);
        alSourcei(voice, AL_LOOPING, AL_FALSE);
        freeVoices.push_back(voice);
    }

    ALuint BufferOf(const AudioClip& clip) {
        if (const auto found = buffers.find(&clip); found != buffers.end()) {
            return found->second;
        }
        const AudioSamples& samples = clip.samples();
        ALuint buffer = 0;
        // Stereo buffers for every 2D sound: a mono clip is heard in both ears as it is; a clip
        // of more channels than two is played from its first two.
        const auto channels = static_cast<std::size_t>(samples.channels);
        std::vector<std::int16_t> stereo;
        stereo.reserve(samples.data.size() / channels * 2);
        for (std::size_t i = 0; i + channels <= samples.data.size(); i += channels) {
            stereo.push_back(samples.data[i]);
            stereo.push_back(samples.data[i + (channels > 1 ? 1 : 0)]);
        }
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_STEREO16, stereo.data(),
                     static_cast<ALsizei>(stereo.size() * sizeof(std::int16_t)), samples.sampleRate);
        buffers.emplace(&clip, buffer);
        return buffer;
    }

    /// Stops whatever the source's own clip plays (not its one-shots).
    void StopMain(Binding& binding) {
        if (binding.stream != 0) {
            streamer->Stop(binding.stream); // the voice comes back once the audio thread let it go
        } else if (binding.voice != 0) {
            GiveBack(binding.voice);
        }
        binding.voice = 0;
        binding.stream = 0;
        binding.gain = binding.pitch = -1.0f;
    }

    void StopOneShots(Binding& binding) {
        for (const ALuint voice : binding.oneShots) {
            GiveBack(voice);
        }
        binding.oneShots.clear();
    }

    void Play(const AudioSource& source) {
        Binding& binding = bindings[&source];
        StopMain(binding);
        const AudioClip* clip = source.clip();
        if (!Playable(clip)) {
            return; // no clip, an empty one or one without samples: silence
        }
        const ALuint voice = TakeVoice();
        if (voice == 0) {
            return;
        }
        binding.voice = voice;
        binding.gain = source.volume();
        binding.pitch = source.pitch();
        if (clip->streamed()) {
            binding.stream = streamer->Start(voice, clip->streamFile(), source.time(), source.loop(), binding.gain,
                                             std::max(binding.pitch, 0.01f));
            return;
        }
        alSourcei(voice, AL_BUFFER, static_cast<ALint>(BufferOf(*clip)));
        alSourcei(voice, AL_LOOPING, source.loop() ? AL_TRUE : AL_FALSE);
        alSourcef(voice, AL_GAIN, binding.gain);
        alSourcef(voice, AL_PITCH, std::max(binding.pitch, 0.01f));
        alSourcef(voice, AL_SEC_OFFSET, source.time());
        if (paused) {
            alSourcePause(voice);
        } else {
            alSourcePlay(voice);
        }
    }

    /// Gain and pitch follow the source; voices that finished go back to the pool.
    void Follow(const AudioSource& source, Binding& binding) {
        const float pitch = std::max(source.pitch(), 0.01f);
        if (binding.voice != 0 && (binding.gain != source.volume() || binding.pitch != pitch)) {
            binding.gain = source.volume();
            binding.pitch = pitch;
            alSourcef(binding.voice, AL_GAIN, binding.gain);
            alSourcef(binding.voice, AL_PITCH, binding.pitch);
        }
        if (binding.voice != 0 && binding.stream == 0 && !paused) {
            ALint looping = AL_FALSE;
            alGetSourcei(binding.voice, AL_LOOPING, &looping);
            if ((looping == AL_TRUE) != source.loop()) {
                alSourcei(binding.voice, AL_LOOPING, source.loop() ? AL_TRUE : AL_FALSE);
            }
        }
        if (paused) {
            return;
        }
        std::erase_if(binding.oneShots, [this](ALuint voice) {
            ALint state = 0;
            alGetSourcei(voice, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) {
                GiveBack(voice);
                return true;
            }
            return false;
        });
    }
};

std::unique_ptr<OpenAlAudio> OpenAlAudio::Open(const OpenAlSettings& settings) {
    auto impl = std::make_unique<Impl>();
    impl->device = OpenQuietly();
    if (impl->device == nullptr) {
        Log::Info("Sound: no sound device could be opened; the game runs silent");
        return nullptr;
    }
    impl->context = alcCreateContext(impl->device, nullptr);
    if (impl->context == nullptr || alcMakeContextCurrent(impl->context) != ALC_TRUE) {
        Log::Info("Sound: the sound device refused a context; the game runs silent");
        return nullptr;
    }
    impl->directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    const ALCchar* name = alcGetString(impl->device, ALC_DEVICE_SPECIFIER);
    impl->deviceName = name != nullptr ? name : "";
    alGetError();
    for (int i = 0; i < settings.voices; ++i) {
        ALuint voice = 0;
        alGenSources(1, &voice);
        if (alGetError() != AL_NO_ERROR) {
            break; // the device has fewer voices than asked for; use what it gave
        }
        impl->allVoices.push_back(voice);
    }
    impl->freeVoices = impl->allVoices;
    std::reverse(impl->freeVoices.begin(), impl->freeVoices.end());
    ALCint rate = 44100;
    alcGetIntegerv(impl->device, ALC_FREQUENCY, 1, &rate);
    const int chunkFrames = static_cast<int>(settings.streamChunkSeconds * static_cast<float>(std::max(rate, 8000)));
    impl->streamer = std::make_unique<AlStreamer>(settings.streamBuffers, chunkFrames);
    Log::Info(fmt::format("Sound: playing on \"{}\" with {} voices", impl->deviceName, impl->allVoices.size()));
    return std::unique_ptr<OpenAlAudio>(new OpenAlAudio(std::move(impl)));
}

OpenAlAudio::OpenAlAudio(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OpenAlAudio::~OpenAlAudio() = default;

const std::string& OpenAlAudio::deviceName() const {
    return impl_->deviceName;
}

int OpenAlAudio::voicesInUse() const {
    return static_cast<int>(impl_->allVoices.size() - impl_->freeVoices.size());
}

int OpenAlAudio::streamCount() const {
    return impl_->streamer->streamCount();
}

std::size_t OpenAlAudio::streamBufferBytes() const {
    return impl_->streamer->bufferBytes();
}

void OpenAlAudio::SetMuted(bool muted) {
    alListenerf(AL_GAIN, muted ? 0.0f : 1.0f);
}

void OpenAlAudio::SetPaused(bool paused) {
    if (paused == impl_->paused) {
        return;
    }
    impl_->paused = paused;
    impl_->streamer->SetPaused(paused);
    for (const auto& [source, binding] : impl_->bindings) {
        std::vector<ALuint> voices = binding.oneShots;
        if (binding.voice != 0 && binding.stream == 0) {
            voices.push_back(binding.voice);
        }
        for (const ALuint voice : voices) {
            ALint state = 0;
            alGetSourcei(voice, AL_SOURCE_STATE, &state);
            if (paused && state == AL_PLAYING) {
                alSourcePause(voice);
            } else if (!paused && state == AL_PAUSED) {
                alSourcePlay(voice);
            }
        }
    }
}

void OpenAlAudio::SetListener(const Vector3& position, const Quaternion& rotation) {
    const Vector3 forward = rotation * Vector3(0.0f, 0.0f, 1.0f);
    const Vector3 up = rotation * Vector3(0.0f, 1.0f, 0.0f);
    // OpenAL's world is right-handed; ours is left-handed, so z flips on the way in.
    alListener3f(AL_POSITION, position.x, position.y, -position.z);
    const ALfloat orientation[6] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

void OpenAlAudio::SourcePlayed(const AudioSource& source) {
    impl_->Play(source);
}

void OpenAlAudio::SourceHalted(const AudioSource& source, AudioHaltReason reason) {
    const auto found = impl_->bindings.find(&source);
    if (found == impl_->bindings.end()) {
        return;
    }
    if (reason == AudioHaltReason::Paused && found->second.stream == 0 && found->second.voice != 0) {
        alSourcePause(found->second.voice); // UnPause plays it again from the source's position
        return;
    }
    impl_->StopMain(found->second);
}

void OpenAlAudio::OneShotPlayed(const AudioSource& source, const AudioOneShot& shot) {
    if (!Playable(shot.clip) || shot.clip->streamed()) {
        return; // one-shots are effects: a streamed clip is not played as one
    }
    const ALuint voice = impl_->TakeVoice();
    if (voice == 0) {
        return;
    }
    alSourcei(voice, AL_BUFFER, static_cast<ALint>(impl_->BufferOf(*shot.clip)));
    alSourcef(voice, AL_GAIN, source.volume() * shot.volumeScale);
    alSourcef(voice, AL_PITCH, std::max(source.pitch(), 0.01f));
    alSourcePlay(voice);
    impl_->bindings[&source].oneShots.push_back(voice);
}

void OpenAlAudio::OneShotsStopped(const AudioSource& source) {
    if (const auto found = impl_->bindings.find(&source); found != impl_->bindings.end()) {
        impl_->StopOneShots(found->second);
    }
}

void OpenAlAudio::SourceRemoved(const AudioSource& source) {
    const auto found = impl_->bindings.find(&source);
    if (found == impl_->bindings.end()) {
        return;
    }
    impl_->StopMain(found->second);
    impl_->StopOneShots(found->second);
    impl_->bindings.erase(found);
}

void OpenAlAudio::Update(const std::vector<AudioSource*>& /*sources*/) {
    Impl& impl = *impl_;
    impl.returned.clear();
    impl.streamer->TakeReturnedVoices(impl.returned);
    for (const ALuint voice : impl.returned) {
        // A stream that played out on its own still has its source pointing at the voice.
        for (auto& [source, binding] : impl.bindings) {
            if (binding.stream != 0 && binding.voice == voice) {
                binding.voice = 0;
                binding.stream = 0;
            }
        }
        impl.GiveBack(voice);
    }
    for (auto& [source, binding] : impl.bindings) {
        impl.Follow(*source, binding);
    }
    impl.problems.clear();
    impl.streamer->TakeProblems(impl.problems);
    for (const std::string& problem : impl.problems) {
        Log::Error("Sound: " + problem);
    }
}

} // namespace dino
