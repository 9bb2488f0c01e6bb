/*
 * Gathers closures posted under a mutex and runs them in posting order on whichever thread calls
 * Drain. After Close, whatever was queued is dropped and later posts are ignored.
 */
#include "platform/CompletionQueue.h"

#include <exception>

#include "platform/Log.h"

namespace dino {

void CompletionQueue::Post(std::function<void()> work) {
    if (!work) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (!closed_) {
        queued_.push_back(std::move(work));
    }
}

std::size_t CompletionQueue::pending() const {
    std::lock_guard lock(mutex_);
    return queued_.size();
}

std::size_t CompletionQueue::Drain() {
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole batch lets the work run without the lock, so a closure may call Post
        // without deadlock; what it posts waits for the next Drain.
        due.swap(queued_);
    }
    for (std::function<void()>& work : due) {
        try {
            work();
        } catch (const std::exception& error) {
            Log::Exception("completion", error);
        } catch (...) {
            Log::Error("completion: unknown exception");
        }
    }
    return due.size();
}

void CompletionQueue::Close() {
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(queued_);
    }
    // Destroyed outside the lock: a closure's captures may post again as they go.
}

} // namespace dino
