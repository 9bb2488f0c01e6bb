#pragma once
// Writes one animator's pose to the objects its clips animate. Every (target path, property) pair
// of the animator's clips gets a slot, resolved once to the target object (and, for blend-shape
// weights, its skinned mesh renderer) by handle; per frame the playing clips are sampled into the
// slots and blended by their weights, with no allocation and no string work. Slots are rebuilt
// when the animator's clips change and re-resolved when a resolved target goes away.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"

namespace dino {

class PoseWriter {
public:
    /// Samples the animator's playing clips and writes their blend to the targets.
    void Write(Animator& animator, Scene& scene);

private:
    struct Slot {
        const std::string* path = nullptr; // into a clip the animator holds
        AnimatedProperty property = AnimatedProperty::Rotation;
        std::uint32_t offset = 0; // into values_ and rest_
        std::uint32_t width = 0;
        ObjectHandle target;
        Handle<SkinnedMeshRenderer> renderer; // blend-shape weights only
        bool hasRest = false;
        // Per frame: the frame the slot was last sampled in and the weight sampled so far.
        std::uint32_t stamp = 0;
        float weight = 0.0f;
        bool written = false; // a clip wrote it last frame
    };
    struct ClipSlots {
        const AnimationClip* clip = nullptr;
        std::vector<std::int32_t> slotOfChannel; // -1: a channel whose values do not fit its keys
        bool reported = false;                   // its missing targets were logged
    };

    void Bind(const Animator& animator);
    void Resolve(const Animator& animator);
    void ReportMissing(const Animator& animator);
    const ClipSlots* SlotsOf(const AnimationClip* clip) const;
    void Sample(const PlayingClip& playing, const ClipSlots& slots);
    void Apply(Scene& scene, SceneObject& target, const Slot& slot, const float* values);

    bool bound_ = false;
    std::uint32_t clipsVersion_ = 0;
    std::uint32_t frame_ = 0;
    std::vector<Slot> slots_;
    std::vector<ClipSlots> clips_;
    std::vector<float> values_;
    std::vector<float> rest_; // each target's own value when it was resolved
    std::vector<float> scratch_;
};

} // namespace dino
