// Opening the desktop window: the display check, SDL's set-up, the window with an OpenGL ES 3.0
// context (or a GL 3.3 core context where no ES one is offered), and the gamepad mappings.
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/Log.h"
#include "platform/backend/sdl/GamepadMappings.h"
#include "platform/backend/sdl/SdlWindow.h"

namespace dino {
namespace sdl {
namespace {

constexpr const char* kNoDisplay = "no display: run with --headless, or set DISPLAY";
constexpr unsigned kGlVersion = 0x1F02;  // GL_VERSION
constexpr unsigned kGlRenderer = 0x1F01; // GL_RENDERER

// The one copy of the path, shared by SetGamepadMappingsFile, which writes it, and OpenGamepads,
// which reads it. Being a local static, it is constructed on first use, whatever the start-up
// order of other globals.
std::filesystem::path& MappingsFile() {
    static std::filesystem::path file;
    return file;
}

// A variable that is set but empty counts as not set.
bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The context's own version string, read without a GL header (only the window library is linked).
std::string GlString(unsigned name) {
    using GetString = const unsigned char* (*)(unsigned);
    // The lookup and the call both need a current GL context, so this runs only after
    // SDL_GL_CreateContext has succeeded. A missing function or a null answer becomes an empty
    // string, which VersionAtLeast then rejects.
    const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = get != nullptr ? get(name) : nullptr;
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// "OpenGL ES 3.2 Mesa 22.3" or "4.5 (Core Profile) Mesa 22.3": whether it reaches major.minor.
bool VersionAtLeast(const std::string& version, int major, int minor) {
    // Skips any words before the number: in "OpenGL ES 3.2 Mesa 22.3" the scan starts at "3.2" and
    // reads 3 and 2, and the later 22.3 is never looked at.
    const std::size_t digit = version.find_first_of("0123456789");
    int haveMajor = 0, haveMinor = 0;
    if (digit == std::string::npos || std::sscanf(version.c_str() + digit, "%d.%d", &haveMajor, &haveMinor) != 2) {
        return false;
    }
    // The minor number counts only when the majors are equal: 4.0 satisfies 3.3, while 3.2 does
    // not.
    return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

void AskForContext(bool es, const WindowSettings& settings) {
    // GL attributes are global to SDL and outlive a failed attempt, so they are reset before each
    // try. They also have to be set before SDL_CreateWindow, which picks the pixel format from
    // them.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // One sample or fewer leaves multisampling at the defaults the reset restored, which is off.
    if (settings.msaaSamples > 1) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, settings.msaaSamples);
    }
}

Uint32 WindowFlags(const WindowSettings& settings) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (settings.fullscreen) {
        // The desktop variant covers the screen at its current resolution instead of switching the
        // video mode.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    return flags;
}

// One try at a window with the asked-for context; empty parts when the driver cannot give it.
WindowParts TryWindow(bool es, const WindowSettings& settings, std::string& why) {
    AskForContext(es, settings);
    const int width = settings.width > 0 ? settings.width : 1280;
    const int height = settings.height > 0 ? settings.height : 720;
    // A negative coordinate means "centre on this axis"; x and y are decided separately.
    const int x = settings.x >= 0 ? settings.x : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    const int y = settings.y >= 0 ? settings.y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    WindowParts parts;
    parts.window = SDL_CreateWindow(settings.title.c_str(), x, y, width, height, WindowFlags(settings));
    if (parts.window == nullptr) {
        why = SDL_GetError();
        return {};
    }
    parts.context = SDL_GL_CreateContext(parts.window);
    // SDL_GL_CreateContext also makes the new context current, which GlString depends on.
    const std::string version = parts.context != nullptr ? GlString(kGlVersion) : "";
    const bool esVersion = version.rfind("OpenGL ES", 0) == 0;
    // Getting a context is not enough, since a driver may answer with another kind or version than
    // the one asked for. The version string must match both: an ES try needs the "OpenGL ES"
    // prefix and at least 3.0, a core try needs no such prefix and at least 3.3.
    if (parts.context == nullptr || esVersion != es || !VersionAtLeast(version, 3, es ? 0 : 3)) {
        // The reason is taken before the clean-up below, whose SDL calls could replace the stored
        // error text.
        why = parts.context == nullptr ? SDL_GetError() : "the driver offers only " + version;
        if (parts.context != nullptr) {
            SDL_GL_DeleteContext(parts.context);
        }
        SDL_DestroyWindow(parts.window);
        return {};
    }
    parts.description = version + " (" + GlString(kGlRenderer) + ")";
    parts.es = es;
    return parts;
}

// Nothing here stops the window from opening: without the controller subsystem or a mappings file
// the game goes on, and failures are only logged.
void OpenGamepads() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Info(std::string("gamepads unavailable: ") + SDL_GetError());
        return;
    }
    const std::filesystem::path& file = MappingsFile();
    std::error_code error;
    // The error_code overload keeps a file system failure from throwing; such a path is treated as
    // absent.
    if (file.empty() || !std::filesystem::exists(file, error)) {
        return;
    }
    // Returns how many mappings were added, or -1 on failure, so 0 is still a success.
    const int added = SDL_GameControllerAddMappingsFromFile(file.string().c_str());
    if (added < 0) {
        Log::Error("gamepad mappings " + file.string() + ": " + SDL_GetError() + " (using the built-in ones)");
    } else {
        Log::Info("gamepad mappings: " + std::to_string(added) + " from " + file.string());
    }
}

} // namespace

// Must be called before OpenDesktopWindow, which reads the path while opening the gamepads; a
// later call does not reload anything.
void SetGamepadMappingsFile(const std::filesystem::path& file) {
    MappingsFile() = file;
}

} // namespace sdl

std::unique_ptr<Window> OpenDesktopWindow(const WindowSettings& settings, std::string& error) {
    // Without a display server SDL would try the console's framebuffer; that is never what a
    // player who forgot --headless wants.
    if (!sdl::Set("DISPLAY") && !sdl::Set("WAYLAND_DISPLAY") && !sdl::Set("SDL_VIDEODRIVER")) {
        error = sdl::kNoDisplay;
        return nullptr;
    }
    // Stops SDL from inventing mouse events for touches and touch events for the mouse, so one
    // press is not reported twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Keeps a fullscreen window on screen when the player switches to another one.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        // SDL's own reason goes to the log, while the caller gets the advice a player can act on.
        Log::Info(std::string("window: ") + SDL_GetError());
        error = sdl::kNoDisplay;
        return nullptr;
    }
    std::string whyEs, whyCore;
    sdl::WindowParts parts = sdl::TryWindow(true, settings, whyEs);
    // The core context is tried only after ES has failed. Both reasons are kept, so the final
    // message can explain both attempts.
    if (parts.window == nullptr) {
        parts = sdl::TryWindow(false, settings, whyCore);
    }
    if (parts.window == nullptr) {
        error = "no OpenGL ES 3.0 or OpenGL 3.3 core context (ES: " + whyEs + "; core: " + whyCore +
                "): update the graphics driver, or run with --headless";
        // No SdlWindow exists on this path to shut SDL down, so it is done here. On success the
        // window's destructor does it.
        SDL_Quit();
        return nullptr;
    }
    Log::Info("window: " + parts.description);
    sdl::OpenGamepads();
    return std::make_unique<sdl::SdlWindow>(std::move(parts), settings.vsync);
}

// Blocks the caller until `frame` returns false; it adds no waiting of its own, so pacing is up to
// the callback.
void RunNativeLoop(const std::function<bool()>& frame) {
    while (frame()) {
    }
}

} // namespace dino
