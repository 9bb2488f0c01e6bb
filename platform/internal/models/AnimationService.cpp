/*
 * Steps the scene's animators and, while joint posing is on, hands each one that advanced to its
 * own PoseWriter together with the scene. writers_ runs parallel to animators_ by index and may be
 * shorter but not longer, so both lists must change together. Animators add themselves when
 * attached, and InstallAnimation gathers those that were attached before the service existed.
 */
#include <algorithm>
#include <memory>

#include "platform/Animator.h"
#include "platform/Scene.h"
#include "platform/internal/models/PoseWriter.h"

namespace dino {

AnimationService::AnimationService() = default;
// Defined here, where PoseWriter.h is included, because destroying the writers needs the complete
// type.
AnimationService::~AnimationService() = default;

void AnimationService::Add(Animator& animator) {
    if (std::find(animators_.begin(), animators_.end(), &animator) == animators_.end()) {
        animators_.push_back(&animator);
        animator.SetCrossFades(poseJoints_);
    }
}

void AnimationService::Remove(Animator& animator) {
    const auto at = std::find(animators_.begin(), animators_.end(), &animator);
    if (at != animators_.end()) {
        const auto index = static_cast<std::size_t>(at - animators_.begin());
        // The animator may have joined after the last posing step and have no slot yet. If it has
        // one, the slot must go too, or later animators would inherit their neighbour's writer.
        if (index < writers_.size()) {
            writers_.erase(writers_.begin() + static_cast<std::ptrdiff_t>(index));
        }
        animators_.erase(at);
        animator.SetCrossFades(false);
    }
}

void AnimationService::SetPoseJoints(bool on) {
    if (on == poseJoints_) {
        return;
    }
    // Set before the loop's calls, and also read by Add, so animators that join later get the same
    // cross-fade setting.
    poseJoints_ = on;
    for (Animator* animator : animators_) {
        animator->SetCrossFades(on);
    }
}

void AnimationService::AnimationStep(Scene& scene, float deltaTime) {
    // Nothing that runs here adds or removes animators, so the list is stable while walked.
    if (!poseJoints_) {
        for (Animator* animator : animators_) {
            if (animator->isActiveAndEnabled()) {
                animator->Advance(deltaTime);
            }
        }
        return;
    }
    // Writers are made only here, so a run that never poses never allocates one; animators join
    // at the end of the list, which keeps the two lists aligned.
    if (writers_.size() < animators_.size()) {
        writers_.resize(animators_.size());
    }
    for (std::size_t i = 0; i < animators_.size(); ++i) {
        Animator& animator = *animators_[i];
        if (!animator.isActiveAndEnabled()) {
            continue;
        }
        animator.Advance(deltaTime);
        if (!writers_[i]) {
            writers_[i] = std::make_unique<PoseWriter>();
        }
        writers_[i]->Write(animator, scene);
    }
}

AnimationService& InstallAnimation(Scene& scene) {
    if (AnimationService* existing = scene.GetService<AnimationService>()) {
        return *existing;
    }
    AnimationService& service = scene.AddService(std::make_unique<AnimationService>());
    std::vector<Animator*> present;
    scene.FindComponents<Animator>(present, true);
    // These found no service in OnAttached. Add skips an animator it already holds.
    for (Animator* animator : present) {
        service.Add(*animator);
    }
    return service;
}

} // namespace dino
