#pragma once
// The game's sound effects on three audio sources; the pickup sound has its own source and a
// pitch that climbs while pickups follow each other quickly. Volume is the stored "SFXVolume".

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"

namespace dino {

class AudioClip;
class AudioSource;
class Slider;

class SFXController : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<SFXController>& type);

    Slider* sfxVolumeSlider = nullptr;
    const AudioClip* pickUpCoinSFX = nullptr;
    const AudioClip* hit1SFX = nullptr;
    const AudioClip* hit2SFX = nullptr;
    const AudioClip* powerUp1SFX = nullptr;
    const AudioClip* deathSFX = nullptr;
    AudioSource* sfxSourcePickUp = nullptr;
    AudioSource* sfxSourceHit = nullptr;
    AudioSource* sfxSourceHurt = nullptr;
    float sfxTestCooldown = 1.0f;
    float pitchIncrease = 1.0f;
    float pitchIncreaseCooldown = 0.0f;

    void PlayPickUpCoinSFX();
    void PlayLevelUpSFX();
    void PlayHitSFX();
    void PlayHurtSFX();
    void PlayDeathSFX();
    void UpdateSliderReference();
    void UpdateSFXVolume(float value);

protected:
    void OnSetUp() override;
    void OnFrame() override;

private:
    void TakeSources();
};

} // namespace dino
