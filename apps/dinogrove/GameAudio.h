#pragma once
// The game heard: opens the sound device for a world, keeps the listener on the main camera and
// mutes the sound while the window is in the background (a setting of our own, on by default).
// Without a sound device the game runs silent. Frame-thread only.

#include <memory>
#include <string_view>

namespace dino {
class OpenAlAudio;
class Preferences;
class Scene;
} // namespace dino

namespace dino::app {

namespace audiokeys {
/// 1 (default): the sound goes quiet while the window has lost the focus; 0: it plays on.
inline constexpr std::string_view MuteWhenUnfocused = "dinogrove.audio.muteWhenUnfocused";
} // namespace audiokeys

class GameAudio {
public:
    /// Opens the default sound device and makes it the scene's audio backend, before the first
    /// scene load (the clips read from then on keep their samples). Null when there is no device.
    static std::unique_ptr<GameAudio> Start(Scene& scene, const Preferences& preferences);

    /// Puts the listener where the main camera is; call once a frame after the frame ran.
    void FollowCamera(const Scene& scene);
    /// The window lost or regained the focus. When the game waits meanwhile the sound is held
    /// where it is; when it runs on, the sound runs on silently, in step with it.
    void FocusChanged(bool focused, bool gameWaits);

private:
    GameAudio(OpenAlAudio& output, bool muteWhenUnfocused) : output_(output), muteWhenUnfocused_(muteWhenUnfocused) {}

    OpenAlAudio& output_; // owned by the scene's audio service, which outlives this
    bool muteWhenUnfocused_ = true;
};

} // namespace dino::app
