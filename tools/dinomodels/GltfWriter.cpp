/*
 * Lays a DinosaurModel out as a glTF scene and serialises it to .glb bytes, or to a file that
 * replaces its target in one step. GlbBuilder owns the glTF model and packs vertex, index, skin
 * and animation data into its single buffer, handing back accessor indices for the other helpers
 * to store. Cross references are plain positions in lists, so BuildGltf must add materials, meshes
 * and nodes in a fixed order: the body node first, then the joints in enum order, then the eyes
 * and markers. The mirroring out of game space happens as values are packed or turned into nodes,
 * so callers pass unmirrored data.
 */
#include "tools/dinomodels/GltfWriter.h"

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include <tiny_gltf.h>

namespace dino::models {
namespace {

// The two buffer view targets glTF defines: 34962 marks vertex attributes, 34963 marks vertex
// indices. Data that is neither, such as inverse bind matrices and animation keys, is passed with
// -1 instead.
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// Serves positions, normals and morph deltas alike: the reflection is linear, so a mirrored delta
// equals the difference of the two mirrored points.
glm::vec3 Mirror(glm::vec3 v) {
    return {-v.x, v.y, v.z};
}

// A reflection across x keeps the rotation axis's x and flips the other two components.
glm::quat Mirror(glm::quat q) {
    // glm's four-value constructor takes w first, while glTF stores x, y, z, w; the places that
    // write quaternions reorder them.
    return {q.w, q.x, -q.y, -q.z};
}

tinygltf::Value Text(std::string_view text) {
    return tinygltf::Value(std::string(text));
}

// Collects the glTF model while it is built. The packing methods append to the one shared buffer
// and return the new accessor's index.
class GlbBuilder {
public:
    // Creates the one buffer up front, because Accessor writes to buffers.front() and gives each
    // view buffer index 0.
    GlbBuilder() { model_.buffers.emplace_back(); }

    tinygltf::Model& model() { return model_; }

    // Packs a flat float list as elements of `components` values, so six floats with three
    // components make two elements. With `bounds` set it also records the minimum and maximum per
    // component, which glTF requires for POSITION attributes and for animation key times.
    int Floats(const std::vector<float>& values, int type, int components, int target, bool bounds) {
        const int count = static_cast<int>(values.size()) / components;
        const int index = Accessor(Bytes(values.data(), values.size() * sizeof(float)), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                   type, count, target);
        // An empty list gets no bounds; otherwise the 1e30 starting values would end up in the
        // file.
        if (bounds && count > 0) {
            tinygltf::Accessor& accessor = model_.accessors[static_cast<std::size_t>(index)];
            accessor.minValues.assign(static_cast<std::size_t>(components), 1e30);
            accessor.maxValues.assign(static_cast<std::size_t>(components), -1e30);
            for (std::size_t i = 0; i < values.size(); ++i) {
                // The remainder picks the component: with three components, values[4] is the y of
                // the second element and only widens the y range.
                const std::size_t c = i % static_cast<std::size_t>(components);
                accessor.minValues[c] = std::min(accessor.minValues[c], static_cast<double>(values[i]));
                accessor.maxValues[c] = std::max(accessor.maxValues[c], static_cast<double>(values[i]));
            }
        }
        return index;
    }

    int Vec3s(const std::vector<glm::vec3>& values, int target, bool bounds, bool mirror = true) {
        std::vector<float> flat;
        for (const glm::vec3& v : values) {
            const glm::vec3 out = mirror ? Mirror(v) : v;
            flat.insert(flat.end(), {out.x, out.y, out.z});
        }
        return Floats(flat, TINYGLTF_TYPE_VEC3, 3, target, bounds);
    }

