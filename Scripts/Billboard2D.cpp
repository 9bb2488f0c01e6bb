#include "Scripts/Billboard2D.h"

#include "platform/SceneObject.h"

namespace dino {

void Billboard2D::Describe(ComponentTypeBuilder<Billboard2D>& type) {
    // The camera is found at set-up, not named in scene data.
    type.Name("Billboard2D");
}

void Billboard2D::OnSetUp() {
    mainCamera = Camera::Main(scene());
}

// Forward points from the camera through the object, so an element read along its forward axis
// faces the camera. An object at the camera's own position has no such direction and keeps the
// rotation it had.
void Billboard2D::OnFrame() {
    const Camera* camera = mainCamera.Resolve(scene());
    if (camera == nullptr) {
        return;
    }
    const Vector3 away = transform().position() - camera->transform().position();
    if (away.LengthSquared() <= 1e-12f) {
        return;
    }
    transform().SetRotation(Quaternion::LookRotation(away, Vector3::Up()));
}

} // namespace dino
