/*
 * Keeps the list of registered audio sources, moves their playback clocks forward in each
 * animation step and passes the outcome to an optional backend. A source enters the list when it
 * is attached, or through InstallAudio if it was in the scene before the service. The list holds
 * plain pointers to sources owned elsewhere, so a source has to unregister before it is destroyed.
 * Without a backend the clocks still run.
 */
#include "platform/Audio.h"

#include <algorithm>

#include "platform/Scene.h"

namespace dino {

AudioService* AudioService::Of(const Scene& scene) {
    return scene.GetService<AudioService>();
}

AudioService::AudioService(AudioClipLibrary clips) : clips_(std::move(clips)) {}

AudioService::~AudioService() {
    // Sources still registered (a service replaced under a live scene) must not point at us.
    for (AudioSource* source : sources_) {
        source->service_ = nullptr;
    }
}

void AudioService::SetBackend(std::unique_ptr<AudioBackend> backend) {
    backend_ = std::move(backend);
    if (backend_ == nullptr) {
        return;
    }
    // A backend set late has missed the earlier SourcePlayed calls, so sources already playing are
    // announced to it here.
    for (const AudioSource* source : sources_) {
        if (source->isPlaying()) {
            backend_->SourcePlayed(*source);
        }
    }
}

void AudioService::AnimationStep(Scene& scene, float /*deltaTime*/) {
    const float seconds = scene.time().unscaledDeltaTime();
    for (AudioSource* source : sources_) {
        // Advance comes first in the condition, so the clock moves even when there is no backend.
        if (source->Advance(seconds) && backend_ != nullptr) {
            backend_->SourceHalted(*source, AudioHaltReason::Ended);
        }
    }
    if (backend_ != nullptr) {
        backend_->Update(sources_);
    }
}

void AudioService::Register(AudioSource& source) {
    sources_.push_back(&source);
    source.ResolveClip();
}

void AudioService::Unregister(AudioSource& source) {
    std::erase(sources_, &source);
    if (backend_ != nullptr) {
        backend_->SourceRemoved(source);
    }
}

AudioService& InstallAudio(Scene& scene, AudioClipLibrary clips) {
    // A second call returns the service already there and drops the clips passed in.
    if (AudioService* existing = AudioService::Of(scene)) {
        return *existing;
    }
    AudioService& service = scene.AddService(std::make_unique<AudioService>(std::move(clips)));
    std::vector<AudioSource*> sources;
    scene.FindComponents(sources, true);
    for (AudioSource* source : sources) {
        // Must be set before Register, because ResolveClip looks the clip up through service_ and
        // does nothing while it is null.
        source->service_ = &service;
        service.Register(*source);
    }
    return service;
}

const AudioClip* FindAudioClip(const Scene& scene, std::string_view name) {
    AudioService* service = AudioService::Of(scene);
    return service != nullptr ? service->clips().Find(name) : nullptr;
}

void RegisterAudioComponents(ComponentRegistry& registry) {
    registry.Add<AudioSource>();
}

} // namespace dino
