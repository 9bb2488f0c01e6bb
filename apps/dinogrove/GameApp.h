#pragma once
// One start of the game from its options: data dir and log, project settings, the preference
// store, the world, the first scene, then the frame loop (in a window, or headless at a fixed frame time) and its
// summary.

#include <ostream>

#include "apps/dinogrove/Options.h"

namespace dino::app {

/// Runs the game; returns the process exit code. The summary line goes to `out`.
int RunGame(const Options& options, std::ostream& out);

} // namespace dino::app
