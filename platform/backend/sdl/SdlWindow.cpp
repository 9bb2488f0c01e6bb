/*
 * Takes over an already opened SDL window and its GL context and holds both until destruction,
 * which also shuts down SDL as a whole. Events are drained from SDL's queue and appended to the
 * caller's list, while sizes, position and the fullscreen state are asked of SDL on every call, so
 * they cannot go stale. Focus and the minimised state are kept as members instead, with starting
 * values read from the window's flags.
 */
#include "platform/backend/sdl/SdlWindow.h"

#include "platform/Application.h"
#include "platform/Log.h"

namespace dino::sdl {

SdlWindow::SdlWindow(WindowParts parts, bool vsync) : parts_(std::move(parts)) {
    const Uint32 flags = SDL_GetWindowFlags(parts_.window);
    // A hidden window cannot receive input focus, so it is counted as focused; otherwise it would
    // look like one the player has left.
    focused_ = (flags & SDL_WINDOW_INPUT_FOCUS) != 0 || (flags & SDL_WINDOW_HIDDEN) != 0;
    minimised_ = (flags & SDL_WINDOW_MINIMIZED) != 0;
    if (!SetVsync(vsync) && vsync) {
        Log::Info("window: the driver ignores vertical sync; frames are paced by the clock instead");
    }
    // Text events only while a text field wants them (phones would show their keyboard).
    SDL_StopTextInput();
}

SdlWindow::~SdlWindow() {
    // Controllers are closed first and SDL_Quit comes last, because the calls before it still need
    // SDL running. The context goes before the window it was created for.
    for (const auto& [id, controller] : controllers_) {
        SDL_GameControllerClose(controller);
    }
    SDL_GL_DeleteContext(parts_.context);
    SDL_DestroyWindow(parts_.window);
    SDL_Quit();
}

void SdlWindow::PollEvents(std::vector<InputEvent>& out) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        Translate(event, out);
    }
}

void SdlWindow::Present() {
    SDL_GL_SwapWindow(parts_.window);
}

// Measured in window units, which on a high-density display can be fewer than the pixels
// framebufferWidth reports.
std::int32_t SdlWindow::width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(parts_.window, &w, &h);
    return w;
}

std::int32_t SdlWindow::height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(parts_.window, &w, &h);
    return h;
}

// A minimised window has nothing to draw into, whatever size it remembers.
std::int32_t SdlWindow::framebufferWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(parts_.window, &w, &h);
    return minimised_ ? 0 : w;
}

std::int32_t SdlWindow::framebufferHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(parts_.window, &w, &h);
    return minimised_ ? 0 : h;
}

bool SdlWindow::fullscreen() const {
    return (SDL_GetWindowFlags(parts_.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlWindow::GetPosition(std::int32_t& x, std::int32_t& y) const {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(parts_.window, &wx, &wy);
    x = wx;
    y = wy;
}

void SdlWindow::SetFullscreen(bool fullscreen) {
    if (SDL_SetWindowFullscreen(parts_.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Info(std::string("window: cannot change fullscreen: ") + SDL_GetError());
    }
}

bool SdlWindow::SetVsync(bool vsync) {
    // An interval of 1 waits for the display's refresh and 0 swaps at once. False means the driver
    // refused.
    return SDL_GL_SetSwapInterval(vsync ? 1 : 0) == 0;
}

void SdlWindow::SetTextInput(bool on) {
    if (on) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

std::string SdlWindow::ClipboardText() const {
    char* text = SDL_GetClipboardText();
    std::string copy = text != nullptr ? text : "";
    // SDL allocated this text, so SDL_free has to release it, and only after the copy is made.
    // Null is accepted.
    SDL_free(text);
    return copy;
}

void SdlWindow::SetClipboardText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        Log::Info(std::string("window: cannot set the clipboard: ") + SDL_GetError());
    }
}

// SDL starts the system's URL handler directly (no shell), and only a validated address gets there.
bool SdlWindow::OpenUrl(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        Log::Info("window: refused to open an address that is not a plain web address");
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Info(std::string("window: cannot open ") + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

} // namespace dino::sdl
