#pragma once
// The desktop window on SDL2: one window with its GL context, the event translation into our
// InputEvents, and the open game controllers. Private to the SDL backend.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Window.h"

namespace dino::sdl {

/// Our key for an SDL key code; Unknown for keys we do not report.
WindowKey KeyOf(SDL_Keycode key);
/// Our button for a game-controller button; false for buttons we do not report.
bool ButtonOf(std::uint8_t button, GamepadButton& out);
/// Our axis for a game-controller axis; false for axes we do not report.
bool AxisOf(std::uint8_t axis, GamepadAxis& out);
/// An axis value from SDL's -32768..32767 range: sticks -1..1 with up positive, triggers 0..1.
float AxisValue(GamepadAxis axis, std::int16_t raw);

/// A window with its context, made by OpenDesktopWindow.
struct WindowParts {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string description; // GL_VERSION and GL_RENDERER
    bool es = false;
};

class SdlWindow final : public Window {
public:
    SdlWindow(WindowParts parts, bool vsync);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void PollEvents(std::vector<InputEvent>& out) override;
    void Present() override;

    std::int32_t width() const override;
    std::int32_t height() const override;
    std::int32_t framebufferWidth() const override;
    std::int32_t framebufferHeight() const override;
    bool fullscreen() const override;
    bool focused() const override { return focused_; }
    void GetPosition(std::int32_t& x, std::int32_t& y) const override;
    std::string contextDescription() const override { return parts_.description; }
    bool isEsContext() const override { return parts_.es; }

    void SetFullscreen(bool fullscreen) override;
    bool SetVsync(bool vsync) override;
    void SetTextInput(bool on) override;
    std::string ClipboardText() const override;
    void SetClipboardText(const std::string& text) override;
    bool OpenUrl(const std::string& url) override;

private:
    void Translate(const SDL_Event& event, std::vector<InputEvent>& out);
    void TranslateWindowEvent(const SDL_WindowEvent& event, std::vector<InputEvent>& out);
    void TranslateMouse(const SDL_Event& event, std::vector<InputEvent>& out);
    void TranslateFinger(const SDL_TouchFingerEvent& event, std::vector<InputEvent>& out);
    void TranslateController(const SDL_Event& event, std::vector<InputEvent>& out);
    InputEvent Resized() const;
    Vector2 FromWindowUnits(std::int32_t x, std::int32_t y) const;

    WindowParts parts_;
    bool focused_ = true;
    bool minimised_ = false;
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, std::int64_t> touches_;
    std::int64_t nextTouchPointer_ = 1;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
};

} // namespace dino::sdl
