/*
 * Plays the clips named in the scene data through the audio source on its own object, and keeps
 * source, slider and stored volume in step. Set-up applies the stored volume, looks the names up
 * and starts an endless routine that draws an index, plays that track and waits out its length.
 * Because the object outlives scene loads while sliders may not, UpdateSliderReference binds it
 * again to a slider of the current scene, whose changes then arrive in UpdateMusicVolume.
 */
#include "Scripts/MainMenu/MusicController.h"

#include "Scripts/GameData/StoredKeys.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace dino {

namespace {

const Tag& MusicControllerTag() {
    static const Tag tag = Tag::Named("MusicController");
    return tag;
}

const Tag& MusicSliderTag() {
    static const Tag tag = Tag::Named("MusicSlider");
    return tag;
}

// A track that could not be read has no length; waiting this long instead keeps the routine from
// drawing a new track every frame.
constexpr float kMissingTrackPause = 1.0f;

} // namespace

void MusicController::Describe(ComponentTypeBuilder<MusicController>& type) {
    type.Name("MusicController")
        .Field("backgroundMusics", &MusicController::backgroundMusics)
        .Field("musicVolumeSlider", &MusicController::musicVolumeSlider)
        .Handler("UpdateMusicVolume", &MusicController::UpdateMusicVolume)
        .Handler("UpdateSliderReference", &MusicController::UpdateSliderReference);
}

void MusicController::OnCreate() {
    std::vector<SceneObject*> players;
    scene().FindAllWithTag(MusicControllerTag(), players);
    if (players.size() >= 2) {
        // A later copy, brought by a reloaded menu: the player already there goes on playing.
        scene().Remove(object());
    }
    object().KeepAcrossSceneLoads();
}

void MusicController::OnSetUp() {
    TakeSource();
    const float volume = ReadStored(scene().preferences(), keys::MusicVolume);
    if (musicSource != nullptr) {
        musicSource->SetVolume(volume);
    }
    if (musicVolumeSlider != nullptr) {
        musicVolumeSlider->SetValue(musicSource != nullptr ? musicSource->volume() : volume);
    }
    const Scene& world = scene();
    tracks_.clear();
    for (const std::string& name : backgroundMusics) {
        tracks_.push_back(FindAudioClip(world, name));
    }
    // The routine must not start without tracks: DrawNextIndex would have an empty range to draw
    // from and PlayNextSong would index an empty vector.
    if (tracks_.empty()) {
        Log::Info(object().name() + ": no background music tracks; the music stays silent");
        return;
    }
    StartRoutine(PlayNextSong());
}

Routine MusicController::PlayNextSong() {
    for (;;) {
        const std::int32_t index = DrawNextIndex();
        lastPlayedIndex = index;
        const AudioClip* track = tracks_[static_cast<std::size_t>(index)];
        PlayTrack(track);
        // The wait follows the clip's length and does not ask the source whether it is still
        // playing. A null clip and one of zero length both get the pause.
        const float length = track != nullptr && track->length() > 0.0f ? track->length() : kMissingTrackPause;
        co_await WaitSeconds{length};
    }
}

std::int32_t MusicController::DrawNextIndex() {
    const auto count = static_cast<std::int32_t>(tracks_.size());
    std::int32_t index = scene().random().Range(0, count);
    // With 4 tracks and 3 played last, a draw of 3 wraps to 0; with 1 played last, a draw of 1
    // becomes 2. The initial -1 matches no draw, and a single track simply repeats.
    if (index == lastPlayedIndex) {
        index = index == count - 1 ? 0 : index + 1;
    }
    return index;
}

void MusicController::UpdateSliderReference() {
    std::vector<Slider*> sliders;
    scene().FindComponents(sliders, true);
    Slider* tagged = nullptr;
    bool currentAlive = false;
    for (Slider* slider : sliders) {
        // Only the pointer values are compared, since the stored slider may already be gone and
        // must not be dereferenced before it turns up in this search.
        currentAlive = currentAlive || slider == musicVolumeSlider;
        if (tagged == nullptr && slider->object().CompareTag(MusicSliderTag())) {
            tagged = slider;
        }
    }
    // This player outlives scene loads; the slider it was bound to may have gone with one.
    musicVolumeSlider = tagged != nullptr ? tagged : (currentAlive ? musicVolumeSlider : nullptr);
    if (musicVolumeSlider == nullptr) {
        return;
    }
    // Clearing first keeps repeated calls from stacking listeners on the same slider.
    musicVolumeSlider->onValueChanged.RemoveRuntimeListeners();
    // The listener holds a handle instead of this, so a change that comes after the controller is
    // gone does nothing.
    const Handle<MusicController> self(this);
    Scene* world = &scene();
    musicVolumeSlider->onValueChanged.AddListener([self, world](float value) {
        if (MusicController* controller = self.Resolve(*world)) {
            controller->UpdateMusicVolume(value);
        }
    });
    musicVolumeSlider->SetValue(ReadStored(scene().preferences(), keys::MusicVolume));
}

void MusicController::UpdateMusicVolume(float value) {
    if (musicSource == nullptr) {
        TakeSource();
    }
    if (musicSource != nullptr) {
        musicSource->SetVolume(value);
    }
    // Stored even when there is no source, so the choice still holds at the next set-up.
    WriteStored(scene().preferences(), keys::MusicVolume, value);
}

void MusicController::TakeSource() {
    musicSource = object().GetComponent<AudioSource>();
}

void MusicController::PlayTrack(const AudioClip* clip) {
    if (musicSource == nullptr) {
        return;
    }
    musicSource->SetClip(clip);
    // A track that could not be read was reported when it was looked up; it is simply silence.
    if (clip != nullptr) {
        musicSource->Play();
    }
}

} // namespace dino
