/*
 * Describes a panel's look and ties its visibility to the scene object that carries it. Show and
 * Hide are also registered as handlers under those names.
 */
#include "platform/Widgets.h"

#include "platform/SceneObject.h"
#include "platform/internal/widgets/WidgetChecks.h"

namespace dino {
namespace {

std::string CheckLoadedPanel(Component& component, const AssetContext&) {
    const auto& panel = static_cast<const Panel&>(component);
    // The colour field has no range, so only finiteness is required and channels above 1 are
    // accepted.
    return widgets::IsFinite(panel.colour()) ? std::string() : "Panel: colour must hold finite numbers";
}

} // namespace

void Panel::Describe(ComponentTypeBuilder<Panel>& type) {
    type.Name("Panel")
        .Field("colour", &Panel::colour_)
        .Field("cornerRadius", &Panel::cornerRadius)
        .Range(0.0, 10000.0)
        .Field("shadow", &Panel::shadow)
        .Range(0.0, 1000.0)
        .Field("shadowColour", &Panel::shadowColour)
        .Range(0.0, 1.0)
        .Field("borderWidth", &Panel::borderWidth)
        .Range(0.0, 1000.0)
        .Field("borderColour", &Panel::borderColour)
        .Range(0.0, 1.0)
        .Field("gradient", &Panel::gradient)
        .Range(0.0, 1.0)
        .Field("blocksInput", &Panel::blocksInput)
        .Handler("Show", &Panel::Show)
        .Handler("Hide", &Panel::Hide)
        .AfterLoad(&CheckLoadedPanel);
}

bool Panel::isShown() const {
    return object().activeSelf();
}

// Switches the whole object and not just this component, so other components on it are affected
// too.
void Panel::Show() {
    object().SetActive(true);
}

void Panel::Hide() {
    object().SetActive(false);
}

// A colour that is not finite is ignored and the previous one stays.
void Panel::SetColour(const Color& colour) {
    if (widgets::IsFinite(colour)) {
        colour_ = colour;
    }
}

} // namespace dino
