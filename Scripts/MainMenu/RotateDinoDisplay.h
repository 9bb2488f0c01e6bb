#pragma once
// Turns the dinosaur shown in the menu about its own up axis, 20 degrees per second of game time.

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"

namespace dino {

class RotateDinoDisplay : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<RotateDinoDisplay>& type);

protected:
    void OnFrame() override;

private:
    static constexpr float kDegreesPerSecond = 20.0f;
};

} // namespace dino
