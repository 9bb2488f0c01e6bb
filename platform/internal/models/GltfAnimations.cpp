/*
 * Turns the animations of a parsed glTF file into clips on the model, converting values to the
 * game's mirrored space and units. ConvertAnimations makes a clip per animation and hands its
 * channels to ConvertChannel, which resolves the target node, reads times and values, checks that
 * their counts agree, mirrors the values and appends the result. The model's nodes and meshes must
 * already be filled in, because target paths come from node names and parents, and blend shape
 * counts from the meshes. The first error stops the conversion.
 */
#include <algorithm>
#include <cmath>

#include <tiny_gltf.h>

#include "platform/internal/models/GltfAccessors.h"
#include "platform/internal/models/GltfImport.h"
#include "platform/internal/models/GltfSpace.h"

namespace dino::gltf {
namespace {

// Walks the parent links up to a top-level node, whose parent is negative, putting names in front
// as it goes: a node "Hand" under "Arm" under "Body" gives "Body/Arm/Hand".
std::string NodePath(const Model& model, int node) {
    std::string path = model.nodes[static_cast<std::size_t>(node)].name;
    for (int up = model.nodes[static_cast<std::size_t>(node)].parent; up >= 0;
         up = model.nodes[static_cast<std::size_t>(up)].parent) {
        path = model.nodes[static_cast<std::size_t>(up)].name + "/" + path;
    }
    return path;
}

bool Property(const std::string& path, AnimatedProperty& property) {
    if (path == "translation") {
        property = AnimatedProperty::Translation;
    } else if (path == "rotation") {
        property = AnimatedProperty::Rotation;
    } else if (path == "scale") {
        property = AnimatedProperty::Scale;
    } else if (path == "weights") {
        property = AnimatedProperty::BlendShapeWeights;
    } else {
        return false;
    }
    return true;
}

bool Interpolation(const std::string& name, CurveInterpolation& interpolation) {
    // glTF lets a sampler leave its interpolation out, and the default is linear, so an empty name
    // is not an error.
    if (name.empty() || name == "LINEAR") {
        interpolation = CurveInterpolation::Linear;
    } else if (name == "STEP") {
        interpolation = CurveInterpolation::Step;
    } else if (name == "CUBICSPLINE") {
        interpolation = CurveInterpolation::CubicSpline;
    } else {
        return false;
    }
    return true;
}

bool ReadTimes(const tinygltf::Model& file, int accessor, std::vector<float>& times, std::string& error) {
    if (!ReadFloats(file, accessor, 1, times, error)) {
        return false;
    }
    if (times.empty()) {
        error = "a channel has no keys";
        return false;
    }
    for (std::size_t i = 0; i < times.size(); ++i) {
        // The finite test is needed on its own, since a NaN makes both comparisons false and would
        // pass as ordered. Equal neighbouring times are accepted: 0, 0.5, 0.5 passes, 0, 0.5, 0.4
        // does not.
        if (!std::isfinite(times[i]) || times[i] < 0.0f || (i > 0 && times[i] < times[i - 1])) {
            error = "key times must be finite, not negative and in order";
            return false;
        }
    }
    return true;
}

// Values into game space; rotations that are keys (not tangents) are renormalised.
void Mirror(AnimationChannel& channel) {
    std::vector<float>& v = channel.values;
    switch (channel.property) {
    case AnimatedProperty::Translation:
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            // The mirror is across x. Cubic tangents are directions in the same space, so they are
            // negated along with the keys.
            v[i] = -v[i];
        }
        break;
    case AnimatedProperty::Rotation:
        for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
            // Under a mirror across x, a rotation keeps its x and w parts and turns the sign of y
            // and z.
            v[i + 1] = -v[i + 1];
            v[i + 2] = -v[i + 2];
            // A cubic key is stored as in-tangent, value, out-tangent, so of quaternions 0 to 5
            // only 1 and 4 are values. Tangents are rates of change, not unit rotations, and
            // normalising them would alter the curve.
            const bool tangent = channel.interpolation == CurveInterpolation::CubicSpline && (i / 4) % 3 != 1;
            if (!tangent) {
                const Quaternion q = Quaternion{v[i], v[i + 1], v[i + 2], v[i + 3]}.Normalized();
                v[i] = q.x;
                v[i + 1] = q.y;
                v[i + 2] = q.z;
                v[i + 3] = q.w;
            }
        }
        break;
    case AnimatedProperty::Scale:
        break;
    case AnimatedProperty::BlendShapeWeights:
        for (float& w : v) {
            // glTF weights run from 0 to 1, the game's from 0 to 100, so 0.25 becomes 25. Tangents
            // scale by the same factor.
            w *= 100.0f;
        }
        break;
    }
}

