#pragma once
// Paces a windowed run's frames to the frame-rate target by sleeping, never by spinning. With
// vertical sync in force and no target, the swap already waits and the pacer does nothing.

#include <chrono>

namespace dino::app {

using FrameClock = std::chrono::steady_clock;

/// The default cap when neither a target nor vertical sync limits the rate.
inline constexpr int kDefaultFrameRate = 60;

/// Seconds between frames for a target (frames per second, ≤ 0: none) and whether vertical sync
/// waits in the swap; 0 when nothing needs pacing.
double FramePeriod(int targetFrameRate, bool vsync);

/// When the frame after the one that was due at `due` is due. A run that fell more than a
/// period behind starts counting again from `now` rather than rushing frames to catch up.
FrameClock::time_point NextFrameDue(FrameClock::time_point due, FrameClock::time_point now, double period);

class FramePacer {
public:
    /// Sleeps until the next frame is due.
    void Wait(int targetFrameRate, bool vsync);

private:
    FrameClock::time_point due_ = FrameClock::now();
};

} // namespace dino::app
