#pragma once
// The real-time frame loop of a windowed run. Each pass: the window's events (close, resize,
// focus, the fullscreen keys, then the interface, then the input router for what the interface
// left), a wait while the window is minimised or paused (events still handled, a few times a
// second), else one frame of the measured length, drawn and shown, then a sleep until the next
// frame is due.

#include <cstdint>
#include <vector>

#include "apps/dinogrove/Bot.h"
#include "apps/dinogrove/FramePacer.h"
#include "apps/dinogrove/HeadlessRun.h"
#include "apps/dinogrove/Options.h"
#include "platform/InputRouter.h"
#include "platform/Window.h"

namespace dino::app {

class GameAudio;
class GameWorld;
class Presenter;

class WindowedLoop {
public:
    WindowedLoop(GameWorld& world, Window& window, Presenter& presenter, const Options& options);

    /// Runs until the window closes, the game quits, or a limit (--frames, --seconds, the bot's
    /// death in a limited run) is reached.
    FrameTimings Run();
    bool screenshotWritten() const { return screenshotWritten_; }
    /// The sound to keep on the camera and to quieten while the window is in the background.
    void SetAudio(GameAudio* audio) { audio_ = audio; }
    int powerUpsTaken() const { return bot_.powerUpsTaken(); }

private:
    bool Pass();
    void HandleEvents();
    bool TogglesFullscreen(const InputEvent& event) const;
    void Route(const InputEvent& event);
    void FollowTextInput();
    bool Waiting() const;
    void RunOneFrame();
    void FollowVsync();
    void FollowDisplay();
    bool LimitReached() const;
    void EndRunWhenAsked();
    void PressWhenAsked();
    void PlayAgainAfterDeath(float realSeconds);
    void WriteScreenshot();
    InputHooks Hooks();

    GameWorld& world_;
    Window& window_;
    Presenter& presenter_;
    const Options& options_;
    InputRouter router_;
    Bot bot_;
    FramePacer pacer_;
    std::vector<InputEvent> events_;
    FrameTimings timings_;
    double totalMs_ = 0.0;
    double startGameTime_ = 0.0;
    FrameClock::time_point lastFrame_;
    bool closing_ = false;
    bool unfocused_ = false;
    bool pauseWhenUnfocused_ = true;
    int vsyncCount_ = -1; // the scene's setting last handed to the window
    bool vsyncActive_ = false;
    bool playerVsync_ = false;         // the player's vertical sync setting
    std::uint32_t displayVersion_ = 0; // the application's display settings last followed
    float deadFor_ = 0.0f;
    bool screenshotWritten_ = false;
    GameAudio* audio_ = nullptr;
    bool textInput_ = false; // whether the window delivers text events now
};

} // namespace dino::app
