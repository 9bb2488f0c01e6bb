/*
 * Opens the desktop window, builds the presenter and sound on it, loads the scene, hands control
 * to the frame loop, then stores the window's state and prints the summary. Each step needs the
 * one before, and a failed quality choice, window, presenter or scene load ends the run early with
 * a nonzero exit code. Window, presenter, audio and loop are locals declared in order of
 * dependence, so they are destroyed in reverse and the loop's references and audio pointer stay
 * valid while it runs.
 */
#include "apps/dinogrove/WindowedRun.h"

#include <filesystem>
#include <iostream>

#include "Scripts/MainMenu/DisplayOptionsPanel.h"
#include "apps/dinogrove/GameAudio.h"
#include "apps/dinogrove/GameSummary.h"
#include "apps/dinogrove/GameWorld.h"
#include "apps/dinogrove/Presenter.h"
#include "apps/dinogrove/WindowPreferences.h"
#include "apps/dinogrove/WindowedLoop.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Window.h"
#include "platform/backend/sdl/GamepadMappings.h"

namespace dino::app {
namespace {

// Stored preferences are read first and the command line laid over them, each dimension on its
// own: a stored 1280x720 with only a width of 1600 given opens at 1600x720. The fullscreen option
// can only switch fullscreen on; leaving it out keeps the stored mode.
WindowSettings SettingsFor(const Options& options, const Preferences& preferences) {
    WindowSettings settings;
    ReadWindowPreferences(preferences, settings);
    settings.width = options.width.value_or(settings.width);
    settings.height = options.height.value_or(settings.height);
    settings.fullscreen = settings.fullscreen || options.fullscreen;
    return settings;
}

// A player or a script acts on this line, so it goes to the console whatever the log shows.
int NoWindow(const std::string& why) {
    std::cerr << why << std::endl;
    Log::Info(why);
    return kNoWindowExitCode;
}

// False means only that the requested level is too high. With no level requested, or no
// application on the scene, there is nothing to apply and the run goes on.
bool ApplyQuality(const Options& options, Scene& scene) {
    Application* application = Application::Of(scene);
    if (!options.quality || application == nullptr) {
        return true;
    }
    const int levels = application->quality().levelCount();
    // Levels count from zero: with 3 levels, 2 is the highest accepted, and 3 is refused with the
    // range "0 to 2".
    if (*options.quality >= levels) {
        Log::Error("--quality " + std::to_string(*options.quality) + ": the project has levels 0 to " +
                   std::to_string(levels - 1));
        return false;
    }
    application->quality().SetQualityLevel(*options.quality);
    return true;
}

} // namespace

int RunWindowed(GameWorld& world, const std::string& sceneName, const Options& options, std::ostream& out) {
    Scene& scene = world.scene();
    if (!ApplyQuality(options, scene)) {
        return 2;
    }
    sdl::SetGamepadMappingsFile(std::filesystem::path(options.dataDir) / "gamecontrollerdb.txt");
    std::string error;
    std::unique_ptr<Window> window = OpenDesktopWindow(SettingsFor(options, world.preferences()), error);
    if (window == nullptr) {
        return NoWindow(error);
    }
    std::unique_ptr<Presenter> presenter = Presenter::Create(*window, scene, world.settings(), error);
    if (presenter == nullptr) {
        return NoWindow("cannot draw on " + window->contextDescription() + ": " + error);
    }
    presenter->InstallInterface(*window, scene, options.assetsDir);
    if (!Presenter::drawsFrames()) {
        Log::Warning("this build has no renderer yet: the window stays blank while the game runs");
    }
    Application* application = Application::Of(scene);
    if (application != nullptr) {
        application->SetUrlOpener([&window](const std::string& url) { return window->OpenUrl(url); });
        // The menu shows and changes these; the window opened with the stored size and mode.
        DisplaySettings display = ReadStoredDisplay(world.preferences());
        // The mode comes from the open window, since the command line may have overruled the
        // stored one: stored windowed but started fullscreen must show as fullscreen in the menu.
        display.fullscreen = window->fullscreen();
        application->SetDisplay(display);
    }
    const std::unique_ptr<GameAudio> audio = GameAudio::Start(scene, world.preferences());
    if (!world.Load(sceneName)) {
        return 1;
    }
    // Read before the loop plays anything, so the summary gets the figures from before this run.
    const CountersAtStart counters = CountersAtStart::Read(world.preferences());
    WindowedLoop loop(world, *window, *presenter, options);
    loop.SetAudio(audio.get());
    const FrameTimings timings = loop.Run();
    WriteWindowPreferences(world.preferences(), *window);
    if (application != nullptr) {
        application->SetUrlOpener(nullptr); // the window goes before the scene
    }
    // Covers a run that ended before the loop wrote the picture. A failure here is logged but
    // leaves the exit code at 0.
    if (!options.screenshot.empty() && !loop.screenshotWritten()) {
        if (!presenter->Screenshot(options.screenshot, error)) {
            Log::Error("screenshot " + options.screenshot + ": " + error);
        }
    }
    PrintSummary(scene, timings, counters, loop.powerUpsTaken(), out);
    return 0;
}

} // namespace dino::app
