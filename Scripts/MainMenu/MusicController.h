#pragma once
// Background music without a break across scenes: one player for the whole run of the game, its
// tracks in random order without repeats, at the stored "MusicVolume" bound to the menu's slider.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Routine.h"

namespace dino {

class AudioClip;
class AudioSource;
class Slider;

class MusicController : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<MusicController>& type);

    // Clip names in the scene's clip library.
    std::vector<std::string> backgroundMusics;
    Slider* musicVolumeSlider = nullptr;
    std::int32_t lastPlayedIndex = -1;
    AudioSource* musicSource = nullptr;

    void UpdateSliderReference();
    void UpdateMusicVolume(float value);

protected:
    void OnCreate() override;
    void OnSetUp() override;

private:
    Routine PlayNextSong();
    /// The next track's index: a uniform draw, moved on by one when it would repeat the last.
    std::int32_t DrawNextIndex();
    void TakeSource();
    void PlayTrack(const AudioClip* clip);

    std::vector<const AudioClip*> tracks_;
};

} // namespace dino
