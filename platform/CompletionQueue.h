#pragma once
// The one road from worker threads back to the frame thread: a worker posts a closure, the frame
// loop runs it at one fixed point of the frame (after the physics steps, before the per-frame
// handlers; see Scene.h). Nothing else may cross threads. Post may be called from any thread;
// Drain and Close only from the frame thread. Workers keep the queue through a shared pointer, so
// posting after its scene is gone is safe: the closure is dropped unrun.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace dino {

class CompletionQueue {
public:
    /// Any thread: queues `work` for the next drain. Dropped unrun once the queue is closed.
    void Post(std::function<void()> work);
    /// Closures waiting for the next drain.
    std::size_t pending() const;
    /// Frame thread: runs every closure posted before this call, oldest first; ones they post run
    /// at the next drain. A closure that throws is logged and the rest still run. Returns how many
    /// ran.
    std::size_t Drain();
    /// Frame thread: drops what is queued and every later post (the scene is ending).
    void Close();

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queued_;
    bool closed_ = false;
};

} // namespace dino
