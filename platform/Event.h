#pragma once
// Widget events (a click, a slider's value change, ...). An event has two kinds of listener:
// listeners wired in scene data, which call a declared handler on a component with a constant
// argument or the widget's own value and survive RemoveRuntimeListeners; and listeners added by
// code at run time. Frame-thread only.

#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/ComponentType.h"

namespace dino {

class EventBase {
public:
    /// A listener from scene data.
    struct Wired {
        Component* target = nullptr;
        const HandlerInfo* handler = nullptr;
        /// True: pass the widget's own value; false: pass `constant`.
        bool passWidgetValue = false;
        HandlerValue constant;
    };

    const std::vector<Wired>& wired() const { return wired_; }
    std::vector<Wired>& wired() { return wired_; }
    /// The widget value type this event carries (None for a click).
    virtual HandlerArgument valueKind() const = 0;

protected:
    EventBase() = default;
    EventBase(const EventBase& other) : wired_(other.wired_) {}
    EventBase& operator=(const EventBase& other) {
        wired_ = other.wired_;
        return *this;
    }
    ~EventBase() = default;
    void CallWired(const HandlerValue& widgetValue) const;

private:
    std::vector<Wired> wired_;
};

/// An event carrying no value (Args empty) or one value of the widget (int, float, bool, text).
template <class... Args>
class Event : public EventBase {
    static_assert(sizeof...(Args) <= 1, "widget events carry at most one value");

public:
    Event() = default;
    /// Copies the wired listeners only: run-time listeners belong to the original.
    Event(const Event& other) : EventBase(other) {}
    Event& operator=(const Event& other) {
        EventBase::operator=(other);
        return *this;
    }

    void AddListener(std::function<void(Args...)> listener) { runtime_.push_back(std::move(listener)); }
    /// Removes the listeners added by code; scene-data listeners stay.
    void RemoveRuntimeListeners() { runtime_.clear(); }
    int runtimeListenerCount() const { return static_cast<int>(runtime_.size()); }

    /// Calls the wired listeners in scene-data order, then the run-time ones in the order added.
    void Fire(Args... args) const {
        CallWired(ToValue(args...));
        // A listener may add listeners; walk a copy so the list is never changed while walked.
        const auto listeners = runtime_;
        for (const auto& listener : listeners) {
            listener(args...);
        }
    }

    HandlerArgument valueKind() const override {
        if constexpr (sizeof...(Args) == 0) {
            return HandlerArgument::None;
        } else {
            using A = std::decay_t<std::tuple_element_t<0, std::tuple<Args...>>>;
            if constexpr (std::is_same_v<A, bool>) {
                return HandlerArgument::Bool;
            } else if constexpr (std::is_integral_v<A>) {
                return HandlerArgument::Int;
            } else if constexpr (std::is_floating_point_v<A>) {
                return HandlerArgument::Float;
            } else {
                return HandlerArgument::String;
            }
        }
    }

private:
    static HandlerValue ToValue() { return {}; }
    template <class A>
    static HandlerValue ToValue(const A& value) {
        HandlerValue result;
        if constexpr (std::is_same_v<A, bool>) {
            result.boolValue = value;
        } else if constexpr (std::is_integral_v<A>) {
            result.intValue = static_cast<std::int32_t>(value);
        } else if constexpr (std::is_floating_point_v<A>) {
            result.floatValue = static_cast<float>(value);
        } else {
            result.stringValue = value;
        }
        return result;
    }

    std::vector<std::function<void(Args...)>> runtime_;
};

} // namespace dino
