/*
 * Gives a behaviour its delayed calls and routines by handing them to the scheduler of the scene
 * its object is in, and delivers trigger events to its handlers. Outside a scene, scheduling and
 * cancelling do nothing and HasCall answers false. The scheduler reaches a counter kept in the
 * behaviour through PendingOf, and HasCall tests that counter first to skip a search when it is
 * zero.
 */
#include "platform/Behaviour.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/internal/core/Scheduler.h"

namespace dino {

Behaviour::~Behaviour() = default;

int& Scheduler::PendingOf(Behaviour& owner) {
    return owner.pendingScheduled_;
}

void Behaviour::ScheduleCall(const OperationKey& key, std::function<void(Behaviour&)> call, float seconds) {
    if (object().scene() == nullptr || removed_) {
        return;
    }
    Scene& s = scene();
    // The due time is absolute scene time. A zero or negative delay counts as 0, so a call asked
    // for at time 12 with -3 seconds is due at 12.
    s.scheduler_->AddCall(*this, key, std::move(call), s.time().time() + (seconds > 0.0f ? seconds : 0.0f));
}

void Behaviour::CancelCalls(const OperationKey* key) {
    if (object().scene() != nullptr) {
        scene().scheduler_->CancelCalls(*this, key);
    }
}

void Behaviour::CancelAllInvokes() {
    CancelCalls(nullptr);
}

bool Behaviour::HasCall(const OperationKey& key) const {
    return object().scene() != nullptr && pendingScheduled_ > 0 && scene().scheduler_->HasCall(*this, key);
}

void Behaviour::StartRoutine(Routine routine) {
    // Release passes the handle's ownership to this function, so each path from here must destroy
    // it or give it to the scheduler.
    Routine::Handle handle = routine.Release();
    if (!handle) {
        return;
    }
    // A routine needs a live, active behaviour to belong to; otherwise it never starts.
    if (object().scene() == nullptr || removed_ || !object().activeInHierarchy()) {
        handle.destroy();
        return;
    }
    scene().scheduler_->Start(*this, handle);
}

void Behaviour::StopAllRoutines() {
    if (object().scene() != nullptr) {
        scene().scheduler_->KillRoutines(*this);
    }
}

namespace {

// Trigger handlers run inside the collision step; a stray exception must not end the step.
template <class F>
void GuardedTrigger(Behaviour& b, const char* handler, F&& call) {
    try {
        call();
    } catch (const std::exception& error) {
        Log::Exception(b.object().name() + " (" + handler + ")", error);
    }
}

} // namespace

void BehaviourAccess::TriggerEntered(Behaviour& b, Collider& other) {
    GuardedTrigger(b, "trigger entered", [&] { b.OnTriggerEntered(other); });
}
void BehaviourAccess::TriggerStaying(Behaviour& b, Collider& other) {
    GuardedTrigger(b, "trigger staying", [&] { b.OnTriggerStaying(other); });
}
void BehaviourAccess::TriggerExited(Behaviour& b, Collider& other) {
    GuardedTrigger(b, "trigger exited", [&] { b.OnTriggerExited(other); });
}

} // namespace dino
