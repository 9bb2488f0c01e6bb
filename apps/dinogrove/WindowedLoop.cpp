#include "apps/dinogrove/WindowedLoop.h"

#include "apps/dinogrove/GameAudio.h"

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "Scripts/GameController.h"
#include "Scripts/MainMenu/MainMenuController.h"
#include "Scripts/PlayerController.h"
#include "apps/dinogrove/GameButtons.h"
#include "apps/dinogrove/GameWorld.h"
#include "apps/dinogrove/MenuBot.h"
#include "apps/dinogrove/Presenter.h"
#include "apps/dinogrove/WindowPreferences.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

#if DINOGROVE_HAS_CANVAS
#include "platform/Canvas.h"
#endif

namespace dino::app {
namespace {

// How often a paused or minimised window still looks at its events.
constexpr auto kWaitingPoll = std::chrono::milliseconds(50);
// How long an attract-mode bot lies dead before it plays again (the death panel shows meanwhile).
constexpr float kAttractRestartSeconds = 4.0f;

#if DINOGROVE_HAS_CANVAS
CanvasSystem* InterfaceOf(const Scene& scene) {
    return CanvasSystem::Of(scene);
}
#else
struct NoInterface {
    bool Handle(const InputEvent&) { return false; }
    bool IsOverUi(Vector2) const { return false; }
    bool wantsTextInput() const { return false; }
    bool hasOpenPopup() const { return false; }
};
NoInterface* InterfaceOf(const Scene&) {
    return nullptr;
}
#endif

// Releases always reach the router too: a key or a finger it saw go down must not stay held
// because the interface took the release.
bool IsRelease(const InputEvent& event) {
    using Kind = InputEvent::Kind;
    return event.kind == Kind::KeyUp || event.kind == Kind::PointerUp || event.kind == Kind::PointerCancel ||
           event.kind == Kind::GamepadButtonUp || event.kind == Kind::GamepadRemoved;
}

bool IsEscape(const InputEvent& event) {
    return event.kind == InputEvent::Kind::KeyDown && event.key == WindowKey::Escape;
}

bool PlayerDead() {
    const GameController* controller = GameController::instance;
    return controller != nullptr && controller->playerController != nullptr && controller->playerController->IsDead();
}

} // namespace

WindowedLoop::WindowedLoop(GameWorld& world, Window& window, Presenter& presenter, const Options& options)
    : world_(world), window_(window), presenter_(presenter), options_(options), router_(world.scene(), Hooks()) {
    router_.SetFramebufferSize(window.framebufferWidth(), window.framebufferHeight());
    // The floating joystick is drawn where the router says the steering finger went down.
    if (CanvasSystem* canvas = InterfaceOf(world.scene())) {
        canvas->SetJoystickOrigin([this] { return router_.steeringOrigin(); },
                                  [this] { return router_.joystickRadiusPixels(); });
    }
    // A scripted run (a frame or time limit) must end even when nobody gives the window the focus.
    pauseWhenUnfocused_ = PauseWhenUnfocused(world.preferences()) && !options.frames && !options.seconds;
}

InputHooks WindowedLoop::Hooks() {
    InputHooks hooks;
    hooks.joystick = []() -> Joystick* {
        const GameController* controller = GameController::instance;
        return controller != nullptr && controller->playerController != nullptr ? controller->playerController->joystick
                                                                                : nullptr;
    };
    hooks.attack = [] {
        if (const GameController* controller = GameController::instance) {
            PressAttack(*controller);
        }
    };
    hooks.endRun = [] {
        if (GameController* controller = GameController::instance) {
            ToggleEndRunPanel(*controller);
        } else if (MainMenuController* menu = MainMenuController::Instance) {
            menu->Back();
        }
    };
    hooks.isOverUi = [this](Vector2 position) {
        const auto* ui = InterfaceOf(world_.scene());
        return ui != nullptr && ui->IsOverUi(position);
    };
    return hooks;
}

FrameTimings WindowedLoop::Run() {
    startGameTime_ = world_.scene().time().time();
    lastFrame_ = FrameClock::now();
    while (Pass()) {
    }
    timings_.gameTime = world_.scene().time().time() - startGameTime_;
    timings_.msPerFrameMean = timings_.frames > 0 ? totalMs_ / static_cast<double>(timings_.frames) : 0.0;
    return timings_;
}

bool WindowedLoop::Pass() {
    HandleEvents();
    const Application* application = Application::Of(world_.scene());
    if (closing_ || (application != nullptr && application->quitRequested())) {
        return false;
    }
    if (Waiting()) {
        std::this_thread::sleep_for(kWaitingPoll);
        lastFrame_ = FrameClock::now(); // the wait is no game time
        return true;
    }
    RunOneFrame();
    if (LimitReached()) {
        WriteScreenshot();
        window_.Present();
        return false;
    }
    window_.Present();
    if (!options_.dtGiven) {
        pacer_.Wait(application != nullptr ? application->targetFrameRate() : -1, vsyncActive_);
    }
    return true;
}

void WindowedLoop::HandleEvents() {
    events_.clear();
    window_.PollEvents(events_);
    for (const InputEvent& event : events_) {
        switch (event.kind) {
        case InputEvent::Kind::CloseRequested:
            closing_ = true;
            break;
        case InputEvent::Kind::FocusLost:
        case InputEvent::Kind::FocusGained:
            unfocused_ = event.kind == InputEvent::Kind::FocusLost;
            if (audio_ != nullptr) {
                audio_->FocusChanged(!unfocused_, pauseWhenUnfocused_);
            }
            break;
        default:
            break;
        }
        if (TogglesFullscreen(event)) {
            window_.SetFullscreen(!window_.fullscreen());
            // The settings panel's switch shows what the keys did.
            if (Application* application = Application::Of(world_.scene())) {
                DisplaySettings display = application->display();
                display.fullscreen = window_.fullscreen();
                application->SetDisplay(display);
                displayVersion_ = application->displayVersion();
            }
            continue;
        }
        Route(event);
    }
    FollowTextInput();
}

// The interface sees every event first; the joystick and the taps get what it leaves. Escape
// closes an open popup, and only without one does it end the run.
void WindowedLoop::Route(const InputEvent& event) {
    auto* ui = InterfaceOf(world_.scene());
    if (ui == nullptr) {
        router_.Handle(event);
        return;
    }
    if (IsEscape(event)) {
        if (ui->hasOpenPopup()) {
            ui->Handle(event);
        } else {
            router_.Handle(event);
        }
        return;
    }
    const bool taken = ui->Handle(event);
    if (!taken || IsRelease(event)) {
        router_.Handle(event);
    }
}

void WindowedLoop::FollowTextInput() {
    const auto* ui = InterfaceOf(world_.scene());
    const bool wanted = ui != nullptr && ui->wantsTextInput();
    if (wanted != textInput_) {
        textInput_ = wanted;
        window_.SetTextInput(wanted);
    }
}

bool WindowedLoop::TogglesFullscreen(const InputEvent& event) const {
    if (event.kind != InputEvent::Kind::KeyDown || event.repeat) {
        return false;
    }
    return event.key == WindowKey::F11 || (event.key == WindowKey::Enter && event.alt);
}

bool WindowedLoop::Waiting() const {
    const bool minimised = window_.framebufferWidth() <= 0 || window_.framebufferHeight() <= 0;
    return minimised || (unfocused_ && pauseWhenUnfocused_);
}

void WindowedLoop::RunOneFrame() {
    Scene& scene = world_.scene();
    const FrameClock::time_point begin = FrameClock::now();
    // The measured time since the last frame began; the scene cuts it to the project's maximum,
    // so a slow frame slows the game down rather than making it leap.
    // A given --dt replaces the clock: the same seed then plays the same game in a window as
    // headless, so screenshots of a frame number show the same moment every time.
    const float realSeconds =
        options_.dtGiven ? static_cast<float>(options_.dt) : std::chrono::duration<float>(begin - lastFrame_).count();
    lastFrame_ = begin;
    FollowDisplay();
    FollowVsync();
    if (options_.bot) {
        // Attract mode from the menu: Play, as a person would press it.
        if (GameController::instance == nullptr && scene.time().frameCount() > 0) {
            PressMenuPlay();
        }
        bot_.Act(scene);
    }
    router_.ApplyJoystick();
    scene.RunFrame(realSeconds);
    if (audio_ != nullptr) {
        audio_->FollowCamera(scene);
    }
    presenter_.Draw(scene, window_.framebufferWidth(), window_.framebufferHeight(), realSeconds);
    const double ms = std::chrono::duration<double, std::milli>(FrameClock::now() - begin).count();
    totalMs_ += ms;
    timings_.msPerFrameMax = std::max(timings_.msPerFrameMax, ms);
    ++timings_.frames;
    EndRunWhenAsked();
    PressWhenAsked();
    PlayAgainAfterDeath(realSeconds);
}

// --press: the named buttons are clicked in turn, a few frames apart, so each panel they open has
// been laid out and drawn before the next press.
void WindowedLoop::PressWhenAsked() {
    constexpr long long kPressEvery = 10;
    if (timings_.frames % kPressEvery != 0) {
        return;
    }
    const long long index = timings_.frames / kPressEvery - 1;
    if (index < 0 || index >= static_cast<long long>(options_.presses.size())) {
        return;
    }
    const std::string& name = options_.presses[static_cast<std::size_t>(index)];
    Button* pressed = nullptr;
    world_.scene().ForEachObject([&](SceneObject& object) {
        if (pressed == nullptr && object.name() == name && object.activeInHierarchy()) {
            if (Button* button = object.GetComponent<Button>()) {
                pressed = button;
            }
        }
    });
    if (pressed == nullptr) {
        Log::Warning(fmt::format("--press: no shown button called \"{}\"", name));
        return;
    }
    pressed->Click();
}

// The scene says how many blanks a frame waits (the game turns it off and sets a frame-rate
// target instead); the window follows whenever the setting changes.
// The player's vertical sync setting, when on, wins over the scene's.
void WindowedLoop::FollowVsync() {
    const int count = world_.scene().time().vSyncCount();
    if (count == vsyncCount_) {
        return;
    }
    vsyncCount_ = count;
    const bool wanted = playerVsync_ || count > 0;
    vsyncActive_ = window_.SetVsync(wanted) && wanted;
}

// The menu's display settings take effect at once: the window follows every change.
void WindowedLoop::FollowDisplay() {
    const Application* application = Application::Of(world_.scene());
    if (application == nullptr || application->displayVersion() == displayVersion_) {
        return;
    }
    displayVersion_ = application->displayVersion();
    const DisplaySettings& display = application->display();
    if (window_.fullscreen() != display.fullscreen) {
        window_.SetFullscreen(display.fullscreen);
    }
    pauseWhenUnfocused_ = display.pauseWhenUnfocused && !options_.frames && !options_.seconds;
#if DINOGROVE_HAS_CANVAS
    if (CanvasSystem* canvas = InterfaceOf(world_.scene())) {
        canvas->SetUiScale(display.uiScale);
    }
#endif
    if (playerVsync_ != display.verticalSync) {
        playerVsync_ = display.verticalSync;
        vsyncCount_ = -1; // hand the window the combined setting again
    }
}

bool WindowedLoop::LimitReached() const {
    if (options_.frames && timings_.frames >= *options_.frames) {
        return true;
    }
    if (options_.seconds && world_.scene().time().time() - startGameTime_ >= *options_.seconds - 1e-6) {
        return true;
    }
    // A limited bot run ends with its dinosaur's death, as a headless one does.
    return options_.bot && (options_.frames || options_.seconds) && PlayerDead();
}

// --end-run-at: the run ends as the end-run panel's button ends it, so the next frames show the
// death panel.
void WindowedLoop::EndRunWhenAsked() {
    if (options_.endRunAt && timings_.frames == *options_.endRunAt && GameController::instance != nullptr &&
        !PlayerDead()) {
        GameController::instance->EndRun();
    }
}

// Attract mode: a bot with no limit plays on, run after run.
void WindowedLoop::PlayAgainAfterDeath(float realSeconds) {
    if (!options_.bot || options_.frames || options_.seconds || !PlayerDead()) {
        deadFor_ = 0.0f;
        return;
    }
    deadFor_ += realSeconds;
    if (deadFor_ >= kAttractRestartSeconds && GameController::instance != nullptr) {
        deadFor_ = 0.0f;
        GameController::instance->PlayAgain();
    }
}

void WindowedLoop::WriteScreenshot() {
    if (options_.screenshot.empty()) {
        return;
    }
    std::string error;
    if (presenter_.Screenshot(options_.screenshot, error)) {
        Log::Info("screenshot: " + options_.screenshot);
    } else {
        Log::Error("screenshot " + options_.screenshot + ": " + error);
    }
    screenshotWritten_ = true;
}

} // namespace dino::app
