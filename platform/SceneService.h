#pragma once
// A per-scene platform service (collision, navigation, animation, audio ...) that the frame loop
// calls at its fixed moments. Services are installed into a scene by their own library, so the
// core knows none of them. Frame-thread only.

namespace dino {

class Scene;
class SceneObject;

class SceneService {
public:
    virtual ~SceneService() = default;

    /// Once per physics step, after every behaviour's physics-step handler.
    virtual void PhysicsStep(Scene& /*scene*/) {}
    /// Once per frame, after the per-frame handlers, routines and delayed calls.
    virtual void NavigationStep(Scene& /*scene*/, float /*deltaTime*/) {}
    /// Once per frame, after the after-frame handlers.
    virtual void AnimationStep(Scene& /*scene*/, float /*deltaTime*/) {}
    /// A scene load removed the old scene's objects and is about to create the new ones.
    virtual void SceneSwitching(Scene& /*scene*/) {}
};

} // namespace dino
