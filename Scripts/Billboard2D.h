#pragma once
// Keeps a flat element (a health bar, a level label) turned toward the scene's main camera.

#include "platform/Behaviour.h"
#include "platform/Camera.h"
#include "platform/ComponentType.h"
#include "platform/Scene.h"

namespace dino {

class Billboard2D : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Billboard2D>& type);

    /// The camera to face: the scene's main camera, taken at set-up (null when there is none).
    Handle<Camera> mainCamera;

protected:
    void OnSetUp() override;
    void OnFrame() override;
};

} // namespace dino
