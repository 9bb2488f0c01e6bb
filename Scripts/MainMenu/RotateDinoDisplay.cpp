/*
 * Turns its object every frame, scaled by frame time: a 0.05 second frame adds 1 degree.
 */
#include "Scripts/MainMenu/RotateDinoDisplay.h"

#include "platform/Scene.h"

namespace dino {

void RotateDinoDisplay::Describe(ComponentTypeBuilder<RotateDinoDisplay>& type) {
    type.Name("RotateDinoDisplay");
}

void RotateDinoDisplay::OnFrame() {
    transform().Rotate(Vector3::Up(), kDegreesPerSecond * scene().time().deltaTime());
}

} // namespace dino
