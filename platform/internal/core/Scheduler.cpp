/*
 * Keeps delayed work in a heap ordered by due time and then by scheduling sequence. The Add
 * methods build an entry and hand it to Push; RunDue pops entries and calls, resumes or removes
 * according to their kind. A waiting routine is held by its queue entry, and each wait queues it
 * again through AddRoutine. Cancelling only marks entries dead, and the per-owner count of live
 * entries has to follow every push, pop and cancellation.
 */
#include "platform/internal/core/Scheduler.h"

#include <algorithm>

#include "platform/Behaviour.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace dino {

Scheduler::~Scheduler() {
    // Cancelled entries had their routine handle cleared, so no coroutine frame is destroyed twice
    // here.
    for (Entry& entry : heap_) {
        if (entry.kind == Kind::Routine && entry.routine) {
            entry.routine.destroy();
        }
    }
}

void Scheduler::Push(Entry entry) {
    entry.sequence = nextSequence_++;
    if (entry.owner != nullptr) {
        ++PendingOf(*entry.owner);
    }
    heap_.push_back(std::move(entry));
    std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void Scheduler::AddCall(Behaviour& owner, const OperationKey& key, std::function<void(Behaviour&)> call, double due) {
    Entry entry;
    entry.due = due;
    entry.kind = Kind::Call;
    entry.owner = &owner;
    entry.key = key;
    entry.call = std::move(call);
    Push(std::move(entry));
}

void Scheduler::AddRoutine(Behaviour& owner, Routine::Handle routine, double due) {
    Entry entry;
    entry.due = due;
    entry.kind = Kind::Routine;
    entry.owner = &owner;
    entry.routine = routine;
    Push(std::move(entry));
}

void Scheduler::AddRemoval(ObjectHandle object, double due) {
    Entry entry;
    entry.due = due;
    entry.kind = Kind::Removal;
    entry.object = object;
    Push(std::move(entry));
}

template <class F>
void Scheduler::MarkDead(Behaviour& owner, F&& matches) {
    int& pending = PendingOf(owner);
    if (pending == 0) {
        return;
    }
    // Dead entries stay where they are, since taking them out of the middle would break the heap
    // order; RunDue drops them when they reach the front.
    for (Entry& entry : heap_) {
        if (!entry.dead && entry.owner == &owner && matches(entry)) {
            entry.dead = true;
            --pending;
            if (entry.kind == Kind::Routine && entry.routine) {
                entry.routine.destroy();
                entry.routine = {};
            }
        }
    }
}

void Scheduler::CancelCalls(Behaviour& owner, const OperationKey* key) {
    MarkDead(owner, [key](const Entry& e) { return e.kind == Kind::Call && (key == nullptr || e.key == *key); });
}

bool Scheduler::HasCall(const Behaviour& owner, const OperationKey& key) const {
    // RunDue pops a call before running it, so a call that asks about its own key from inside does
    // not find itself.
    return std::any_of(heap_.begin(), heap_.end(), [&](const Entry& e) {
        return !e.dead && e.kind == Kind::Call && e.owner == &owner && e.key == key;
    });
}

void Scheduler::KillRoutines(Behaviour& owner) {
    // The running routine has no queue entry to mark and cannot be destroyed while it executes, so
    // Resume is told to end it once control returns.
    if (running_ && running_.promise().owner == &owner) {
        runningKilled_ = true;
    }
    MarkDead(owner, [](const Entry& e) { return e.kind == Kind::Routine; });
}

void Scheduler::KillAll(Behaviour& owner) {
    KillRoutines(owner);
    CancelCalls(owner, nullptr);
}

void Scheduler::Start(Behaviour& owner, Routine::Handle routine) {
    routine.promise().owner = &owner;
    Resume(routine);
}

void Scheduler::Resume(Routine::Handle routine) {
    // Routines can start routines; remember the outer one.
    const Routine::Handle outer = running_;
    const bool outerKilled = runningKilled_;
    running_ = routine;
    runningKilled_ = false;
    routine.promise().waiting = false;
    routine.resume();
    const bool killed = runningKilled_;
    running_ = outer;
    runningKilled_ = outerKilled;

    Routine::promise_type& promise = routine.promise();
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& error) {
            Log::Exception(promise.owner->object().name() + " (stepped routine)", error);
        } catch (...) {
            Log::Error(promise.owner->object().name() + ": stepped routine threw a non-standard exception");
        }
    }
    if (killed && promise.waiting) {
        // It scheduled its next step before it was killed: drop that entry with it.
        for (Entry& entry : heap_) {
            if (!entry.dead && entry.routine == routine) {
                entry.dead = true;
                // The handle is cleared so that only the destroy below frees the frame. The count
                // drops here because RunDue skips dead entries without counting them off.
                entry.routine = {};
                --PendingOf(*entry.owner);
            }
        }
    }
    // Destroying frees the promise as well, so the error has to be logged before this. A routine
    // that is merely waiting lives on for its queue entry.
    if (routine.done() || killed || promise.error) {
        routine.destroy();
    }
}

void Scheduler::RunDue(Scene& scene, double now) {
    // Entries pushed from here on get this sequence or a higher one and end the loop when they
    // reach the front. With a barrier of 8, a call due at 2.0 that adds another with no delay
    // gives it sequence 8, which stays queued for the next pass.
    const std::uint64_t barrier = nextSequence_;
    while (!heap_.empty() && heap_.front().due <= now && heap_.front().sequence < barrier) {
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        Entry entry = std::move(heap_.back());
        heap_.pop_back();
        if (entry.dead) {
            continue;
        }
        if (entry.owner != nullptr) {
            --PendingOf(*entry.owner);
        }
        switch (entry.kind) {
        case Kind::Call:
            try {
                entry.call(*entry.owner);
            } catch (const std::exception& error) {
                Log::Exception(entry.owner->object().name() + " (delayed call)", error);
            }
            break;
        case Kind::Routine:
            Resume(entry.routine);
            break;
        case Kind::Removal:
            if (SceneObject* object = scene.Resolve(entry.object)) {
                scene.Remove(*object);
            }
            break;
        }
    }
}

} // namespace dino

namespace dino {

void Routine::promise_type::Wait::await_suspend(std::coroutine_handle<>) noexcept {
    promise->waiting = true;
    Scene& scene = promise->owner->scene();
    // A zero, negative or NaN wait becomes due at the current time, never earlier.
    const double due = seconds > 0.0 ? scene.time().time() + seconds : scene.time().time();
    scene.scheduler_->AddRoutine(*promise->owner, std::coroutine_handle<promise_type>::from_promise(*promise), due);
}

} // namespace dino
