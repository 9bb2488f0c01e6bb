/*
 * Registers the button's fields and turns a click into the onClick event.
 */
#include "platform/Widgets.h"

namespace dino {

void Button::Describe(ComponentTypeBuilder<Button>& type) {
    type.Name("Button")
        .Field("interactable", &Button::interactable_)
        .Field("onClick", &Button::onClick)
        .Field("normalColour", &Button::normalColour)
        .Range(0.0, 1.0)
        .Field("hoverColour", &Button::hoverColour)
        .Range(0.0, 1.0)
        .Field("pressedColour", &Button::pressedColour)
        .Range(0.0, 1.0)
        .Field("disabledColour", &Button::disabledColour)
        .Range(0.0, 1.0)
        .Field("pressedScale", &Button::pressedScale)
        .Range(0.5, 1.5);
}

// Clicks on a button that is not interactable, or not active and enabled, are dropped silently, so
// callers need not test first.
void Button::Click() {
    if (!interactable_ || !isActiveAndEnabled()) {
        return;
    }
    onClick.Fire();
}

} // namespace dino
