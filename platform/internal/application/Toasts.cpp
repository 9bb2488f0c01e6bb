/*
 * Queues short messages and shows them one at a time: Show appends, Advance runs the clock of the
 * front message and removes it when its time is up. Show turns a zero, negative or non-finite
 * duration into 2 seconds, so progress never divides by zero.
 */
#include "platform/Toast.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/Scene.h"

namespace dino {

Toasts* Toasts::Of(const Scene& scene) {
    return scene.GetService<Toasts>();
}

void Toasts::Show(std::string_view text, float seconds) {
    Log::Info(fmt::format("Toast: {}", text));
    queue_.push_back(Toast{std::string(text), std::isfinite(seconds) && seconds > 0.0f ? seconds : 2.0f});
}

const std::string* Toasts::current() const {
    return queue_.empty() ? nullptr : &queue_.front().text;
}

float Toasts::progress() const {
    return queue_.empty() ? 0.0f : std::clamp(shownFor_ / queue_.front().seconds, 0.0f, 1.0f);
}

void Toasts::Advance(float realSeconds) {
    // Written as a negated comparison so that a NaN step is ignored along with zero and negative
    // ones.
    if (queue_.empty() || !(realSeconds > 0.0f)) {
        return;
    }
    shownFor_ += realSeconds;
    while (!queue_.empty() && shownFor_ >= queue_.front().seconds) {
        shownFor_ -= queue_.front().seconds;
        queue_.pop_front();
        // A long stall ends one message, not the whole queue: the next starts from its beginning.
        shownFor_ = 0.0f;
    }
}

Toasts& InstallToasts(Scene& scene) {
    if (Toasts* existing = Toasts::Of(scene)) {
        return *existing;
    }
    return scene.AddService(std::make_unique<Toasts>());
}

} // namespace dino
