#pragma once
// A behaviour whose handlers note every call, and the wiring of an event to one of them the way
// the scene-data loader does it, so widget tests can check both kinds of listener.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Event.h"
#include "platform/Scene.h"

namespace dino::test {

using Calls = std::vector<std::string>;

class HandlerProbe : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<HandlerProbe>& type) {
        type.Name("HandlerProbe")
            .Handler("Poke", &HandlerProbe::Poke)
            .Handler("TakeFloat", &HandlerProbe::TakeFloat)
            .Handler("TakeInt", &HandlerProbe::TakeInt)
            .Handler("TakeBool", &HandlerProbe::TakeBool)
            .Handler("TakeText", &HandlerProbe::TakeText);
    }

    void Poke() { Note("Poke"); }
    void TakeFloat(float value) { Note(fmt::format("TakeFloat {}", value)); }
    void TakeInt(std::int32_t value) { Note(fmt::format("TakeInt {}", value)); }
    void TakeBool(bool value) { Note(fmt::format("TakeBool {}", value)); }
    void TakeText(const std::string& value) { Note("TakeText " + value); }

    /// Where the calls go; several probes may share one list to show the order between them.
    Calls* calls = nullptr;

private:
    void Note(std::string call) {
        if (calls != nullptr) {
            calls->push_back(std::move(call));
        }
    }
};

/// Adds a scene-data listener: `handler` of `target`, given the widget's value or `constant`.
inline void Wire(EventBase& event, HandlerProbe& target, std::string_view handler, bool passWidgetValue,
                 HandlerValue constant = {}) {
    const HandlerInfo* info = TypeOf<HandlerProbe>().FindHandler(handler);
    ASSERT_NE(info, nullptr) << handler;
    event.wired().push_back(EventBase::Wired{&target, info, passWidgetValue, std::move(constant)});
}

inline HandlerValue FloatConstant(float value) {
    HandlerValue constant;
    constant.floatValue = value;
    return constant;
}

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// A scene with one widget object and one probe object.
class WidgetScene : public ::testing::Test {
protected:
    WidgetScene()
        : widgetObject(scene.CreateObject("widget")), probe(scene.CreateObject("probe").AddComponent<HandlerProbe>()) {
        probe.calls = &calls;
    }

    Scene scene;
    SceneObject& widgetObject;
    HandlerProbe& probe;
    Calls calls;
};

} // namespace dino::test
