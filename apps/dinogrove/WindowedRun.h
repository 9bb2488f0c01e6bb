#pragma once
// A run in a desktop window: the real-time frame loop (the measured frame time drives the
// scene), input through the input router, drawing through the presenter, the window's size and
// fullscreen remembered, a pause while the window has lost the focus, and the same summary line
// as a headless run when a frame or time limit ends it.

#include <ostream>
#include <string>

#include "apps/dinogrove/Options.h"

namespace dino::app {

class GameWorld;

/// The exit code of a run that found no display or no usable graphics context.
inline constexpr int kNoWindowExitCode = 2;

/// Opens the window, loads `sceneName` and plays until the window closes or a limit is reached;
/// returns the process exit code. The summary line goes to `out`.
int RunWindowed(GameWorld& world, const std::string& sceneName, const Options& options, std::ostream& out);

} // namespace dino::app
