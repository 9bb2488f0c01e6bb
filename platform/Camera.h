#pragma once
// The camera component: the lens a view of the scene is drawn with. The view is taken from the
// camera's object: it looks along the object's forward axis (+z) with its up axis up. A scene may
// hold several cameras; the main one is what the render world draws. Frame-thread only.

#include <cstdint>

#include "platform/Component.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"

namespace dino {

class RenderWorld;
class Scene;

class Camera : public Component {
public:
    static void Describe(ComponentTypeBuilder<Camera>& type);

    /// The first active and enabled camera marked main, in the order cameras entered the scene;
    /// null when there is none. With a render world installed this reads its camera list;
    /// without one (headless) it walks the scene, so per-frame callers should have a renderer.
    static Camera* Main(const Scene& scene);

    Camera() = default;
    /// Copies the settings; the copy is registered with nothing.
    Camera(const Camera& other);
    ~Camera() override;

    // Scene data. Loading refuses non-finite numbers, a field of view outside 1..179 degrees and
    // clip planes that are not 0 < near < far.
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color clearColor{0.55f, 0.75f, 0.95f, 1.0f};
    bool isMainCamera = true;

protected:
    void OnAttached() override;
    void OnDetached() override;

private:
    friend class RenderWorld;
    RenderWorld* world_ = nullptr;
};

/// Adds "Camera", "DirectionalLight" and "Environment" to the registry.
void RegisterRenderComponents(ComponentRegistry& registry);

} // namespace dino
