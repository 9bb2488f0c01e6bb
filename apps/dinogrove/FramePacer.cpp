/*
 * Each wait moves a stored due time forward by one period and sleeps until then, so a frame's own
 * work comes out of the sleep.
 */
#include "apps/dinogrove/FramePacer.h"

#include <thread>

namespace dino::app {

double FramePeriod(int targetFrameRate, bool vsync) {
    if (targetFrameRate > 0) {
        return 1.0 / targetFrameRate;
    }
    return vsync ? 0.0 : 1.0 / kDefaultFrameRate;
}

FrameClock::time_point NextFrameDue(FrameClock::time_point due, FrameClock::time_point now, double period) {
    const auto step = std::chrono::duration_cast<FrameClock::duration>(std::chrono::duration<double>(period));
    const FrameClock::time_point next = due + step;
    // With a 10 ms period and 100 due, now 115 gives 110 (no sleep), now 125 gives 125.
    return next + step < now ? now : next;
}

void FramePacer::Wait(int targetFrameRate, bool vsync) {
    const double period = FramePeriod(targetFrameRate, vsync);
    const FrameClock::time_point now = FrameClock::now();
    if (period <= 0.0) {
        due_ = now;
        return;
    }
    due_ = NextFrameDue(due_, now, period);
    std::this_thread::sleep_until(due_);
}

} // namespace dino::app
