#include <algorithm>
#include <memory>

#include "platform/Animator.h"
#include "platform/Scene.h"

namespace dino {

void AnimationService::Add(Animator& animator) {
    if (std::find(animators_.begin(), animators_.end(), &animator) == animators_.end()) {
        animators_.push_back(&animator);
    }
}

void AnimationService::Remove(Animator& animator) {
    const auto at = std::find(animators_.begin(), animators_.end(), &animator);
    if (at != animators_.end()) {
        animators_.erase(at);
    }
}

void AnimationService::AnimationStep(Scene&, float deltaTime) {
    // Nothing that runs here adds or removes animators, so the list is stable while walked.
    for (Animator* animator : animators_) {
        if (animator->isActiveAndEnabled()) {
            animator->Advance(deltaTime);
        }
    }
}

AnimationService& InstallAnimation(Scene& scene) {
    if (AnimationService* existing = scene.GetService<AnimationService>()) {
        return *existing;
    }
    AnimationService& service = scene.AddService(std::make_unique<AnimationService>());
    std::vector<Animator*> present;
    scene.FindComponents<Animator>(present, true);
    for (Animator* animator : present) {
        service.Add(*animator);
    }
    return service;
}

} // namespace dino
