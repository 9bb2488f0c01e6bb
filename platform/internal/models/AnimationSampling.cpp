/*
 * Evaluates animation curves at a time and mixes the resulting poses. SampleClip runs each channel
 * through SampleChannel to build a pose, and BlendPoses pairs two poses by target path and
 * property and mixes them with BlendValues. ChannelWidth is the gate for sampling: it gives the
 * floats per value, or 0 for a channel whose sizes do not fit together, which is then skipped.
 * Rotations are quaternions stored x, y, z, w and are normalised again after each interpolation.
 */
#include <algorithm>
#include <cmath>

#include "platform/AnimationPose.h"

namespace dino {
namespace {

// A length near zero has no direction to keep, so it becomes the identity instead of dividing by
// almost nothing.
void NormalizeRotation(float* q) {
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length < 1e-12f) {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    for (int i = 0; i < 4; ++i) {
        q[i] /= length;
    }
}

// Spherical interpolation along the shorter arc. Nearly equal rotations fall back to a normalised
// lerp, where slerp's division by sin θ loses precision and the two agree anyway.
void Slerp(const float* a, const float* b, float t, float* out) {
    // A quaternion and its negative are the same rotation, so a negative dot product flips b: -0.9
    // is handled as 0.9, and the path takes the shorter way round.
    float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    const float sign = d < 0.0f ? -1.0f : 1.0f;
    d *= sign;
    float wa = 1.0f - t;
    float wb = t;
    if (d < 0.9995f) {
        const float theta = std::acos(std::min(d, 1.0f));
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    for (int i = 0; i < 4; ++i) {
        out[i] = a[i] * wa + b[i] * sign * wb;
    }
    NormalizeRotation(out);
}

std::size_t KeysPerValue(const AnimationChannel& channel) {
    return channel.interpolation == CurveInterpolation::CubicSpline ? 3 : 1;
}

} // namespace

// Checks that the value count is exactly width * keys, times three for cubic keys, and returns 0
// otherwise. Later code indexes the values without further checks and relies on this.
std::size_t ChannelWidth(const AnimationChannel& channel) {
    const std::size_t keys = channel.times.size();
    if (keys == 0) {
        return 0;
    }
    const std::size_t perKey = KeysPerValue(channel) * keys;
    std::size_t width = 0;
    switch (channel.property) {
    case AnimatedProperty::Translation:
    case AnimatedProperty::Scale:
        width = 3;
        break;
    case AnimatedProperty::Rotation:
        width = 4;
        break;
    case AnimatedProperty::BlendShapeWeights:
        // The number of weights is not stored, so it is derived. Two cubic keys take 6 slots: 24
        // floats give a width of 4, while 25 also divide to 4 but fail the product test below.
        width = channel.values.size() / perKey;
        break;
    }
    return width != 0 && channel.values.size() == width * perKey ? width : 0;
}

namespace {

// The size of one value: a vector's length, else its largest absolute component.
float ValueSize(AnimatedProperty property, const float* value, std::size_t width) {
    if (property == AnimatedProperty::Translation) {
        return std::sqrt(value[0] * value[0] + value[1] * value[1] + value[2] * value[2]);
    }
    float size = 0.0f;
    for (std::size_t i = 0; i < width; ++i) {
        size = std::max(size, std::abs(value[i]));
    }
    return size;
}

// A Hermite segment's tangent terms, (s³ − 2s² + s) and (s³ − s²) times the key interval, peak at
// 4/27 of it on [0, 1]; the value terms are weights that add up to 1.
constexpr float kTangentPeak = 4.0f / 27.0f;

} // namespace

// An upper bound on the size the channel's value can have at any time, not the exact peak. Step
// and linear curves never leave the range of their keys, so the largest key is enough; cubic
// curves can overshoot and need the tangent terms.
float ChannelReach(const AnimationChannel& channel) {
    const std::size_t width = ChannelWidth(channel);
    if (width == 0) {
        return 0.0f;
    }
    if (channel.property == AnimatedProperty::Rotation) {
        return 1.0f;
    }
    const bool cubic = channel.interpolation == CurveInterpolation::CubicSpline;
    const std::size_t stride = width * KeysPerValue(channel);
    const float* values = channel.values.data();
    float reach = 0.0f;
    for (std::size_t key = 0; key < channel.times.size(); ++key) {
        const float* key0 = values + key * stride;
        reach = std::max(reach, ValueSize(channel.property, key0 + (cubic ? width : 0), width));
        if (cubic && key + 1 < channel.times.size()) {
            const float interval = std::abs(channel.times[key + 1] - channel.times[key]);
            const float* outTangent = key0 + 2 * width;
            // The next key starts with its in-tangent, so one stride on is the tangent that enters
            // it.
            const float* inTangent = key0 + stride;
            const float tangents =
                ValueSize(channel.property, outTangent, width) + ValueSize(channel.property, inTangent, width);
            const float next = ValueSize(channel.property, key0 + stride + width, width);
            // With key values 0 and 3, an interval of 1 and two tangents of size 13.5, the bound
            // is 3 + 4/27 * 27 = 7.
            reach = std::max(reach, std::max(ValueSize(channel.property, key0 + width, width), next) +
                                        kTangentPeak * interval * tangents);
        }
    }
    return reach;
}

// Writes ChannelWidth floats to `out`, which must have room for them; a channel of width 0 leaves
// it untouched. Times must ascend for the binary search. Outside the keys the first or last value
// is held.
void SampleChannel(const AnimationChannel& channel, float time, float* out) {
    const std::size_t width = ChannelWidth(channel);
    if (width == 0) {
        return;
    }
    const bool cubic = channel.interpolation == CurveInterpolation::CubicSpline;
    const std::size_t stride = width * KeysPerValue(channel);
    // A cubic key is in-tangent, value, out-tangent.
    const float* values = channel.values.data();
    const auto value = [&](std::size_t key) { return values + key * stride + (cubic ? width : 0); };
    const std::vector<float>& times = channel.times;
    const bool rotation = channel.property == AnimatedProperty::Rotation;

    // Written so that a NaN time holds the first key.
    if (!(time > times.front()) || times.size() == 1) {
        std::copy_n(value(0), width, out);
        return;
    }
    if (time >= times.back()) {
        std::copy_n(value(times.size() - 1), width, out);
        return;
    }
    // times[key] <= time < times[key + 1], so the interval is never empty.
    const std::size_t key =
        static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
    // With times 0, 1, 3 and time 2, the search stops at index 2, so key is 1, the interval is 2
    // and s is 0.5.
    const float interval = times[key + 1] - times[key];
    const float s = (time - times[key]) / interval;
    const float* from = value(key);
    const float* to = value(key + 1);
    switch (channel.interpolation) {
    case CurveInterpolation::Step:
        std::copy_n(from, width, out);
        return;
    case CurveInterpolation::Linear:
        if (rotation) {
            Slerp(from, to, s, out);
        } else {
            for (std::size_t i = 0; i < width; ++i) {
                out[i] = from[i] + (to[i] - from[i]) * s;
            }
        }
        return;
    case CurveInterpolation::CubicSpline: {
        const float s2 = s * s;
        const float s3 = s2 * s;
        const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
        // Tangents are slopes per unit of time, while s runs from 0 to 1, so they are scaled by
        // the interval.
        const float h10 = (s3 - 2.0f * s2 + s) * interval;
        const float h01 = -2.0f * s3 + 3.0f * s2;
        const float h11 = (s3 - s2) * interval;
        // Both pointers are at values: the out-tangent follows the value of the earlier key, and
        // the in-tangent precedes that of the later one.
        const float* outTangent = from + width;
        const float* inTangent = to - width;
        for (std::size_t i = 0; i < width; ++i) {
            out[i] = h00 * from[i] + h10 * outTangent[i] + h01 * to[i] + h11 * inTangent[i];
        }
        if (rotation) {
            // Mixing the four components separately does not keep unit length.
            NormalizeRotation(out);
        }
        return;
    }
    }
}

// Weight 0 gives `from` and 1 gives `to`; values outside are clamped. Rotations take a normalised
// lerp on the shorter arc, with the same sign flip as Slerp.
void BlendValues(AnimatedProperty property, const float* from, const float* to, float weight, std::size_t count,
                 float* out) {
    weight = Clamp01(weight);
    if (property == AnimatedProperty::Rotation && count == 4) {
        const float d = from[0] * to[0] + from[1] * to[1] + from[2] * to[2] + from[3] * to[3];
        const float sign = d < 0.0f ? -1.0f : 1.0f;
        for (int i = 0; i < 4; ++i) {
            out[i] = from[i] + (to[i] * sign - from[i]) * weight;
        }
        NormalizeRotation(out);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = from[i] + (to[i] - from[i]) * weight;
    }
}

// Too few values, as in a channel of one weight, give the default vector instead of reading past
// the end.
Vector3 PoseChannel::vector() const {
    return values.size() >= 3 ? Vector3{values[0], values[1], values[2]} : Vector3{};
}

Quaternion PoseChannel::rotation() const {
    return values.size() >= 4 ? Quaternion{values[0], values[1], values[2], values[3]} : Quaternion::Identity();
}

// Returns the first match; the pointer holds only while the pose's channel list is unchanged.
const PoseChannel* AnimationPose::Find(std::string_view targetPath, AnimatedProperty property) const {
    for (const PoseChannel& channel : channels) {
        if (channel.property == property && channel.targetPath == targetPath) {
            return &channel;
        }
    }
    return nullptr;
}

AnimationPose SampleClip(const AnimationClip& clip, float time) {
    AnimationPose pose;
    for (const AnimationChannel& channel : clip.channels) {
        const std::size_t width = ChannelWidth(channel);
        if (width == 0) {
            continue;
        }
        PoseChannel& sampled = pose.channels.emplace_back();
        sampled.targetPath = channel.targetPath;
        sampled.property = channel.property;
        sampled.values.resize(width);
        SampleChannel(channel, time, sampled.values.data());
    }
    return pose;
}

// The result covers the channels of both poses, first those of `to` and then those only `from`
// has. A channel found in one pose alone is taken at full value, whatever the weight.
AnimationPose BlendPoses(const AnimationPose& from, const AnimationPose& to, float weight) {
    AnimationPose pose;
    for (const PoseChannel& channel : to.channels) {
        // Starts as a copy of the `to` channel, which stands if `from` has no partner or one of a
        // different width.
        PoseChannel& blended = pose.channels.emplace_back(channel);
        const PoseChannel* other = from.Find(channel.targetPath, channel.property);
        if (other != nullptr && other->values.size() == channel.values.size()) {
            BlendValues(channel.property, other->values.data(), channel.values.data(), weight, channel.values.size(),
                        blended.values.data());
        }
    }
    for (const PoseChannel& channel : from.channels) {
        if (to.Find(channel.targetPath, channel.property) == nullptr) {
            pose.channels.push_back(channel);
        }
    }
    return pose;
}

} // namespace dino
