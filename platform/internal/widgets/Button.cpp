#include "platform/Widgets.h"

namespace dino {

void Button::Describe(ComponentTypeBuilder<Button>& type) {
    type.Name("Button").Field("interactable", &Button::interactable_).Field("onClick", &Button::onClick);
}

void Button::Click() {
    if (!interactable_ || !isActiveAndEnabled()) {
        return;
    }
    onClick.Fire();
}

} // namespace dino
