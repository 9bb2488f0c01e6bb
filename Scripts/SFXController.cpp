/*
 * Plays the game's effects through up to three audio sources and keeps their volume equal to the
 * stored setting. Set-up finds sources and clips, then applies that setting. A slider change
 * reaches UpdateSFXVolume, which applies the value, stores it and may play the pickup sound as a
 * sample. OnFrame counts down the two timers that decide whether a sample may play and whether the
 * pickup pitch climbs.
 */
#include "Scripts/SFXController.h"

#include <algorithm>
#include <vector>

#include "Scripts/GameData/StoredKeys.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace dino {

namespace {

const Tag& SFXSliderTag() {
    static const Tag tag = Tag::Named("SFXSlider");
    return tag;
}

constexpr float kPitchStep = 0.1f;
constexpr float kHighestPitch = 1.5f;
// Pickups closer together than this keep raising the pitch.
constexpr float kPitchRiseWindow = 2.0f;
constexpr float kTestSoundPause = 0.5f;

} // namespace

void SFXController::Describe(ComponentTypeBuilder<SFXController>& type) {
    type.Name("SFXController")
        .Field("sfxVolumeSlider", &SFXController::sfxVolumeSlider)
        .Field("pickUpCoinSFX", &SFXController::pickUpCoinSFX)
        .Field("hit1SFX", &SFXController::hit1SFX)
        .Field("hit2SFX", &SFXController::hit2SFX)
        .Field("powerUp1SFX", &SFXController::powerUp1SFX)
        .Field("deathSFX", &SFXController::deathSFX)
        .Handler("UpdateSFXVolume", &SFXController::UpdateSFXVolume)
        .Handler("UpdateSliderReference", &SFXController::UpdateSliderReference);
}

void SFXController::OnSetUp() {
    // Must come before SetVolume, which skips sources that are still null and would leave them at
    // their own volume.
    TakeSources();
    const float volume = ReadStored(scene().preferences(), keys::SFXVolume);
    if (sfxVolumeSlider != nullptr) {
        sfxVolumeSlider->SetValue(volume);
    }
    SetVolume(volume);
}

void SFXController::OnFrame() {
    const float deltaTime = scene().time().deltaTime();
    if (sfxTestCooldown > 0.0f) {
        sfxTestCooldown -= deltaTime;
    }
    if (pitchIncreaseCooldown > 0.0f) {
        pitchIncreaseCooldown -= deltaTime;
    }
}

void SFXController::PlayPickUpCoinSFX() {
    // Pickups in quick succession play at 1.0, 1.1, 1.2 and so on, reaching the 1.5 cap at the
    // sixth. Each one restarts the window, and a pickup after it has run out starts again at 1.0.
    const float pitch = pitchIncreaseCooldown > 0.0f ? std::min(pitchIncrease + kPitchStep, kHighestPitch) : 1.0f;
    pitchIncrease = pitch;
    if (sfxSourcePickUp != nullptr) {
        sfxSourcePickUp->SetPitch(pitch);
    }
    Play(sfxSourcePickUp, pickUpCoinClip_);
    pitchIncreaseCooldown = kPitchRiseWindow;
}

// Uses the same source as the hit sound, so the two replace each other's clip.
void SFXController::PlayLevelUpSFX() {
    Play(sfxSourceHit, powerUp1Clip_);
}

void SFXController::PlayHitSFX() {
    Play(sfxSourceHit, hit1Clip_);
}

void SFXController::PlayHurtSFX() {
    Play(sfxSourceHurt, hit2Clip_);
}

void SFXController::PlayDeathSFX() {
    Play(sfxSourceHurt, deathClip_);
}

// Binds to the first tagged slider, or else keeps the current one if the scene still lists it. The
// old pointer is only compared, not dereferenced, until it is known to be alive.
void SFXController::UpdateSliderReference() {
    std::vector<Slider*> sliders;
    scene().FindComponents(sliders, true);
    Slider* tagged = nullptr;
    bool currentAlive = false;
    for (Slider* slider : sliders) {
        currentAlive = currentAlive || slider == sfxVolumeSlider;
        if (tagged == nullptr && slider->object().CompareTag(SFXSliderTag())) {
            tagged = slider;
        }
    }
    // This player can outlive a scene load; the slider it was bound to may have gone with it.
    sfxVolumeSlider = tagged != nullptr ? tagged : (currentAlive ? sfxVolumeSlider : nullptr);
    if (sfxVolumeSlider == nullptr) {
        return;
    }
    // Clearing first keeps repeated calls from stacking listeners that would each store the volume
    // again.
    sfxVolumeSlider->onValueChanged.RemoveRuntimeListeners();
    // The slider may outlive this player (a scene load), so the listener finds it again each time.
    const Handle<SFXController> self(this);
    Scene* world = &scene();
    sfxVolumeSlider->onValueChanged.AddListener([self, world](float value) {
        if (SFXController* controller = self.Resolve(*world)) {
            controller->UpdateSFXVolume(value);
        }
    });
    sfxVolumeSlider->SetValue(ReadStored(scene().preferences(), keys::SFXVolume));
}

void SFXController::UpdateSFXVolume(float value) {
    if (sfxSourcePickUp == nullptr || sfxSourceHit == nullptr || sfxSourceHurt == nullptr) {
        TakeSources();
    }
    SetVolume(value);
    WriteStored(scene().preferences(), keys::SFXVolume, value);
    // Dragging the slider sends many changes, so samples are at least half a second apart. The
    // timer starts at 1.0, which also keeps the first second silent.
    if (sfxTestCooldown <= 0.0f) {
        PlayPickUpCoinSFX();
        sfxTestCooldown = kTestSoundPause;
    }
}

void SFXController::TakeSources() {
    std::vector<AudioSource*> sources;
    object().GetComponents(sources);
    // Pads with null or cuts the list so that the three reads below stay in bounds; with a single
    // source, only the pickup sound is heard.
    sources.resize(3, nullptr);
    sfxSourcePickUp = sources[0];
    sfxSourceHit = sources[1];
    sfxSourceHurt = sources[2];

    const Scene& world = scene();
    pickUpCoinClip_ = FindAudioClip(world, pickUpCoinSFX);
    hit1Clip_ = FindAudioClip(world, hit1SFX);
    hit2Clip_ = FindAudioClip(world, hit2SFX);
    powerUp1Clip_ = FindAudioClip(world, powerUp1SFX);
    deathClip_ = FindAudioClip(world, deathSFX);
}

void SFXController::SetVolume(float volume) {
    for (AudioSource* source : {sfxSourcePickUp, sfxSourceHit, sfxSourceHurt}) {
        if (source != nullptr) {
            source->SetVolume(volume);
        }
    }
}

void SFXController::Play(AudioSource* source, const AudioClip* clip) {
    // An object with fewer than three sources plays what it can and stays silent for the rest.
    if (source == nullptr) {
        return;
    }
    source->SetClip(clip);
    source->Play();
}

} // namespace dino
