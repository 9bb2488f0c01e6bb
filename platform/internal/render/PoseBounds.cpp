/*
 * Bounds how far a mesh can reach from its animator's object, using only lengths and scale sizes.
 * MeasureMeshReach reduces the mesh to a few maxima; MeasurePoseBound measures the chain above
 * each joint, or above the renderer, with a ChainMeasure and combines the two. The bound may be
 * too large but must not be too small, so each step takes a maximum or adds lengths as if they all
 * pointed the same way. ChainMeasure's cache and clip limits last for one MeasurePoseBound call,
 * so they cannot go stale between calls.
 */
#include "platform/internal/render/PoseBounds.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/AnimationPose.h"
#include "platform/Animator.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/internal/render/RenderMath.h"

namespace dino::render {
namespace {

// Sums and products of floats round; the bound is widened by a little more than they can stray.
constexpr float kRelativeSlack = 1e-4f;
// The relative slack alone would add nothing to a bound of zero.
constexpr float kAbsoluteSlack = 1e-4f;

// Signs are dropped because a mirroring scale of -2 stretches as far as 2.
float LargestComponent(const Vector3& v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

// The largest translation length and scale size the clips give each target path.
struct ChannelLimits {
    // Stays zero when no clip writes the property, so the maximum in Measure falls back to the
    // transform's local value.
    float translation = 0.0f;
    float scale = 0.0f;
};

// Merges all clips, whichever is playing: reaches of 0.3 and 0.5 for the same path give 0.5.
std::unordered_map<std::string, ChannelLimits> LimitsOfClips(const Animator& animator) {
    std::unordered_map<std::string, ChannelLimits> limits;
    for (const auto& clip : animator.clips()) {
        for (const AnimationChannel& channel : clip->channels) {
            ChannelLimits& limit = limits[channel.targetPath];
            if (channel.property == AnimatedProperty::Translation) {
                limit.translation = std::max(limit.translation, ChannelReach(channel));
            } else if (channel.property == AnimatedProperty::Scale) {
                limit.scale = std::max(limit.scale, ChannelReach(channel));
            }
        }
    }
    return limits;
}

/// How far a transform's origin can be from the anchor's, and how much its placement can stretch
/// what hangs on it, over every pose.
struct ChainReach {
    float reach = 0.0f;
    float stretch = 1.0f;
};

// Remembers each transform it has measured, so joints that share ancestors climb them once. It
// holds a reference to the anchor and pointers to transforms, so use it only while the hierarchy
// stays unchanged.
class ChainMeasure {
public:
    explicit ChainMeasure(const Animator& animator) : anchor_(animator.transform()), limits_(LimitsOfClips(animator)) {}

    /// False when `transform` is not at or below the anchor.
    bool Measure(const Transform& transform, ChainReach& out) {
        // The anchor's own position and scale do not count, since the result is in its units:
        // reach 0, stretch 1.
        if (&transform == &anchor_) {
            out = {};
            return true;
        }
        if (const auto found = known_.find(&transform); found != known_.end()) {
            out = found->second;
            return true;
        }
        ChainReach parent;
        // Climbs to the anchor first; running out of parents means the transform lies elsewhere.
        // Failures are not remembered.
        if (transform.parent() == nullptr || !Measure(*transform.parent(), parent)) {
            return false;
        }
        float translation = transform.localPosition().Length();
        float scale = LargestComponent(transform.localScale());
        if (const auto limit = limits_.find(PathOf(transform)); limit != limits_.end()) {
            translation = std::max(translation, limit->second.translation);
            scale = std::max(scale, limit->second.scale);
        }
        // A transform's own scale stretches its children, not its own offset: parent reach 1 and
        // stretch 2 with translation 0.5 and scale 3 give reach 2 and stretch 6.
        out = {parent.reach + parent.stretch * translation, parent.stretch * scale};
        known_.emplace(&transform, out);
        return true;
    }

private:
    // The path a clip names the transform by ("Hips/Spine"), below the anchor it is known to be under.
    std::string PathOf(const Transform& transform) const {
        // Names are gathered from the transform upwards and joined in reverse. The loop stops only
        // at the anchor, which is why Measure asks for a path only after the parent has been
        // measured.
        std::vector<const std::string*> names;
        for (const Transform* at = &transform; at != &anchor_; at = at->parent()) {
            names.push_back(&at->object().name());
        }
        std::string path;
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            path.append(path.empty() ? "" : "/").append(**name);
        }
        return path;
    }

    const Transform& anchor_;
    std::unordered_map<std::string, ChannelLimits> limits_;
    std::unordered_map<const Transform*, ChainReach> known_;
};

float Widened(float bound) {
    return bound * (1.0f + kRelativeSlack) + kAbsoluteSlack;
}

} // namespace

MeshReach MeasureMeshReach(const Mesh& mesh) {
    MeshReach out;
    const std::size_t joints = mesh.bindPoses.size();
    out.jointVertexReach.assign(joints, -1.0f); // a joint that moves no vertex adds nothing
    out.jointBindScale.resize(joints);
    for (std::size_t j = 0; j < joints; ++j) {
        const auto& m = mesh.bindPoses[j].m;
        float squares = 0.0f;
        // Reads the three axis columns and skips the translation, which does not affect a blend
        // shape's offset. An identity matrix gives √3, above its true stretch of 1.
        for (const int column : {0, 4, 8}) {
            squares += m[column] * m[column] + m[column + 1] * m[column + 1] + m[column + 2] * m[column + 2];
        }
        out.jointBindScale[j] = std::sqrt(squares); // at least the largest stretch of the matrix
    }
    float weightSum = 1.0f;
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        const Vector3& position = mesh.positions[v];
        out.originReach = std::max(out.originReach, position.Length());
        float shape = 0.0f;
        // Lengths are added as if all shapes pushed the same way: offsets of 0.1 and 0.2 count as
        // 0.3.
        for (const BlendShape& blend : mesh.blendShapes) {
            shape += v < blend.positionDeltas.size() ? blend.positionDeltas[v].Length() : 0.0f;
        }
        out.shapeReach = std::max(out.shapeReach, shape);
        // A vertex without joint data still counts towards originReach and shapeReach.
        if (v >= mesh.boneWeights.size() || v >= mesh.boneIndices.size()) {
            continue;
        }
        float sum = 0.0f;
        for (std::size_t k = 0; k < 4; ++k) {
            const float weight = mesh.boneWeights[v][k];
            const std::size_t joint = mesh.boneIndices[v][k];
            sum += std::abs(weight);
            if (weight != 0.0f && joint < joints) {
                const float reach = TransformPoint(mesh.bindPoses[joint], position).Length();
                out.jointVertexReach[joint] = std::max(out.jointVertexReach[joint], reach);
            }
        }
        // Starting from 1, weights of 0.5 and 0.3 leave the factor at 1, while 0.7 and 0.5 raise
        // it to 1.2.
        weightSum = std::max(weightSum, sum);
    }
    out.weightSum = weightSum;
    return out;
}

