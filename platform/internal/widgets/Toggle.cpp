/*
 * Keeps an on/off state and announces its changes. Flip obeys interactable and activation before
 * going through SetIsOn, which code may call regardless of either.
 */
#include "platform/Widgets.h"

namespace dino {

void Toggle::Describe(ComponentTypeBuilder<Toggle>& type) {
    type.Name("Toggle")
        .Field("isOn", &Toggle::isOn_)
        .Field("interactable", &Toggle::interactable_)
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Field("onColour", &Toggle::onColour)
        .Range(0.0, 1.0)
        .Field("offColour", &Toggle::offColour)
        .Range(0.0, 1.0)
        .Field("knobColour", &Toggle::knobColour)
        .Range(0.0, 1.0);
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) {
        return;
    }
    // Stored before firing, so a listener sees the new state and setting the same value again from
    // inside it ends at the test above.
    isOn_ = on;
    onValueChanged.Fire(on);
}

void Toggle::Flip() {
    if (!interactable_ || !isActiveAndEnabled()) {
        return;
    }
    SetIsOn(!isOn_);
}

} // namespace dino
