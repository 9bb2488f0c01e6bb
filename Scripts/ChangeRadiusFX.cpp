/*
 * Passes one radius on to the listed particle systems in turn; an empty list changes nothing, and
 * the entries must not be null.
 */
#include "Scripts/ChangeRadiusFX.h"

#include "platform/Particles.h"

namespace dino {

void ChangeRadiusFX::Describe(ComponentTypeBuilder<ChangeRadiusFX>& type) {
    type.Name("ChangeRadiusFX")
        .Field("fxs", &ChangeRadiusFX::fxs)
        .Handler("ChangeRadius", &ChangeRadiusFX::ChangeRadius);
}

void ChangeRadiusFX::ChangeRadius(float target) {
    for (ParticleSystem* fx : fxs) {
        fx->SetShapeRadius(target);
    }
}

} // namespace dino
