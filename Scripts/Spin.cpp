#include "Scripts/Spin.h"

#include "platform/Scene.h"

namespace dino {

void Spin::Describe(ComponentTypeBuilder<Spin>& type) {
    type.Name("Spin")
        .Field("rotationSpeed", &Spin::rotationSpeed)
        .Field("randomDelayedStart", &Spin::randomDelayedStart);
}

// Seeded by the component's serial: every spinning object draws its own delay, the same one on
// every run of the same scene.
void Spin::OnSetUp() {
    if (randomDelayedStart) {
        delay_.Seed(serial());
        timeBeforeStart = delay_.Range(0.0f, 1.0f);
    }
}

void Spin::OnFrame() {
    const float dt = scene().time().deltaTime();
    if (timeBeforeStart > 0.0f) {
        timeBeforeStart -= dt;
        return;
    }
    transform().Rotate(Vector3::Up(), rotationSpeed * dt);
}

} // namespace dino
