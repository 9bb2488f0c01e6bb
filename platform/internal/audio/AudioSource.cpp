/*
 * Holds the playback state of one sound source: a main clip that can play, pause, loop and end,
 * and a list of one-shots that run beside it. The play and stop calls change this state first and
 * then tell the service's backend, if there is one. The service drives the clock through Advance
 * and reports a natural end itself. A source is playing, paused or neither, and the first two
 * states need a resolved clip.
 */
#include "platform/Audio.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace dino {
namespace {

constexpr float kMaxPitch = 3.0f;

std::string CheckLoadedSource(Component& component, const AssetContext&) {
    auto& source = static_cast<AudioSource&>(component);
    if (!source.clipName().empty() && !IsValidClipName(source.clipName())) {
        return fmt::format("AudioSource: clip '{}' is not a valid clip name (letters, digits, '_', '-', '.' and '/')",
                           source.clipName());
    }
    // Non-finite values have to be refused here, because the setters below ignore them and would
    // leave the loaded value in place.
    if (!std::isfinite(source.volume()) || !std::isfinite(source.pitch())) {
        return "AudioSource: volume and pitch must be finite numbers";
    }
    // Out-of-range values are brought into line quietly, as any later set would be.
    source.SetVolume(source.volume());
    source.SetPitch(source.pitch());
    return {};
}

} // namespace

void AudioSource::Describe(ComponentTypeBuilder<AudioSource>& type) {
    type.Name("AudioSource")
        .Field("clip", &AudioSource::clipName_)
        .Field("volume", &AudioSource::volume_)
        .Range(0.0, 1.0)
        .Field("pitch", &AudioSource::pitch_)
        .Range(0.0, 3.0)
        .Field("loop", &AudioSource::loop_)
        .Field("playOnAwake", &AudioSource::playOnAwake_)
        .AfterLoad(&CheckLoadedSource);
}

// Copies the settings and the resolved clip, but not the playback state, the one-shots or
// service_. A copy that carried service_ along would unregister itself on destruction without
// having been registered.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other), clipName_(other.clipName_), clip_(other.clip_), volume_(other.volume_), pitch_(other.pitch_),
      loop_(other.loop_), playOnAwake_(other.playOnAwake_) {}

AudioSource::~AudioSource() {
    // OnDetached clears service_, so this runs just for a source destroyed while still registered.
    if (service_ != nullptr) {
        service_->Unregister(*this);
    }
}

// --- Settings ------------------------------------------------------------------------------------

void AudioSource::SetClip(const AudioClip* clip) {
    // Setting the clip already in use leaves its playback undisturbed.
    if (clip == clip_) {
        return;
    }
    if (playing_ || paused_) {
        playing_ = false;
        paused_ = false;
        // Reported before clip_ changes, so the backend still sees the old clip on the source.
        // One-shots play on.
        Halt(AudioHaltReason::Stopped);
    }
    time_ = 0.0f;
    clip_ = clip;
    clipName_ = clip != nullptr ? clip->name() : std::string();
}

void AudioSource::SetVolume(float volume) {
    if (std::isfinite(volume)) {
        volume_ = Clamp01(volume);
    }
}

void AudioSource::SetPitch(float pitch) {
    if (std::isfinite(pitch)) {
        pitch_ = Clamp(pitch, 0.0f, kMaxPitch);
    }
}

void AudioSource::SetTime(float seconds) {
    if (clip_ == nullptr || !std::isfinite(seconds)) {
        return;
    }
    // Also works while paused, where UnPause goes on from the new time. A time set while stopped
    // is lost, since Play starts again from zero.
    time_ = Clamp(seconds, 0.0f, clip_->length());
    if (playing_ && service_ != nullptr && service_->backend() != nullptr) {
        // SourcePlayed is sent again for a source already playing, so the backend can take over
        // the new time.
        service_->backend()->SourcePlayed(*this);
    }
}

// --- Playback ------------------------------------------------------------------------------------

void AudioSource::Play() {
    // The flag limits the warning to one for this object, however often Play is called.
    if (clip_ == nullptr && clipName_.empty() && !warnedNoClip_) {
        // A named clip that could not be read was reported by the library already.
        warnedNoClip_ = true;
        Log::Warning("Audio source on '" + object().name() + "': asked to play without a clip; it stays silent");
    }
    if (clip_ == nullptr || !isActiveAndEnabled()) {
        return;
    }
    // Playing again while already playing restarts the clip from the beginning.
    playing_ = true;
    paused_ = false;
    time_ = 0.0f;
    if (service_ != nullptr && service_->backend() != nullptr) {
        service_->backend()->SourcePlayed(*this);
    }
}

