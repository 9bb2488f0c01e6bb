#pragma once
// Sampling animation clips into poses: the value every channel of a clip has at one time, and the
// blend of two poses that a cross-fade shows. Keys follow glTF's interpolations: linear (vectors
// lerp, rotations slerp along the shorter arc), step (the key at or before the time) and cubic
// spline (Hermite curves through the keys with their in and out tangents, the tangents scaled by
// the key interval). A time before the first key holds the first key's value and a time after the
// last holds the last's; looping is the animator's business (it wraps the time). Pure functions,
// any thread.
//
// SampleClip and BlendPoses build values for inspection; the per-frame path of the animation
// service uses SampleChannel and BlendValues on buffers it owns, so posing allocates nothing.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Animator.h"
#include "platform/Math.h"

namespace dino {

/// How many values one key of `channel` holds (3 translation or scale, 4 rotation, n blend-shape
/// weights), not counting cubic-spline tangents; 0 when the channel's value list does not fit its
/// keys (such a channel is never sampled).
std::size_t ChannelWidth(const AnimationChannel& channel);

/// Writes the channel's value at `time` seconds into `out` (ChannelWidth(channel) floats).
/// Rotations come out unit length. Does nothing for a channel of width 0.
void SampleChannel(const AnimationChannel& channel, float time, float* out);

/// The largest size a channel's value takes at any time, between keys and through cubic tangents
/// included: the length of a translation, the largest absolute component of a scale or of the
/// weights; 1 for a rotation; 0 for a channel of width 0. Blends never exceed it (they lerp), so
/// bounds made from it hold for every pose and cross-fade the channel can be part of.
float ChannelReach(const AnimationChannel& channel);

/// Blends `count` values of one property: out = from + (to − from) × weight for translation, scale
/// and weights; rotations (count 4) take the shorter arc and come out unit length. `weight` is
/// clamped to [0, 1]; `out` may be `from`.
void BlendValues(AnimatedProperty property, const float* from, const float* to, float weight, std::size_t count,
                 float* out);

/// The value of one channel in a pose.
struct PoseChannel {
    std::string targetPath;
    AnimatedProperty property = AnimatedProperty::Rotation;
    std::vector<float> values; // 3 (translation, scale), 4 (rotation x y z w) or n weights (0..100)

    /// The value as a vector (translation, scale); zero when it has fewer than 3 values.
    Vector3 vector() const;
    /// The value as a rotation; the identity when it has fewer than 4 values.
    Quaternion rotation() const;
};

/// Every channel of a clip at one time, in the clip's channel order.
struct AnimationPose {
    std::vector<PoseChannel> channels;

    /// The channel driving `property` of the object at `targetPath`, or null.
    const PoseChannel* Find(std::string_view targetPath, AnimatedProperty property) const;
};

/// The pose of `clip` at `time` seconds. Channels whose values do not fit their keys are left out.
AnimationPose SampleClip(const AnimationClip& clip, float time);

/// The cross-fade of two poses at `weight` (0: `from`, 1: `to`), channel by channel where both
/// have a channel of that target, property and size; a channel only one of them has keeps its
/// value. Channels come in `to`'s order, then the rest of `from`'s.
AnimationPose BlendPoses(const AnimationPose& from, const AnimationPose& to, float weight);

} // namespace dino
