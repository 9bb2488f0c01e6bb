/*
 * Holds the fill amount and colour of an image and keeps both finite, with the amount in 0..1,
 * through its setters and a check after loading.
 */
#include "platform/Widgets.h"

#include <cmath>

#include "platform/internal/widgets/WidgetChecks.h"

namespace dino {
namespace {

std::string CheckLoadedFillImage(Component& component, const AssetContext&) {
    auto& image = static_cast<FillImage&>(component);
    // Tested before the setter is called, because SetFillAmount ignores a non-finite number and
    // would leave it in place unreported.
    if (!std::isfinite(image.fillAmount()) || !widgets::IsFinite(image.colour())) {
        return "FillImage: fillAmount and colour must hold finite numbers";
    }
    image.SetFillAmount(image.fillAmount());
    return {};
}

} // namespace

void FillImage::Describe(ComponentTypeBuilder<FillImage>& type) {
    type.Name("FillImage")
        .Field("fillAmount", &FillImage::fillAmount_)
        .Field("colour", &FillImage::colour_)
        .Field("fillMethod", &FillImage::fillMethod, FillMethodNames())
        .Field("clockwise", &FillImage::clockwise)
        .Field("shape", &FillImage::shape, ImageShapeNames())
        .Field("cornerRadius", &FillImage::cornerRadius)
        .Range(0.0, 10000.0)
        .Field("icon", &FillImage::icon, WidgetIconNames())
        .AfterLoad(&CheckLoadedFillImage);
}

// Finite amounts are clamped, so 1.3 becomes 1; NaN and infinity leave the previous amount.
void FillImage::SetFillAmount(float amount) {
    if (std::isfinite(amount)) {
        fillAmount_ = Clamp01(amount);
    }
}

void FillImage::SetColour(const Color& colour) {
    if (widgets::IsFinite(colour)) {
        colour_ = colour;
    }
}

} // namespace dino
