#pragma once
// The model rig on the root of every dinosaur template: one growth factor (0 youngest, 1 adult)
// sets the dinosaur's size, the body's young-shape blend and the pose of both eyes; the eyes blend
// between expression shapes every physics step; debug keys cycle states, ages and eye shapes.

#include <cstdint>
#include <vector>

#include "platform/Animator.h"
#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"

namespace dino {

/// The parameters every dinosaur's animator has, shared by the rig, the player and the enemies.
namespace AnimatorParameters {
/// The animation state: 0 idle, 1 attack, 2 and 7 hurt, 6 death, 12 walk, 15 run, 98 and 99 special.
inline const AnimatorParameterId State = Animator::ParameterId("State");
/// Fired before every change of State.
inline const AnimatorParameterId Reset = Animator::ParameterId("Reset");
/// Playback speed of the walk and run states.
inline const AnimatorParameterId animSpeed = Animator::ParameterId("animSpeed");
} // namespace AnimatorParameters

class SkinnedMeshRenderer;
class Transform;

class DinoControll : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<DinoControll>& type);

    Animator* anim = nullptr;
    float DinoAge = 10.0f; // "Age (0..10)"
    float BabyScale = 0.5f;
    SkinnedMeshRenderer* dinoRenderer = nullptr;
    SkinnedMeshRenderer* eyeLeft = nullptr;
    SkinnedMeshRenderer* eyeRight = nullptr;
    float eyeShapeChangingSpeed = 10.0f;
    Transform* dinoTransform = nullptr;
    Transform* youngDinoLeftEye = nullptr;
    Transform* youngDinoRightEye = nullptr;
    Transform* oldDinoLeftEye = nullptr;
    Transform* oldDinoRightEye = nullptr;
    Vector2 dinoMinMaxScale;
    std::int32_t dinoState = 0;
    std::int32_t _blendShapesCount = 0;
    std::vector<float> _eyeBlendShapesTargets;
    std::int32_t eyeShape = 0;

    /// Growth from a level or age: min(max(age, 0), 10) × 0.1.
    void SetAge(std::int32_t age);

protected:
    void OnCreate() override;
    void OnSetUp() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    // The player controller's set-up uses the scale bounds recorded in ours, so ours runs first.
    int SetUpPriority() const override { return -100; }

private:
    void SetGrowth(float t);
    void SwitchAnimation(std::int32_t targetState);
    void SwitchEyeShape(std::int32_t targetShape);
    void WrapDebugState();
    /// One debug step up (+1) or down (-1) through the states, skipping 13.
    void StepDebugState(std::int32_t direction);
    void SelectEyeShape(std::int32_t shape);
};

} // namespace dino