void AudioSource::Stop() {
    // Remembered before the flags are cleared, so a source that was already silent sends no halt
    // to the backend.
    const bool wasSounding = playing_ || paused_;
    playing_ = false;
    paused_ = false;
    time_ = 0.0f;
    if (wasSounding) {
        Halt(AudioHaltReason::Stopped);
    }
    if (!oneShots_.empty()) {
        oneShots_.clear();
        if (service_ != nullptr && service_->backend() != nullptr) {
            service_->backend()->OneShotsStopped(*this);
        }
    }
}

void AudioSource::Pause() {
    if (!playing_) {
        return;
    }
    // time_ is kept for UnPause. One-shots are not paused, as Advance moves them on whatever
    // playing_ says.
    playing_ = false;
    paused_ = true;
    Halt(AudioHaltReason::Paused);
}

void AudioSource::UnPause() {
    if (!paused_ || !isActiveAndEnabled()) {
        return;
    }
    paused_ = false;
    playing_ = true;
    if (service_ != nullptr && service_->backend() != nullptr) {
        service_->backend()->SourcePlayed(*this);
    }
}

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
    if (!std::isfinite(volumeScale) || !isActiveAndEnabled()) {
        return;
    }
    // The one-shot keeps the address of the clip, so the clip must outlive it. Neither clip_ nor
    // playing_ matters here.
    oneShots_.push_back(AudioOneShot{&clip, Clamp01(volumeScale), 0.0f});
    if (service_ != nullptr && service_->backend() != nullptr) {
        service_->backend()->OneShotPlayed(*this, oneShots_.back());
    }
}

// Returns true in the step in which a main clip that does not loop runs out; ended one-shots are
// dropped without a report. Pitch scales the clock of both, so at pitch 0 nothing moves on.
bool AudioSource::Advance(float seconds) {
    const float step = seconds * pitch_;
    bool ended = false;
    if (playing_) {
        time_ += step;
        // clip_ needs no null check, because Play demands a clip and SetClip clears playing_
        // before changing it.
        const float length = clip_->length();
        if (time_ >= length && loop_) {
            // The overshoot is kept so that loops stay in time: with a length of 2 s, a time of
            // 2.3 becomes 0.3, and 5.0 becomes 1.0. A zero length is handled apart because fmod by
            // zero gives NaN.
            time_ = length > 0.0f ? std::fmod(time_, length) : 0.0f;
        } else if (time_ >= length) {
            playing_ = false;
            time_ = 0.0f;
            ended = true;
        }
    }
    for (AudioOneShot& shot : oneShots_) {
        shot.time += step;
    }
    std::erase_if(oneShots_, [](const AudioOneShot& shot) { return shot.time >= shot.clip->length(); });
    return ended;
}

void AudioSource::Halt(AudioHaltReason reason) {
    if (service_ != nullptr && service_->backend() != nullptr) {
        service_->backend()->SourceHalted(*this, reason);
    }
}

// --- Scene membership ----------------------------------------------------------------------------

void AudioSource::ResolveClip() {
    // A clip that is already set wins over the name. If the lookup finds nothing, clip_ stays null
    // and Play does nothing.
    if (clip_ == nullptr && !clipName_.empty() && service_ != nullptr) {
        clip_ = service_->clips().Find(clipName_);
    }
}

void AudioSource::OnAttached() {
    // With no service in the scene yet, service_ stays null until InstallAudio finds this source.
    if (AudioService* service = AudioService::Of(scene())) {
        service_ = service;
        service->Register(*this);
    }
}

void AudioSource::OnDetached() {
    if (service_ != nullptr) {
        service_->Unregister(*this);
        // Cleared so that the destructor does not unregister a second time.
        service_ = nullptr;
    }
}

void AudioSource::OnActivationChanged(bool activeAndEnabled) {
    if (!activeAndEnabled) {
        // Deactivation stops instead of pausing, so the position and the one-shots are lost. With
        // playOnAwake_ the next activation starts from the beginning.
        Stop();
    } else if (playOnAwake_) {
        Play();
    }
}

} // namespace dino
