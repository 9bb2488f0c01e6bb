#pragma once
// The game's sound effects on three audio sources; the pickup sound has its own source and a
// pitch that climbs while pickups follow each other quickly. Volume is the stored "SFXVolume".

#include <string>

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
    // Clip names in the scene's clip library, resolved with the sources.
    std::string pickUpCoinSFX;
    std::string hit1SFX;
    std::string hit2SFX;
    std::string powerUp1SFX;
    std::string deathSFX;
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
    /// The first three audio sources of the object, in component order, and the clips by name.
    void TakeSources();
    void SetVolume(float volume);
    void Play(AudioSource* source, const AudioClip* clip);

    const AudioClip* pickUpCoinClip_ = nullptr;
    const AudioClip* hit1Clip_ = nullptr;
    const AudioClip* hit2Clip_ = nullptr;
    const AudioClip* powerUp1Clip_ = nullptr;
    const AudioClip* deathClip_ = nullptr;
};

} // namespace dino
