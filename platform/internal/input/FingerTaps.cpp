/*
 * Delivers finger taps to subscribed listeners in the order they subscribed. Unsubscribing marks
 * an entry as no longer live, and Compact erases such entries only when no delivery is under way,
 * so the indices Tap walks by stay valid even if listeners unsubscribe or send further taps.
 */
#include "platform/touch/FingerTaps.h"

#include <cmath>
#include <exception>

#include "platform/Log.h"
#include "platform/Scene.h"

namespace dino {

FingerTaps* FingerTaps::Of(const Scene& scene) {
    return scene.GetService<FingerTaps>();
}

int FingerTaps::listenerCount() const {
    int count = 0;
    for (const Entry& entry : entries_) {
        count += entry.live ? 1 : 0;
    }
    return count;
}

FingerTaps::ListenerId FingerTaps::Subscribe(Listener listener) {
    const ListenerId id = nextId_++;
    entries_.push_back(Entry{id, std::move(listener), true});
    return id;
}

void FingerTaps::Unsubscribe(ListenerId id) {
    for (Entry& entry : entries_) {
        if (entry.id == id) {
            entry.live = false;
        }
    }
    // During a delivery the erasing is left to the outermost Tap.
    if (delivering_ == 0) {
        Compact();
    }
}

void FingerTaps::Tap(const FingerTap& tap) {
    if (!std::isfinite(tap.screenPosition.x) || !std::isfinite(tap.screenPosition.y)) {
        return;
    }
    ++delivering_;
    // Only those subscribed before the tap hear it; entries added meanwhile sit past `count`.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!entries_[i].live) {
            continue;
        }
        // Call a copy: a listener that subscribes others may move the entries.
        const Listener listener = entries_[i].listener;
        try {
            listener(tap);
        } catch (const std::exception& error) {
            // One failing listener is logged and the rest still hear the tap.
            Log::Exception("finger tap listener", error);
        }
    }
    // Taps can nest, so only the last one to finish may erase entries.
    if (--delivering_ == 0) {
        Compact();
    }
}

void FingerTaps::Compact() {
    std::erase_if(entries_, [](const Entry& entry) { return !entry.live; });
}

FingerTaps& InstallFingerTaps(Scene& scene) {
    // Installing twice returns the same service, which keeps its listeners.
    if (FingerTaps* existing = FingerTaps::Of(scene)) {
        return *existing;
    }
    return scene.AddService(std::make_unique<FingerTaps>());
}

} // namespace dino