    // Packs triangle corners in the smallest of two index widths that fits the mesh; the length
    // must be a multiple of three for each corner to belong to a triangle.
    int Indices(const std::vector<std::uint32_t>& indices, std::size_t vertexCount) {
        // Mirroring turns the winding around; swap two corners of every triangle to undo it.
        std::vector<std::uint32_t> wound = indices;
        for (std::size_t i = 0; i + 2 < wound.size(); i += 3) {
            std::swap(wound[i + 1], wound[i + 2]);
        }
        const int count = static_cast<int>(wound.size());
        // With 65535 vertices the highest index is 65534, which leaves 65535 unused; glTF forbids
        // the largest value of an index type because it can mean primitive restart. From 65536
        // vertices on, 32-bit indices are written.
        if (vertexCount <= 0xFFFF) {
            std::vector<std::uint16_t> shorts(wound.begin(), wound.end());
            return Accessor(Bytes(shorts.data(), shorts.size() * 2), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                            TINYGLTF_TYPE_SCALAR, count, kElementArrayBuffer);
        }
        return Accessor(Bytes(wound.data(), wound.size() * 4), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                        TINYGLTF_TYPE_SCALAR, count, kElementArrayBuffer);
    }

    // Four joint numbers per vertex, taken as they are: AddSkeleton lists the skin's joints in
    // enum order, so a Joint value is also its place in that list.
    int Joints(const std::vector<std::array<std::uint8_t, 4>>& joints) {
        return Accessor(Bytes(joints.data(), joints.size() * 4), TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                        TINYGLTF_TYPE_VEC4, static_cast<int>(joints.size()), kArrayBuffer);
    }

private:
    std::vector<unsigned char> Bytes(const void* data, std::size_t size) {
        std::vector<unsigned char> bytes(size);
        // An empty vector may hand out a null pointer, and memcpy must not be given one even for
        // zero bytes.
        if (size > 0) {
            std::memcpy(bytes.data(), data, size);
        }
        return bytes;
    }

    // Appends the bytes as a buffer view of their own with one accessor over it, starting at the
    // view's first byte. The two lists therefore grow together.
    int Accessor(const std::vector<unsigned char>& bytes, int componentType, int type, int count, int target) {
        std::vector<unsigned char>& data = model_.buffers.front().data;
        // glTF wants data aligned to its component size, and four bytes covers each type used
        // here. Three 16-bit indices take 6 bytes, so two zeros follow and the next view starts at
        // offset 8. The padding belongs to no view.
        while (data.size() % 4 != 0) {
            data.push_back(0);
        }
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = data.size();
        view.byteLength = bytes.size();
        view.target = target;
        data.insert(data.end(), bytes.begin(), bytes.end());
        model_.bufferViews.push_back(view);

        tinygltf::Accessor accessor;
        accessor.bufferView = static_cast<int>(model_.bufferViews.size()) - 1;
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = static_cast<std::size_t>(count);
        model_.accessors.push_back(accessor);
        return static_cast<int>(model_.accessors.size()) - 1;
    }

