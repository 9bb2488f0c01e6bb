#pragma once
// What the game remembers about its window between runs, in the preference store under keys of
// its own (never the game's keys): the windowed size and position, fullscreen, whether a window
// that loses the focus pauses the game, and the interface's scale. docs/preferences.md lists the
// keys.

#include <string_view>

#include "platform/Application.h"

namespace dino {
class Preferences;
class Window;
struct WindowSettings;
} // namespace dino

namespace dino::app {

namespace windowkeys {
inline constexpr std::string_view Width = "dinogrove.window.width";   // window units
inline constexpr std::string_view Height = "dinogrove.window.height"; // window units
inline constexpr std::string_view X = "dinogrove.window.x";           // desktop position of the corner
inline constexpr std::string_view Y = "dinogrove.window.y";
// The keys the menu's display settings share with the window.
inline constexpr std::string_view Fullscreen = displaykeys::Fullscreen;                 // 0 or 1
inline constexpr std::string_view PauseWhenUnfocused = displaykeys::PauseWhenUnfocused; // 0 or 1, default 1
inline constexpr std::string_view UiScale = displaykeys::UiScale; // float, multiple of the canvas scale
} // namespace windowkeys

/// The remembered window: stored values that make no sense (a size below 320 × 240 or above
/// 16384, a negative position) are left at the settings' defaults.
void ReadWindowPreferences(const Preferences& preferences, WindowSettings& settings);
/// Remembers the window as it is now. A fullscreen window keeps the windowed size stored before.
void WriteWindowPreferences(Preferences& preferences, const Window& window);
/// Whether losing the focus pauses the game (default yes).
bool PauseWhenUnfocused(const Preferences& preferences);
/// The player's interface scale: 1 when nothing (or no number) is stored, else clamped to 0.75..1.5.
float UiScale(const Preferences& preferences);

} // namespace dino::app
