#pragma once
// Short messages shown to the player for about two seconds at the bottom centre of the screen,
// one at a time, in the order they were asked for. State only: the canvas draws the current one;
// headless runs only log them. A scene service, installed once per run and kept across scene loads.
// Frame-thread only.

#include <deque>
#include <string>
#include <string_view>

#include "platform/SceneService.h"

namespace dino {

class Scene;

class Toasts : public SceneService {
public:
    /// The run's toasts, or null when none are installed.
    static Toasts* Of(const Scene& scene);

    /// Queues a message shown for `seconds` of real time; logged at once.
    void Show(std::string_view text, float seconds = 2.0f);
    /// The message on screen now, or null; and how far through its time it is (0..1, for a fade).
    const std::string* current() const;
    float progress() const;
    /// Advances by real (unscaled) seconds: the current message ends and the next begins.
    void Advance(float realSeconds);
    std::size_t queued() const { return queue_.size(); }

private:
    struct Toast {
        std::string text;
        float seconds = 2.0f;
    };
    std::deque<Toast> queue_;
    float shownFor_ = 0.0f;
};

/// Installs the toasts into `scene` (or returns the ones already there).
Toasts& InstallToasts(Scene& scene);

} // namespace dino