    tinygltf::Model model_;
};

// Materials are referred to by position, so the order of the calls in BuildGltf decides which
// number a mesh has to use.
void AddMaterial(tinygltf::Model& model, std::string_view name, double roughness) {
    // White, so that the vertex colours show as they are and a tint set at run time can always be
    // undone by setting white again.
    tinygltf::Material material;
    material.name = std::string(name);
    material.pbrMetallicRoughness.baseColorFactor = {1.0, 1.0, 1.0, 1.0};
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = roughness;
    model.materials.push_back(material);
}

// Turns one mesh into a glTF mesh with a single primitive and returns its index. Morph targets
// must hold one delta per vertex, in the same order as the positions.
int AddMesh(GlbBuilder& builder, std::string_view name, const MeshData& mesh, int material) {
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.material = material;
    primitive.attributes["POSITION"] = builder.Vec3s(mesh.positions, kArrayBuffer, true);
    primitive.attributes["NORMAL"] = builder.Vec3s(mesh.normals, kArrayBuffer, false);
    std::vector<float> colours;
    for (const glm::vec4& c : mesh.colours) {
        colours.insert(colours.end(), {c.r, c.g, c.b, c.a});
    }
    primitive.attributes["COLOR_0"] = builder.Floats(colours, TINYGLTF_TYPE_VEC4, 4, kArrayBuffer, false);
    // Meshes without joints, which Finish(false) produces, get no skin attributes at all, so their
    // node places them as rigid parts.
    if (!mesh.joints.empty()) {
        primitive.attributes["JOINTS_0"] = builder.Joints(mesh.joints);
        std::vector<float> weights;
        for (const glm::vec4& w : mesh.weights) {
            weights.insert(weights.end(), {w.x, w.y, w.z, w.w});
        }
        primitive.attributes["WEIGHTS_0"] = builder.Floats(weights, TINYGLTF_TYPE_VEC4, 4, kArrayBuffer, false);
    }
    primitive.indices = builder.Indices(mesh.indices, mesh.positions.size());

    tinygltf::Mesh out;
    out.name = std::string(name);
    tinygltf::Value::Array names;
    // Deltas, names and default weights are appended together, so entry i of each list describes
    // the same target.
    for (const MorphTarget& target : mesh.targets) {
        std::map<std::string, int> attributes;
        attributes["POSITION"] = builder.Vec3s(target.positionDeltas, kArrayBuffer, true);
        attributes["NORMAL"] = builder.Vec3s(target.normalDeltas, kArrayBuffer, false);
        primitive.targets.push_back(attributes);
        names.push_back(Text(target.name));
        // Weight 0 makes the mesh rest in its base shape until something drives the target.
        out.weights.push_back(0.0);
    }
    if (!names.empty()) {
        tinygltf::Value::Object extras;
        // Core glTF has no field for morph target names; `targetNames` in the mesh extras is the
        // common convention for them.
        extras["targetNames"] = tinygltf::Value(names);
        out.extras = tinygltf::Value(extras);
    }
    out.primitives.push_back(primitive);
    builder.model().meshes.push_back(out);
    return static_cast<int>(builder.model().meshes.size()) - 1;
}

// Converts a local pose to a mirrored node. Scale is copied unchanged, since reflecting across x
// and back leaves a scale along the axes as it was.
tinygltf::Node PoseNode(std::string_view name, const NodePose& pose) {
    tinygltf::Node node;
    node.name = std::string(name);
    const glm::vec3 t = Mirror(pose.translation);
    const glm::quat r = Mirror(pose.rotation);
    node.translation = {t.x, t.y, t.z};
    node.rotation = {r.x, r.y, r.z, r.w};
    // An absent scale means 1 in glTF, so the field is written only when it differs.
    if (pose.scale != glm::vec3(1.0f)) {
        node.scale = {pose.scale.x, pose.scale.y, pose.scale.z};
    }
    return node;
}

// Node 0 is the body, so joints start at 1: Hips (0) is node 1, Head (3) is node 4 and
// FrontShinRight (16) is node 17. Adding a node ahead of the skeleton would shift all of these.
int JointNode(Joint joint) {
    return 1 + static_cast<int>(Index(joint));
}

// Adds one node per joint and the skin that binds them. It must run when the body is the only
// node, or JointNode's numbers would not match.
void AddSkeleton(GlbBuilder& builder, const DinosaurModel& dino) {
    tinygltf::Model& model = builder.model();
    tinygltf::Skin skin;
    skin.name = "Skeleton";
    skin.skeleton = JointNode(Joint::Hips);
    std::vector<float> inverseBinds;
    for (std::size_t j = 0; j < kJointCount; ++j) {
        const Joint joint = static_cast<Joint>(j);
        const Joint parent = JointParent(joint);
        const glm::vec3 position = dino.jointPositions[j];
        NodePose pose;
        // Node translations are relative to the parent. With no bind rotations a subtraction is
        // enough: a parent at y 1.0 and a child at y 1.2 give 0.2. The hips are their own parent
        // and keep their model space position.
        pose.translation = parent == joint ? position : position - dino.jointPositions[Index(parent)];
        model.nodes.push_back(PoseNode(JointName(joint), pose));
        // A joint's parent comes earlier in the enum, so its node already exists here. The hips
        // are skipped, or they would become their own child.
        if (parent != joint) {
            model.nodes[static_cast<std::size_t>(JointNode(parent))].children.push_back(JointNode(joint));
        }
        skin.joints.push_back(JointNode(joint));
        // Bind poses carry no rotation, so the inverse bind matrix is a plain translation back.
        const glm::vec3 back = -Mirror(position);
        // Column by column, as glTF stores matrices, so the translation fills the last four
        // values. A joint at (0.2, 1, 0) is mirrored to (-0.2, 1, 0) and its matrix moves by (0.2,
        // -1, 0).
        inverseBinds.insert(inverseBinds.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, back.x, back.y, back.z, 1});
    }
    skin.inverseBindMatrices = builder.Floats(inverseBinds, TINYGLTF_TYPE_MAT4, 16, -1, false);
    model.skins.push_back(skin);
}

void AddHeadParts(tinygltf::Model& model, const DinosaurModel& dino) {
    auto& head = model.nodes[static_cast<std::size_t>(JointNode(Joint::Head))].children;
    auto add = [&](tinygltf::Node node) {
        model.nodes.push_back(std::move(node));
        head.push_back(static_cast<int>(model.nodes.size()) - 1);
    };
    tinygltf::Node left = PoseNode(kEyeLeftNode, dino.eyeLeftPose);
    // Meshes 1 and 2 are the left and right eye, following the order of the AddMesh calls in
    // BuildGltf.
    left.mesh = 1;
    add(left);
    tinygltf::Node right = PoseNode(kEyeRightNode, dino.eyeRightPose);
    right.mesh = 2;
    add(right);
    for (const Marker& marker : dino.markers) {
        add(PoseNode(marker.name, marker.pose));
    }
}

// Writes a clip as one animation: a rotation channel per track plus a translation channel for the
// hips. Each track and the hips offsets need as many entries as there are key times.
void AddClip(GlbBuilder& builder, const DinosaurModel& dino, const Clip& clip) {
    const StateClip& state = ClipOf(clip.motion);
    tinygltf::Animation animation;
    animation.name = std::string(state.clip);
    // One accessor of key times is shared by all samplers of the clip.
    const int input = builder.Floats(clip.times, TINYGLTF_TYPE_SCALAR, 1, -1, true);
    // Adds a sampler and the channel that plays it on a joint's node; the two are created in
    // pairs.
    auto channel = [&](int output, Joint joint, const char* path) {
        tinygltf::AnimationSampler sampler;
        sampler.input = input;
        sampler.output = output;
        sampler.interpolation = "LINEAR";
        animation.samplers.push_back(sampler);
        tinygltf::AnimationChannel out;
        out.sampler = static_cast<int>(animation.samplers.size()) - 1;
        out.target_node = JointNode(joint);
        out.target_path = path;
        animation.channels.push_back(out);
    };
    for (const RotationTrack& track : clip.rotations) {
        std::vector<float> values;
        for (const glm::quat& q : track.rotations) {
            const glm::quat m = Mirror(q);
            values.insert(values.end(), {m.x, m.y, m.z, m.w});
        }
        channel(builder.Floats(values, TINYGLTF_TYPE_VEC4, 4, -1, false), track.joint, "rotation");
    }
    std::vector<glm::vec3> hips;
    for (const glm::vec3& offset : clip.hipsOffsets) {
        // An animated translation replaces the node's own instead of adding to it, so the bind
        // position has to be included. Without it the hips would drop to the origin.
        hips.push_back(dino.jointPositions[Index(Joint::Hips)] + offset);
    }
    channel(builder.Vec3s(hips, -1, false), Joint::Hips, "translation");

    tinygltf::Value::Object extras;
    extras["state"] = tinygltf::Value(state.state);
    extras["loop"] = tinygltf::Value(state.loop);
    // Only clips that follow the speed name the parameter; for the others the key is left out.
    if (state.followsSpeed) {
        extras["speedParameter"] = Text(kSpeedParameter);
    }
    animation.extras = tinygltf::Value(extras);
    builder.model().animations.push_back(animation);
}

// An empty `value` leaves the "default" key out, as for the trigger. Defaults are stored as real
// numbers, even for the int parameter.
tinygltf::Value Parameter(std::string_view name, std::string_view kind, std::optional<double> value) {
    tinygltf::Value::Object parameter;
    parameter["name"] = Text(name);
    parameter["kind"] = Text(kind);
    if (value) {
        parameter["default"] = tinygltf::Value(*value);
    }
    return tinygltf::Value(parameter);
}

// How the rig drives these clips; the importer sets an animator up from it unless the template
// already describes its own states.
tinygltf::Value AnimatorSetup() {
    tinygltf::Value::Object animator;
    animator["stateParameter"] = Text(kStateParameter);
    animator["resetTrigger"] = Text(kResetTrigger);
    animator["defaultState"] = tinygltf::Value(0);
    animator["parameters"] = tinygltf::Value(tinygltf::Value::Array{Parameter(kStateParameter, "int", 0.0),
                                                                    Parameter(kResetTrigger, "trigger", std::nullopt),
                                                                    Parameter(kSpeedParameter, "float", 1.0)});
    tinygltf::Value::Object extras;
    extras["animator"] = tinygltf::Value(animator);
    return tinygltf::Value(extras);
}

// Assembles the whole scene. The literal mesh, material, skin and node numbers in this function
// and its helpers all rest on the order of these calls.
tinygltf::Model BuildGltf(const DinosaurModel& dino) {
    GlbBuilder builder;
    tinygltf::Model& model = builder.model();
    model.asset.version = "2.0";
    model.asset.generator = "dinogrove-models";
    AddMaterial(model, kBodyMaterial, 0.85);
    AddMaterial(model, kEyeMaterial, 0.35);
    AddMesh(builder, kBodyNode, dino.body, 0);
    AddMesh(builder, kEyeLeftNode, dino.eyeLeft, 1);
    AddMesh(builder, kEyeRightNode, dino.eyeRight, 1);

    tinygltf::Node body;
    body.name = std::string(kBodyNode);
    body.mesh = 0;
    body.skin = 0;
    model.nodes.push_back(body);
    AddSkeleton(builder, dino);
    AddHeadParts(model, dino);
    for (const Clip& clip : dino.clips) {
        AddClip(builder, dino, clip);
    }
    tinygltf::Scene scene;
    scene.name = dino.displayName;
    // The skinned body sits beside the skeleton, not under it: glTF ignores the transform of a
    // skinned mesh's node and places the vertices by the joints alone.
    scene.nodes = {0, JointNode(Joint::Hips)};
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    model.extras = AnimatorSetup();
    // `model` refers into the local builder, so returning it copies the whole model out.
    return model;
}

} // namespace

std::vector<unsigned char> EncodeGlb(const DinosaurModel& model) {
    const tinygltf::Model gltf = BuildGltf(model);
    tinygltf::TinyGLTF writer;
    std::ostringstream stream;
    // The two flags turn pretty printing off and the binary container on.
    writer.WriteGltfSceneToStream(&gltf, stream, false, true);
    const std::string bytes = stream.str();
    return {bytes.begin(), bytes.end()};
}

std::string WriteGlb(const DinosaurModel& model, const std::filesystem::path& path) {
    const std::vector<unsigned char> bytes = EncodeGlb(model);
    std::error_code error;
    if (path.has_parent_path()) {
        // A failure here is not reported on its own: if the folder is missing, opening the
        // temporary file fails and the write check below returns the message.
        std::filesystem::create_directories(path.parent_path(), error);
    }
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        // The stream lives in its own block so that it is flushed and closed before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            return path.string() + ": cannot write the file";
        }
    }
    // The temporary file lies next to the target, so the rename stays within one directory.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        // This overwrites the rename's error code, which the message does not use.
        std::filesystem::remove(temporary, error);
        return path.string() + ": cannot replace the file";
    }
    return "";
}

} // namespace dino::models
