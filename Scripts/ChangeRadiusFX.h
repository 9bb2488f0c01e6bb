#pragma once
// Sets the emission radius of a group of particle systems together (bound to widgets in scene data).

#include <vector>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"

namespace dino {

class ParticleSystem;

class ChangeRadiusFX : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<ChangeRadiusFX>& type);

    std::vector<ParticleSystem*> fxs;

    /// Sets the emission shape radius of every system in `fxs`, metres, in list order.
    void ChangeRadius(float target);
};

} // namespace dino
