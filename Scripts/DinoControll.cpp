/*
 * Drives the dinosaur's look along three paths. Growth is applied at once by SetGrowth, an
 * animation state goes straight to the animator, and choosing an eye shape only sets targets,
 * which the physics step then eases the weights toward. Set-up has to run before any growth,
 * because it records the scale bounds that SetGrowth interpolates between. The frame method
 * handles nothing but debug keys; other components enter through SetAge.
 */
#include "Scripts/DinoControll.h"

#include <algorithm>
#include <string>

#include "platform/Animator.h"
#include "platform/Keyboard.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/Transform.h"

namespace dino {

namespace {

// The debug keys step through the states 0 to 17 and leave 13 out.
constexpr std::int32_t kLastDebugState = 17;
constexpr std::int32_t kSkippedState = 13;
constexpr std::int32_t kSpecialStateA = 98;
constexpr std::int32_t kSpecialStateB = 99;
// States above this are the special ones; leaving them needs no reset.
constexpr std::int32_t kHighestResettingState = 96;
// Blend shape weights are counted from 0 to this value, not from 0 to 1.
constexpr float kFullWeight = 100.0f;

} // namespace

void DinoControll::Describe(ComponentTypeBuilder<DinoControll>& type) {
    // The rig: the animator on the same object drives every animation of the dinosaur.
    type.Name("DinoControll")
        .RequiresOnObject<Animator>()
        .Field("DinoAge", &DinoControll::DinoAge)
        .Range(0.0, 10.0)
        .Field("BabyScale", &DinoControll::BabyScale)
        .Range(0.0, 100.0)
        .Field("dinoRenderer", &DinoControll::dinoRenderer)
        .Field("eyeLeft", &DinoControll::eyeLeft)
        .Required()
        .Field("eyeRight", &DinoControll::eyeRight)
        .Required()
        .Field("eyeShapeChangingSpeed", &DinoControll::eyeShapeChangingSpeed)
        .Field("dinoTransform", &DinoControll::dinoTransform)
        .Required()
        .Field("youngDinoLeftEye", &DinoControll::youngDinoLeftEye)
        .Required()
        .Field("youngDinoRightEye", &DinoControll::youngDinoRightEye)
        .Required()
        .Field("oldDinoLeftEye", &DinoControll::oldDinoLeftEye)
        .Required()
        .Field("oldDinoRightEye", &DinoControll::oldDinoRightEye)
        .Required();
}

void DinoControll::OnCreate() {
    // The left eye alone decides the count. The right eye is written with the same indices, so it
    // needs the same shapes.
    _blendShapesCount = eyeLeft->blendShapeCount();
    _eyeBlendShapesTargets.assign(static_cast<std::size_t>(_blendShapesCount), 0.0f);
}

void DinoControll::OnSetUp() {
    anim = object().GetComponent<Animator>();
    // The template's own size is the adult size; growth scales dinoTransform between the bounds.
    dinoMinMaxScale.y = transform().localScale().x;
    // x holds the youngest size and y the adult one: a template scale of 1.2 with BabyScale 0.5
    // gives 0.6 and 1.2.
    dinoMinMaxScale.x = dinoMinMaxScale.y * BabyScale;
}

void DinoControll::OnFrame() {
    const Keyboard* keyboard = Keyboard::Of(scene());
    if (keyboard == nullptr) {
        return;
    }
    const Keyboard& keys = *keyboard;
    // Wrapping comes before the key steps, so a D press right after state 17 counts on from 0 and
    // selects 1.
    WrapDebugState();
    if (keys.WasPressedThisFrame(Key::D)) {
        StepDebugState(+1);
    }
    if (keys.WasPressedThisFrame(Key::A)) {
        StepDebugState(-1);
    }
    // The keys step DinoAge, which SetAge leaves alone. From the default 10, one press of Q gives
    // age 9 and growth 0.9.
    if (keys.WasPressedThisFrame(Key::E) && DinoAge < 10.0f) {
        DinoAge += 1.0f;
        SetGrowth(DinoAge * 0.1f);
    }
    if (keys.WasPressedThisFrame(Key::Q) && DinoAge > 0.0f) {
        DinoAge -= 1.0f;
        SetGrowth(DinoAge * 0.1f);
    }
    if (keys.WasPressedThisFrame(Key::C) && eyeShape >= 0) {
        // With four shapes C runs 0, 1, 2, 3 and back to 0, while Z goes from 0 to 3.
        SelectEyeShape(eyeShape + 1 > _blendShapesCount - 1 ? 0 : eyeShape + 1);
    }
    if (keys.WasPressedThisFrame(Key::Z) && eyeShape <= _blendShapesCount) {
        SelectEyeShape(eyeShape - 1 < 0 ? _blendShapesCount - 1 : eyeShape - 1);
    }
    if (keys.WasPressedThisFrame(Key::Digit1)) {
        SwitchAnimation(kSpecialStateA);
    }
    if (keys.WasPressedThisFrame(Key::Digit2)) {
        SwitchAnimation(kSpecialStateB);
    }
}

void DinoControll::OnPhysicsStep() {
    // The share of the remaining distance covered in one step. At speed 10 and a step of 0.02 s it
    // is 0.2, so a weight rising from 0 to 100 passes 20, then 36. The clamp keeps a long step
    // from overshooting the target.
    const float k = Clamp01(scene().time().fixedDeltaTime() * eyeShapeChangingSpeed);
    for (std::int32_t i = 0; i < _blendShapesCount; ++i) {
        const float w = eyeLeft->GetBlendShapeWeight(i);
        const float blended = w + (_eyeBlendShapesTargets[static_cast<std::size_t>(i)] - w) * k;
        eyeLeft->SetBlendShapeWeight(i, blended);
        // From the left eye's weight, so the right eye always mirrors the left.
        eyeRight->SetBlendShapeWeight(i, blended);
    }
}

void DinoControll::SetAge(std::int32_t age) {
    // Enemies pass their level, which can exceed 10: level 14 counts as 10 and gives full growth,
    // level 3 gives 0.3.
    SetGrowth(static_cast<float>(std::clamp(age, 0, 10)) * 0.1f);
}

void DinoControll::SetGrowth(float t) {
    const float a = Clamp01(t);
    const float s = dinoMinMaxScale.x + a * (dinoMinMaxScale.y - dinoMinMaxScale.x);
    // Scaled before the eye markers are read, so markers placed below dinoTransform already have
    // their new world positions.
    dinoTransform->SetLocalScale({s, s, s});

    Transform& leftEye = eyeLeft->transform();
    Transform& rightEye = eyeRight->transform();
    leftEye.SetPosition(LerpUnclamped(youngDinoLeftEye->position(), oldDinoLeftEye->position(), a));
    rightEye.SetPosition(LerpUnclamped(youngDinoRightEye->position(), oldDinoRightEye->position(), a));
    leftEye.SetLocalScale(LerpUnclamped(youngDinoLeftEye->localScale(), oldDinoLeftEye->localScale(), a));
    rightEye.SetLocalScale(LerpUnclamped(youngDinoRightEye->localScale(), oldDinoRightEye->localScale(), a));
    leftEye.SetRotation(Lerp(youngDinoLeftEye->rotation(), oldDinoLeftEye->rotation(), t));
    rightEye.SetRotation(Lerp(youngDinoRightEye->rotation(), oldDinoRightEye->rotation(), t));

    // The young shape fades as growth rises: growth 0.3 leaves a weight of 70, growth 1 leaves
    // none.
    dinoRenderer->SetBlendShapeWeight(0, (1.0f - t) * kFullWeight);
}

void DinoControll::SwitchAnimation(std::int32_t targetState) {
    // Asks the animator rather than dinoState, which the special keys do not update. Reset must
    // see the state being left, so this is read before the new one is written; from 0, 98 or 99 no
    // Reset is fired.
    const std::int32_t current = anim->GetInteger(AnimatorParameters::State);
    if (current != 0 && current <= kHighestResettingState) {
        anim->SetTrigger(AnimatorParameters::Reset);
    }
    anim->SetInteger(AnimatorParameters::State, targetState);
}

void DinoControll::SwitchEyeShape(std::int32_t targetShape) {
    for (std::int32_t i = 0; i < _blendShapesCount; ++i) {
        // Shapes still at 0 keep their target: two changes within one step can both stay raised.
        if (eyeLeft->GetBlendShapeWeight(i) > 0.0f) {
            _eyeBlendShapesTargets[static_cast<std::size_t>(i)] = 0.0f;
        }
    }
    // Shape 0 stands for no expression and only clears. An index the eye does not have (a rig
    // without eye shapes selects -1) raises nothing.
    if (targetShape != 0 && targetShape >= 0 && targetShape < _blendShapesCount) {
        // Raised after the clearing loop, so choosing the shape already showing keeps it up
        // instead of fading it out.
        _eyeBlendShapesTargets[static_cast<std::size_t>(targetShape)] = kFullWeight;
    }
}

void DinoControll::WrapDebugState() {
    if (dinoState == kLastDebugState) {
        dinoState = 0;
    } else if (dinoState < 0) {
        dinoState = kLastDebugState - 1;
    }
}

void DinoControll::StepDebugState(std::int32_t direction) {
    if (direction > 0 ? dinoState > kLastDebugState : dinoState < 1) {
        return;
    }
    // A step that would land on 13 is doubled: 12 goes up to 14, and 14 goes down to 12.
    dinoState += dinoState + direction == kSkippedState ? 2 * direction : direction;
    SwitchAnimation(dinoState);
}

void DinoControll::SelectEyeShape(std::int32_t shape) {
    eyeShape = shape;
    Log::Info(std::to_string(eyeShape));
    SwitchEyeShape(eyeShape);
}

} // namespace dino
