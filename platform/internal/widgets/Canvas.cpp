#include "platform/Canvas.h"

#include "platform/internal/widgets/WidgetRegistry.h"

namespace dino {

void Canvas::Describe(ComponentTypeBuilder<Canvas>& type) {
    // A reference side under a pixel would divide the screen by nothing when the canvas scales.
    type.Name("Canvas")
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Range(1.0, 100000.0)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Range(0.0, 1.0)
        .Field("sortOrder", &Canvas::sortOrder);
}

void Canvas::OnAttached() {
    WidgetRegistry::Entered(*this);
}

void Canvas::OnDetached() {
    WidgetRegistry::Left(*this);
}

} // namespace dino
