/*
 * Describes the label's loadable fields, guards its colour against numbers that are not finite,
 * and reports the label to the widget registry. The two colour guards end differently: bad loaded
 * data yields an error message, while SetColour ignores a bad value and keeps the previous colour.
 */
#include "platform/Widgets.h"

#include "platform/internal/widgets/WidgetChecks.h"
#include "platform/internal/widgets/WidgetRegistry.h"

namespace dino {
namespace {

std::string CheckLoadedLabel(Component& component, const AssetContext&) {
    const auto& label = static_cast<const TextLabel&>(component);
    // The colour field is described without a range, so this is where infinities and NaN are
    // caught.
    return widgets::IsFinite(label.colour()) ? std::string() : "TextLabel: colour must hold finite numbers";
}

} // namespace

void TextLabel::Describe(ComponentTypeBuilder<TextLabel>& type) {
    type.Name("TextLabel")
        .Field("text", &TextLabel::text_)
        .Field("colour", &TextLabel::colour_)
        .Field("fontSize", &TextLabel::fontSize)
        .Range(1.0, 512.0)
        .Field("alignment", &TextLabel::alignment, TextAlignmentNames())
        .Field("verticalAlignment", &TextLabel::verticalAlignment, VerticalAlignmentNames())
        .Field("bold", &TextLabel::bold)
        .Field("wrap", &TextLabel::wrap)
        .Field("shadow", &TextLabel::shadow)
        .Field("pulseOnChange", &TextLabel::pulseOnChange)
        .Range(0.0, 2.0)
        .AfterLoad(&CheckLoadedLabel);
}

void TextLabel::SetColour(const Color& colour) {
    if (widgets::IsFinite(colour)) {
        colour_ = colour;
    }
}

void TextLabel::OnAttached() {
    WidgetRegistry::Entered(*this);
}

void TextLabel::OnDetached() {
    // Must mirror OnAttached, or the registry would keep a pointer to a label that has left the
    // scene.
    WidgetRegistry::Left(*this);
}

} // namespace dino
