/*
 * Moves window state between the preference store and the window, filtering sizes and positions in
 * both directions. Width and height are accepted or skipped as a pair, and so are x and y.
 */
#include "apps/dinogrove/WindowPreferences.h"

#include <algorithm>
#include <cmath>

#include "platform/Preferences.h"
#include "platform/Window.h"

namespace dino::app {
namespace {

constexpr int kMaxSide = 16384;

bool Sensible(int width, int height) {
    return width >= 320 && height >= 240 && width <= kMaxSide && height <= kMaxSide;
}

} // namespace

void ReadWindowPreferences(const Preferences& preferences, WindowSettings& settings) {
    // The 0 for a missing key fails the size test, so a stored width without a height changes
    // neither.
    const int width = preferences.GetInt(windowkeys::Width, 0);
    const int height = preferences.GetInt(windowkeys::Height, 0);
    if (Sensible(width, height)) {
        settings.width = width;
        settings.height = height;
    }
    const int x = preferences.GetInt(windowkeys::X, -1);
    const int y = preferences.GetInt(windowkeys::Y, -1);
    if (x >= 0 && y >= 0 && x < kMaxSide && y < kMaxSide) {
        settings.x = x;
        settings.y = y;
    }
    // Unlike size and position, this is overwritten even when nothing is stored, giving false.
    settings.fullscreen = preferences.GetInt(windowkeys::Fullscreen, 0) != 0;
}

void WriteWindowPreferences(Preferences& preferences, const Window& window) {
    const bool fullscreen = window.fullscreen();
    preferences.SetInt(windowkeys::Fullscreen, fullscreen ? 1 : 0);
    // The fullscreen flag is already stored by now; leaving here keeps the earlier windowed size
    // and position.
    if (fullscreen || !Sensible(window.width(), window.height())) {
        return;
    }
    preferences.SetInt(windowkeys::Width, window.width());
    preferences.SetInt(windowkeys::Height, window.height());
    std::int32_t x = 0, y = 0;
    window.GetPosition(x, y);
    if (x >= 0 && y >= 0) {
        preferences.SetInt(windowkeys::X, x);
        preferences.SetInt(windowkeys::Y, y);
    }
}

bool PauseWhenUnfocused(const Preferences& preferences) {
    return preferences.GetInt(windowkeys::PauseWhenUnfocused, 1) != 0;
}

float UiScale(const Preferences& preferences) {
    const float scale = preferences.GetFloat(windowkeys::UiScale, 1.0f);
    // The finite test comes first because clamp would let NaN through; 3.0 becomes 1.5, while
    // infinity becomes 1.
    return std::isfinite(scale) ? std::clamp(scale, 0.75f, 1.5f) : 1.0f;
}

} // namespace dino::app
