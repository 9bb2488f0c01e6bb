/*
 * Adds the widget component types and Canvas to the given registry; a new widget type needs its
 * own line here.
 */
#include "platform/Widgets.h"

#include "platform/Canvas.h"

namespace dino {

void RegisterWidgetComponents(ComponentRegistry& registry) {
    registry.Add<TextLabel>();
    registry.Add<Slider>();
    registry.Add<Button>();
    registry.Add<Toggle>();
    registry.Add<FillImage>();
    registry.Add<Dropdown>();
    registry.Add<TextInputField>();
    registry.Add<Panel>();
    registry.Add<RectPlacement>();
    registry.Add<Canvas>();
}

} // namespace dino
