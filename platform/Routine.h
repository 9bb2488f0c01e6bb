#pragma once
// Stepped routines: C++20 coroutines that wait in game time between steps.
//
//   Routine Flash() {
//       SetColour(red);
//       co_await WaitSeconds{0.1f};
//       SetColour(original);
//   }
//   ...
//   StartRoutine(Flash());
//
// A routine runs at once up to its first wait, then continues in the frame loop's routine pass
// once its wait is over. It dies with its behaviour (removal, or the object being deactivated).
// Game time stands still while the time scale is 0, so do waiting routines.

#include <coroutine>
#include <exception>
#include <utility>

namespace dino {

class Behaviour;

/// Waits this many seconds of game time (0 or less: until the next frame).
struct WaitSeconds {
    float seconds = 0.0f;
};

/// Waits until the next frame's routine pass.
struct WaitNextFrame {};

class Routine {
public:
    struct promise_type {
        double wakeTime = 0.0;
        bool waiting = false;
        Behaviour* owner = nullptr;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct Wait {
            promise_type* promise;
            double seconds;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) noexcept;
            void await_resume() const noexcept {}
        };
        Wait await_transform(WaitSeconds wait) { return {this, wait.seconds}; }
        Wait await_transform(WaitNextFrame) { return {this, 0.0}; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    /// Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    void Reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

} // namespace dino
