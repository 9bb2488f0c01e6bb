#pragma once
// Turns an object about its own up axis, after an optional random delay so that objects placed
// together do not turn in step. The delay is drawn from a stream of the component's own, so
// spinning pickups leave the game's random sequence as it is.

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Random.h"

namespace dino {

class Spin : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Spin>& type);

    float rotationSpeed = 10.0f; // degrees per second
    bool randomDelayedStart = true;
    float timeBeforeStart = 0.0f; // seconds left before turning starts

protected:
    void OnSetUp() override;
    void OnFrame() override;

private:
    Random delay_;
};

} // namespace dino
