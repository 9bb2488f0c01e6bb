/*
 * Checks what widget registration gives the rest of the platform: a description per component type
 * that can create, clone and look up fields by name. The first test goes through a registry it
 * fills itself, the others through TypeOf and a component's own type(). Between them they cover
 * reaching an event through a field's address and copying a component together with its listeners.
 */
#include "platform/Widgets.h"

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace dino::test {
namespace {

TEST(RegisterWidgetComponents, MakesEveryWidgetLoadableAndCopyable) {
    ComponentRegistry registry;
    RegisterWidgetComponents(registry);
    for (const char* name : {"TextLabel", "Slider", "Button", "Toggle", "FillImage", "Dropdown", "TextInputField",
                             "Panel", "RectPlacement", "Canvas"}) {
        const ComponentType* type = registry.Find(name);
        // A missing name ends the test here, since the checks below dereference the pointer.
        ASSERT_NE(type, nullptr) << name;
        EXPECT_NE(type->create, nullptr) << name;
        EXPECT_NE(type->clone, nullptr) << name;
        EXPECT_FALSE(type->isBehaviour) << name;
    }
}

TEST(RegisterWidgetComponents, EventsAreSceneDataFieldsOfTheEventKind) {
    struct Case {
        const ComponentType& type;
        const char* field;
        HandlerArgument carries;
    };
    const Case cases[] = {
        {TypeOf<Slider>(), "onValueChanged", HandlerArgument::Float},
        {TypeOf<Button>(), "onClick", HandlerArgument::None},
        {TypeOf<Dropdown>(), "onValueChanged", HandlerArgument::Int},
        {TypeOf<TextInputField>(), "onSelect", HandlerArgument::String},
        {TypeOf<TextInputField>(), "onEndEdit", HandlerArgument::String},
    };
    for (const Case& c : cases) {
        const FieldInfo* field = c.type.FindField(c.field);
        ASSERT_NE(field, nullptr) << c.type.name << "." << c.field;
        EXPECT_EQ(field->kind, FieldKind::Event) << c.type.name << "." << c.field;
        auto component = c.type.create();
        // The loader reaches the event through the field's address; it must be the event itself.
        const auto* event = static_cast<const EventBase*>(field->Address(*component));
        EXPECT_EQ(event->valueKind(), c.carries) << c.type.name << "." << c.field;
    }
}

TEST(RegisterWidgetComponents, ACopiedSliderKeepsItsStateAndWiredListenersOnly) {
    Scene scene;
    HandlerProbe& probe = scene.CreateObject("probe").AddComponent<HandlerProbe>();
    Slider& slider = scene.CreateObject("slider").AddComponent<Slider>();
    // The range comes first: a new slider spans 0 to 1, so setting 4 before widening it would
    // store 1.
    slider.SetRange(0.0f, 10.0f);
    slider.SetWholeNumbers(true);
    slider.SetValue(4.0f);
    Wire(slider.onValueChanged, probe, "TakeFloat", true);
    // With one listener of each kind on the original, the counts 1 and 0 on the copy tell which
    // kind was carried over.
    slider.onValueChanged.AddListener([](float) {});

    const auto copy = slider.type().clone(slider);
    // clone hands back the base type; the cast holds because the description came from a Slider.
    const auto& copied = static_cast<const Slider&>(*copy);

    EXPECT_EQ(copied.value(), 4.0f);
    EXPECT_EQ(copied.maxValue(), 10.0f);
    EXPECT_TRUE(copied.wholeNumbers());
    EXPECT_EQ(copied.onValueChanged.wired().size(), 1u);
    EXPECT_EQ(copied.onValueChanged.runtimeListenerCount(), 0);
}

} // namespace
} // namespace dino::test
