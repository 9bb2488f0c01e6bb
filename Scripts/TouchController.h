#pragma once
// Writes a debug line for every screen tap that does not land on the interface.

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/touch/FingerTaps.h"

namespace dino {

class TouchController : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<TouchController>& type);

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void TapHandler(const FingerTap& tap);

    FingerTaps::ListenerId subscription_ = 0;
};

} // namespace dino
