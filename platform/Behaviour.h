#pragma once
// A behaviour is a component with game logic: the frame loop calls its handlers at fixed moments
// (see Scene.h for the order), it can schedule delayed calls of its own operations and run
// stepped routines. Override only the handlers you need; the loop learns which ones a class
// leaves alone and stops calling them. Frame-thread only.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace dino {

class Collider;

class Behaviour : public Component {
public:
    ~Behaviour() override;

    /// Calls `operation` on this behaviour after `seconds` of game time. The call dies with the
    /// behaviour; it still happens while the behaviour is disabled.
    template <class T>
    void Invoke(void (T::*operation)(), float seconds);
    /// Cancels the pending delayed calls of `operation`.
    template <class T>
    void CancelInvoke(void (T::*operation)());
    /// Cancels every pending delayed call of this behaviour.
    void CancelAllInvokes();
    /// Whether a delayed call of `operation` is pending.
    template <class T>
    bool IsInvoking(void (T::*operation)()) const;

    /// Starts a stepped routine: it runs at once up to its first wait.
    void StartRoutine(Routine routine);
    /// Ends every running routine of this behaviour.
    void StopAllRoutines();

protected:
    Behaviour() = default;
    Behaviour(const Behaviour& other) : Component(other) {}

    /// Creation step: once, when the object is created active (or first activated).
    virtual void OnCreate() {}
    /// Set-up: once, before the first frame in which the behaviour is enabled and active.
    virtual void OnSetUp() {}
    /// Every frame.
    virtual void OnFrame() { hooks_ &= ~kFrameHook; }
    /// Every physics step, before the collision world steps.
    virtual void OnPhysicsStep() { hooks_ &= ~kPhysicsHook; }
    /// Every frame, after every per-frame handler and the navigation step.
    virtual void OnAfterFrame() { hooks_ &= ~kAfterFrameHook; }
    /// The behaviour became enabled and active.
    virtual void OnEnabled() {}
    /// The behaviour stopped being enabled and active (also just before removal).
    virtual void OnDisabled() {}
    /// The behaviour is being removed with its object.
    virtual void OnRemoved() {}
    /// A collider started overlapping a trigger on this object (or its body).
    virtual void OnTriggerEntered(Collider& /*other*/) { hooks_ &= ~kTriggerEnteredHook; }
    /// A collider still overlaps, once per physics step.
    virtual void OnTriggerStaying(Collider& /*other*/) { hooks_ &= ~kTriggerStayingHook; }
    /// A collider stopped overlapping.
    virtual void OnTriggerExited(Collider& /*other*/) { hooks_ &= ~kTriggerExitedHook; }

    /// Set-up order among classes: lower runs first; default 0.
    virtual int SetUpPriority() const { return 0; }

private:
    friend class Scene;
    friend class Scheduler;
    friend struct BehaviourAccess;

    static constexpr std::uint8_t kFrameHook = 1;
    static constexpr std::uint8_t kPhysicsHook = 2;
    static constexpr std::uint8_t kAfterFrameHook = 4;
    static constexpr std::uint8_t kTriggerEnteredHook = 8;
    static constexpr std::uint8_t kTriggerStayingHook = 16;
    static constexpr std::uint8_t kTriggerExitedHook = 32;

    using OperationKey = std::array<unsigned char, 16>;
    template <class T>
    static OperationKey KeyOf(void (T::*operation)());
    void ScheduleCall(const OperationKey& key, std::function<void(Behaviour&)> call, float seconds);
    void CancelCalls(const OperationKey* key);
    bool HasCall(const OperationKey& key) const;

    std::uint8_t hooks_ = 0xff;
    bool created_ = false;
    bool setUpDone_ = false;
    bool setUpQueued_ = false;
    bool removed_ = false;
    std::uint64_t creationOrder_ = 0;
    int pendingScheduled_ = 0;
};

template <class T>
Behaviour::OperationKey Behaviour::KeyOf(void (T::*operation)()) {
    static_assert(sizeof(operation) <= sizeof(OperationKey));
    OperationKey key{};
    std::memcpy(key.data(), &operation, sizeof(operation));
    return key;
}

template <class T>
void Behaviour::Invoke(void (T::*operation)(), float seconds) {
    ScheduleCall(
        KeyOf(operation), [operation](Behaviour& self) { (static_cast<T&>(self).*operation)(); }, seconds);
}

template <class T>
void Behaviour::CancelInvoke(void (T::*operation)()) {
    const OperationKey key = KeyOf(operation);
    CancelCalls(&key);
}

template <class T>
bool Behaviour::IsInvoking(void (T::*operation)()) const {
    return HasCall(KeyOf(operation));
}

/// Lets platform services call a behaviour's protected handlers (trigger events).
struct BehaviourAccess {
    static bool WantsTriggerEntered(const Behaviour& b) { return b.hooks_ & Behaviour::kTriggerEnteredHook; }
    static bool WantsTriggerStaying(const Behaviour& b) { return b.hooks_ & Behaviour::kTriggerStayingHook; }
    static bool WantsTriggerExited(const Behaviour& b) { return b.hooks_ & Behaviour::kTriggerExitedHook; }
    static void TriggerEntered(Behaviour& b, Collider& other);
    static void TriggerStaying(Behaviour& b, Collider& other);
    static void TriggerExited(Behaviour& b, Collider& other);
};

} // namespace dino