// Writes `out` only on success, so a failed call leaves the caller's old bound in place.
bool MeasurePoseBound(const SkinnedMeshRenderer& renderer, bool skinned, const MeshReach& mesh,
                      const Animator& animator, PoseBound& out) {
    ChainMeasure chains(animator);
    PoseBound bound;
    if (!skinned) {
        ChainReach own;
        if (!chains.Measure(renderer.transform(), own)) {
            return false;
        }
        bound = {own.reach + own.stretch * mesh.originReach, own.stretch * mesh.shapeReach};
    } else {
        const std::size_t joints = mesh.jointVertexReach.size();
        if (renderer.bones.size() < joints) {
            return false;
        }
        float stretch = 0.0f;
        for (std::size_t j = 0; j < joints; ++j) {
            ChainReach joint;
            // Checked before the vertex reach, so even a joint that moves no vertex makes the
            // measurement fail when it is missing or outside the anchor.
            if (renderer.bones[j] == nullptr || !chains.Measure(*renderer.bones[j], joint)) {
                return false;
            }
            if (mesh.jointVertexReach[j] >= 0.0f) {
                // A skinned vertex is a weighted sum of the places its joints carry it to, so the
                // farthest joint reach, times the weight sum below, bounds it.
                bound.radius = std::max(bound.radius, joint.reach + joint.stretch * mesh.jointVertexReach[j]);
                // A blend shape offset passes through the inverse bind pose and then the joint's
                // chain, so both stretches multiply.
                stretch = std::max(stretch, joint.stretch * mesh.jointBindScale[j]);
            }
        }
        // Weights that add up to more than 1 carry a vertex past every joint's own reach.
        bound.radius *= mesh.weightSum;
        bound.shapeReach = stretch * mesh.shapeReach * mesh.weightSum;
    }
    out = {Widened(bound.radius), Widened(bound.shapeReach)};
    return true;
}

} // namespace dino::render
