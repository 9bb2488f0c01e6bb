#pragma once
// Finger taps of the touch-input layer: a per-scene event that game code subscribes to and that
// an input backend (a mouse click or a touch on the desktop), a bot or a test feeds with taps.
// Frame-thread only; backends feed it between frames.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Math.h"
#include "platform/SceneService.h"

namespace dino {

class Scene;

/// One tap of one finger.
struct FingerTap {
    int index = 0;          ///< which finger, 0 for the first (the mouse is finger 0)
    Vector2 screenPosition; ///< pixels from the bottom-left corner of the screen
    bool overUi = false;    ///< whether the tap landed on a screen widget
};

class FingerTaps : public SceneService {
public:
    using Listener = std::function<void(const FingerTap&)>;
    /// Names one subscription; 0 is never used.
    using ListenerId = std::uint64_t;

    /// The scene's tap source, or null when none is installed.
    static FingerTaps* Of(const Scene& scene);

    /// Subscriptions still in place.
    int listenerCount() const;

    /// Adds a listener; taps reach listeners in the order they subscribed.
    ListenerId Subscribe(Listener listener);
    /// Removes a subscription; unknown ids are ignored. Safe from inside a listener: a listener
    /// removed during a tap hears no more of it.
    void Unsubscribe(ListenerId id);
    /// Delivers a tap to every listener at once. A listener subscribed during the delivery hears
    /// the next tap, not this one. A tap whose position is not finite is dropped. A listener that
    /// throws is logged and the others still hear the tap.
    void Tap(const FingerTap& tap);

private:
    struct Entry {
        ListenerId id = 0;
        Listener listener;
        bool live = true;
    };
    void Compact();

    std::vector<Entry> entries_;
    ListenerId nextId_ = 1;
    int delivering_ = 0;
};

/// Installs the tap source into `scene` (or returns the one already there).
FingerTaps& InstallFingerTaps(Scene& scene);

} // namespace dino