// How many values one key of the channel holds.
std::size_t Width(const Model& model, int node, AnimatedProperty property) {
    switch (property) {
    case AnimatedProperty::Translation:
    case AnimatedProperty::Scale:
        return 3;
    case AnimatedProperty::Rotation:
        return 4;
    case AnimatedProperty::BlendShapeWeights: {
        const int mesh = model.nodes[static_cast<std::size_t>(node)].mesh;
        // A result of 0, for a node without a mesh or a mesh without blend shapes, makes
        // ConvertChannel reject the channel.
        return mesh < 0 ? 0 : model.meshes[static_cast<std::size_t>(mesh)].mesh->blendShapes.size();
    }
    }
    return 0;
}

bool ConvertChannel(const tinygltf::Model& file, const tinygltf::Animation& animation,
                    const tinygltf::AnimationChannel& source, const std::vector<int>& nodeOf, const Model& model,
                    AnimationClip& clip, std::string& error) {
    AnimationChannel channel;
    if (!Property(source.target_path, channel.property)) {
        return true; // a property this game does not animate
    }
    if (source.sampler < 0 || static_cast<std::size_t>(source.sampler) >= animation.samplers.size()) {
        error = "a channel names a missing sampler";
        return false;
    }
    const int target = source.target_node;
    if (target < 0 || static_cast<std::size_t>(target) >= nodeOf.size() ||
        nodeOf[static_cast<std::size_t>(target)] < 0) {
        error = "a channel targets node " + std::to_string(target) + ", which is not in the scene";
        return false;
    }
    const int node = nodeOf[static_cast<std::size_t>(target)];
    const tinygltf::AnimationSampler& sampler = animation.samplers[static_cast<std::size_t>(source.sampler)];
    if (!Interpolation(sampler.interpolation, channel.interpolation)) {
        error = "unknown interpolation \"" + sampler.interpolation + "\"";
        return false;
    }
    const std::size_t width = Width(model, node, channel.property);
    if (width == 0) {
        error = "a channel animates the blend shapes of a node without any";
        return false;
    }
    const bool scalar = channel.property == AnimatedProperty::BlendShapeWeights;
    // Weights are stored as a flat list of scalars, so they are read one at a time and grouped by
    // the size check below.
    if (!ReadTimes(file, sampler.input, channel.times, error) ||
        !ReadFloats(file, sampler.output, scalar ? 1 : static_cast<int>(width), channel.values, error)) {
        return false;
    }
    // With cubic interpolation a rotation key takes 4 * 3 = 12 values, so 2 keys need exactly 24.
    const std::size_t perKey = width * (channel.interpolation == CurveInterpolation::CubicSpline ? 3 : 1);
    if (channel.values.size() != channel.times.size() * perKey) {
        error = "a channel has " + std::to_string(channel.values.size()) + " values for " +
                std::to_string(channel.times.size()) + " keys";
        return false;
    }
    Mirror(channel);
    channel.targetPath = NodePath(model, node);
    // ReadTimes has refused empty lists and checked the order, so back() exists and is the latest
    // key; the clip lasts as long as its longest channel.
    clip.duration = std::max(clip.duration, channel.times.back());
    clip.channels.push_back(std::move(channel));
    return true;
}

} // namespace

bool ConvertAnimations(const tinygltf::Model& file, const std::vector<int>& nodeOf, Model& model, std::string& error) {
    for (std::size_t a = 0; a < file.animations.size(); ++a) {
        const tinygltf::Animation& animation = file.animations[a];
        auto clip = std::make_shared<AnimationClip>();
        clip->name = animation.name.empty() ? "Clip " + std::to_string(a) : animation.name;
        if (animation.extras.IsObject() && animation.extras.Has("loop")) {
            const tinygltf::Value& loop = animation.extras.Get("loop");
            if (!loop.IsBool()) {
                error = "animation \"" + clip->name + "\": extras.loop must be true or false";
                return false;
            }
            clip->loop = loop.Get<bool>();
        }
        for (const tinygltf::AnimationChannel& channel : animation.channels) {
            if (!ConvertChannel(file, animation, channel, nodeOf, model, *clip, error)) {
                error = "animation \"" + clip->name + "\": " + error;
                return false;
            }
        }
        // A clip joins the model once all its channels have converted, so a failing animation
        // leaves no partial clip behind.
        model.clips.push_back(std::move(clip));
    }
    return true;
}

} // namespace dino::gltf
