/*
 * Builds the model's meshes, materials and skins from a parsed glTF file, in the game's mirrored
 * space. ConvertMeshes converts materials and skins first, then walks the file's nodes and builds
 * a mesh when a node in the scene first uses it. Building has two passes: the primitives are read
 * and checked into PrimitiveData, then appended to one shared mesh with a submesh and a material
 * for each. A mesh used with a skin becomes a copy holding that skin's bind poses. Nodes must be
 * converted beforehand, since nodeOf links file nodes to model nodes.
 */
#include <cmath>
#include <map>
#include <utility>

#include <tiny_gltf.h>

#include "platform/internal/models/GltfAccessors.h"
#include "platform/internal/models/GltfImport.h"
#include "platform/internal/models/GltfSpace.h"

namespace dino::gltf {
namespace {

// Gives error messages something to point at even when the mesh has no name, by falling back to
// its index in the file.
std::string MeshName(const tinygltf::Mesh& mesh, int index) {
    return mesh.name.empty() ? "mesh " + std::to_string(index) : "mesh \"" + mesh.name + "\"";
}

int Attribute(const tinygltf::Primitive& primitive, const char* name) {
    const auto it = primitive.attributes.find(name);
    // Accessor indices start at 0, so -1 can stand for an absent attribute, and callers test the
    // sign.
    return it == primitive.attributes.end() ? -1 : it->second;
}

int TargetAttribute(const std::map<std::string, int>& target, const char* name) {
    const auto it = target.find(name);
    return it == target.end() ? -1 : it->second;
}

std::vector<Vector3> MirroredVectors(const std::vector<float>& flat) {
    std::vector<Vector3> out;
    out.reserve(flat.size() / 3);
    for (std::size_t i = 0; i + 2 < flat.size(); i += 3) {
        out.push_back(MirrorVector(flat[i], flat[i + 1], flat[i + 2]));
    }
    return out;
}

// Computes normals for the vertices from firstVertex on, using the triangles from firstIndex on.
// The positions and the rebased indices of the primitive must already be in the mesh, and its
// indices must not reach below firstVertex, or finished normals of earlier primitives would be
// added to.
void AddSmoothNormals(Mesh& mesh, std::size_t firstVertex, std::size_t firstIndex) {
    mesh.normals.resize(mesh.positions.size());
    for (std::size_t i = firstIndex; i + 2 < mesh.indices.size(); i += 3) {
        const Vector3& a = mesh.positions[mesh.indices[i]];
        const Vector3& b = mesh.positions[mesh.indices[i + 1]];
        const Vector3& c = mesh.positions[mesh.indices[i + 2]];
        // The cross product is left unnormalised on purpose of weighting: its length is twice the
        // triangle's area, so large faces pull a shared vertex's normal more than small ones.
        const Vector3 face = Cross(b - a, c - a);
        for (std::size_t k = 0; k < 3; ++k) {
            mesh.normals[mesh.indices[i + k]] += face;
        }
    }
    for (std::size_t v = firstVertex; v < mesh.normals.size(); ++v) {
        // A vertex that no triangle uses, or whose faces have no area or cancel out, has a zero
        // sum with no direction to normalise; it gets the up vector instead.
        mesh.normals[v] = mesh.normals[v].LengthSquared() > 0.0f ? mesh.normals[v].Normalized() : Vector3::Up();
    }
}

// What one primitive adds; the mesh gets it only once all of it has been read.
struct PrimitiveData {
    // The position count is the reference the other per-vertex lists are checked against. An empty
    // list of normals, colours or joints means the primitive has none; Append then computes
    // normals or fills in white where needed.
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Color> colors;
    std::vector<std::array<std::uint16_t, 4>> joints;
    std::vector<std::array<float, 4>> weights;
    std::vector<std::uint32_t> indices;
    // One pair per blend shape: position deltas, then normal deltas. The second list stays empty
    // when the file gives no normals for the shape.
    std::vector<std::pair<std::vector<Vector3>, std::vector<Vector3>>> targets;
};

bool ReadTargets(const tinygltf::Model& file, const tinygltf::Primitive& primitive, std::size_t vertices,
                 PrimitiveData& data, std::string& error) {
    for (const auto& target : primitive.targets) {
        std::vector<float> flat;
        // A shape without POSITION keeps this list of one default delta per vertex, so it still
        // passes the count check and stays aligned with the mesh.
        std::vector<Vector3> positions(vertices);
        std::vector<Vector3> normals;
        if (const int index = TargetAttribute(target, "POSITION"); index >= 0) {
            if (!ReadFloats(file, index, 3, flat, error)) {
                return false;
            }
            // Deltas are differences between points, so they are mirrored the same way as the
            // positions they are added to.
            positions = MirroredVectors(flat);
        }
        if (const int index = TargetAttribute(target, "NORMAL"); index >= 0) {
            if (!ReadFloats(file, index, 3, flat, error)) {
                return false;
            }
            normals = MirroredVectors(flat);
        }
        if (positions.size() != vertices || (!normals.empty() && normals.size() != vertices)) {
            error = "a blend shape has a different number of vertices than its mesh";
            return false;
        }
        data.targets.emplace_back(std::move(positions), std::move(normals));
    }
    return true;
}

bool ReadSkinning(const tinygltf::Model& file, const tinygltf::Primitive& primitive, std::size_t vertices,
                  PrimitiveData& data, std::string& error) {
    const int joints = Attribute(primitive, "JOINTS_0");
    const int weights = Attribute(primitive, "WEIGHTS_0");
    // Joints without weights, or weights without joints, cannot be used, so one alone is an error
    // while neither simply means an unskinned primitive.
    if ((joints < 0) != (weights < 0)) {
        error = "JOINTS_0 and WEIGHTS_0 must come together";
        return false;
    }
    if (joints < 0) {
        return true;
    }
    std::vector<float> flat;
    // Joint numbers are not range-checked here, because the same mesh may be used with several
    // skins; Skinned checks them against the skin in question.
    if (!ReadJoints(file, joints, data.joints, error) || !ReadFloats(file, weights, 4, flat, error)) {
        return false;
    }
    for (std::size_t i = 0; i + 3 < flat.size(); i += 4) {
        data.weights.push_back({flat[i], flat[i + 1], flat[i + 2], flat[i + 3]});
    }
    if (data.joints.size() != vertices || data.weights.size() != vertices) {
        error = "the skinning data has a different number of vertices than the positions";
        return false;
    }
    return true;
}

bool ReadIndexList(const tinygltf::Model& file, const tinygltf::Primitive& primitive, std::size_t vertices,
                   PrimitiveData& data, std::string& error) {
    if (primitive.indices >= 0) {
        if (!ReadIndices(file, primitive.indices, data.indices, error)) {
            return false;
        }
    } else {
        // Without an index list the vertices are taken in order, three per triangle, so 6 vertices
        // give the indices 0 to 5.
        for (std::size_t i = 0; i < vertices; ++i) {
            data.indices.push_back(static_cast<std::uint32_t>(i));
        }
    }
    if (data.indices.size() % 3 != 0) {
        error = "the triangle list has a number of indices that is not a multiple of 3";
        return false;
    }
    for (std::uint32_t index : data.indices) {
        // Later code uses these indices to address positions and normals directly, so each must be
        // below the vertex count: with 24 vertices, 23 is the highest accepted.
        if (index >= vertices) {
            error = "a triangle uses vertex " + std::to_string(index) + " of " + std::to_string(vertices);
            return false;
        }
    }
    // Mirroring turned the winding around; swapping two corners turns it back.
    for (std::size_t i = 0; i + 2 < data.indices.size(); i += 3) {
        // The triangles 0 1 2 and 3 4 5 become 0 2 1 and 3 5 4. This comes before Append, so
        // computed normals are based on the restored winding too.
        std::swap(data.indices[i + 1], data.indices[i + 2]);
    }
    return true;
}

bool ReadPrimitive(const tinygltf::Model& file, const tinygltf::Primitive& primitive, PrimitiveData& data,
                   std::string& error) {
    // A mode of -1 means the file did not state one, and glTF's default is triangles.
    if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1) {
        error = "only triangle lists are supported";
        return false;
    }
    std::vector<float> flat;
    const int position = Attribute(primitive, "POSITION");
    if (position < 0) {
        error = "a primitive has no POSITION";
        return false;
    }
    if (!ReadFloats(file, position, 3, flat, error)) {
        return false;
    }
    data.positions = MirroredVectors(flat);
    const std::size_t vertices = data.positions.size();
    if (const int normal = Attribute(primitive, "NORMAL"); normal >= 0) {
        if (!ReadFloats(file, normal, 3, flat, error)) {
            return false;
        }
        data.normals = MirroredVectors(flat);
    }
    if (const int color = Attribute(primitive, "COLOR_0"); color >= 0) {
        if (!ReadFloats(file, color, 4, flat, error, true)) {
            return false;
        }
        for (std::size_t i = 0; i + 3 < flat.size(); i += 4) {
            data.colors.push_back({flat[i], flat[i + 1], flat[i + 2], flat[i + 3]});
        }
    }
    // Normals and colours are optional, so an empty list passes; one that is present must match
    // the positions one to one, since Append joins the lists by vertex.
    if ((!data.normals.empty() && data.normals.size() != vertices) ||
        (!data.colors.empty() && data.colors.size() != vertices)) {
        error = "the attributes of a primitive have different vertex counts";
        return false;
    }
    // The triangles come after the positions because their indices are checked against the vertex
    // count. The first failing step stops the chain and leaves its message in error.
    return ReadSkinning(file, primitive, vertices, data, error) &&
           ReadIndexList(file, primitive, vertices, data, error) && ReadTargets(file, primitive, vertices, data, error);
}

// Adds one primitive to the end of the shared mesh, keeping the per-vertex lists the same length
// as the positions. The mesh's blendShapes must already have an entry for each target of the
// primitive, and anyColors must be the same for all primitives of the mesh. Missing colours and
// normal deltas are filled into data itself.
void Append(Mesh& mesh, PrimitiveData& data, bool anyColors) {
    // Taken before anything is added: the number of vertices already there is what the primitive's
    // own indices must be shifted by. With 100 vertices present, its index 5 becomes 105.
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    const std::size_t firstIndex = mesh.indices.size();
    mesh.positions.insert(mesh.positions.end(), data.positions.begin(), data.positions.end());
    if (anyColors) {
        mesh.colors.resize(base, Color::White());
        if (data.colors.empty()) {
            // One coloured primitive gives the whole mesh a colour list, so those without colours
            // need white to keep later vertices lined up with their own colours.
            data.colors.assign(data.positions.size(), Color::White());
        }
        mesh.colors.insert(mesh.colors.end(), data.colors.begin(), data.colors.end());
    }
    mesh.boneIndices.insert(mesh.boneIndices.end(), data.joints.begin(), data.joints.end());
    mesh.boneWeights.insert(mesh.boneWeights.end(), data.weights.begin(), data.weights.end());
    for (std::uint32_t index : data.indices) {
        mesh.indices.push_back(base + index);
    }
    // A submesh is a start and a count in the index list: 12 indices added after 36 give {36, 12}.
    // No vertex offset is needed, because the indices were already shifted.
    mesh.subMeshes.push_back({static_cast<std::uint32_t>(firstIndex), static_cast<std::uint32_t>(data.indices.size())});
    if (data.normals.empty()) {
        mesh.normals.resize(base);
        // Must follow the appending of positions and indices above, since the normals are computed
        // from the mesh and not from data.
        AddSmoothNormals(mesh, base, firstIndex);
    } else {
        mesh.normals.resize(base);
        mesh.normals.insert(mesh.normals.end(), data.normals.begin(), data.normals.end());
    }
    for (std::size_t t = 0; t < data.targets.size(); ++t) {
        BlendShape& shape = mesh.blendShapes[t];
        shape.positionDeltas.insert(shape.positionDeltas.end(), data.targets[t].first.begin(),
                                    data.targets[t].first.end());
        std::vector<Vector3>& normals = data.targets[t].second;
        if (normals.empty()) {
            // Other primitives may have normal deltas for this shape, so a missing list is filled
            // with default ones to keep the shape's two lists equally long.
            normals.assign(data.positions.size(), Vector3{});
        }
        shape.normalDeltas.insert(shape.normalDeltas.end(), normals.begin(), normals.end());
    }
}

std::vector<std::string> TargetNames(const tinygltf::Mesh& mesh, std::size_t count) {
    std::vector<std::string> names;
    const tinygltf::Value& extras = mesh.extras;
    if (extras.IsObject() && extras.Has("targetNames")) {
        const tinygltf::Value& list = extras.Get("targetNames");
        // The names live in the extras, which nothing ties to the real number of shapes. A list of
        // another length is ignored as a whole, because it would be unclear which name belongs to
        // which shape.
        if (list.IsArray() && list.ArrayLen() == count) {
            for (std::size_t i = 0; i < count; ++i) {
                const tinygltf::Value& name = list.Get(static_cast<int>(i));
                // An entry that is not a string gets a numbered name without affecting its
                // neighbours, so a bad second entry becomes "Shape 1".
                names.push_back(name.IsString() ? name.Get<std::string>() : "Shape " + std::to_string(i));
            }
            return names;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        names.push_back("Shape " + std::to_string(i));
    }
    return names;
}

bool BuildMesh(const tinygltf::Model& file, int index, const std::vector<std::shared_ptr<const Material>>& materials,
               ModelMesh& out, std::string& error) {
    const tinygltf::Mesh& source = file.meshes[static_cast<std::size_t>(index)];
    auto mesh = std::make_shared<Mesh>();
    mesh->name = source.name;
    // All primitives are read before any is appended, because whether the mesh needs colours
    // depends on every one of them.
    std::vector<PrimitiveData> primitives(source.primitives.size());
    bool anyColors = false;
    for (std::size_t p = 0; p < source.primitives.size(); ++p) {
        if (!ReadPrimitive(file, source.primitives[p], primitives[p], error)) {
            error = MeshName(source, index) + ": " + error;
            return false;
        }
        // Primitives are compared with the first one. Append indexes the shapes by target number
        // and adds joints straight on, so a mix would leave shape deltas or bone data shorter than
        // the positions and shift them to the wrong vertices.
        const bool sameTargets = primitives[p].targets.size() == primitives.front().targets.size();
        const bool sameSkinning = primitives[p].joints.empty() == primitives.front().joints.empty();
        if (!sameTargets || !sameSkinning) {
            error = MeshName(source, index) + ": its primitives differ in blend shapes or skinning";
            return false;
        }
        anyColors = anyColors || !primitives[p].colors.empty();
    }
    const std::size_t targetCount = primitives.empty() ? 0 : primitives.front().targets.size();
    for (const std::string& name : TargetNames(source, targetCount)) {
        mesh->blendShapes.push_back({name, {}, {}});
    }
    for (std::size_t p = 0; p < primitives.size(); ++p) {
        Append(*mesh, primitives[p], anyColors);
        const int material = source.primitives[p].material;
        const bool known = material >= 0 && static_cast<std::size_t>(material) < materials.size();
        // Pushed in step with Append's submesh, so material p belongs to submesh p. A primitive
        // with no material, or with an index out of range, gets a default one to keep that
        // pairing.
        out.materials.push_back(known ? materials[static_cast<std::size_t>(material)]
                                      : std::make_shared<const Material>());
    }
    out.mesh = std::move(mesh);
    return true;
}

// Keeps the file's order, so a primitive's material index can be used on the result directly.
std::vector<std::shared_ptr<const Material>> ConvertMaterials(const tinygltf::Model& file) {
    std::vector<std::shared_ptr<const Material>> materials;
    for (const tinygltf::Material& source : file.materials) {
        Material material;
        material.name = source.name;
        const std::vector<double>& c = source.pbrMetallicRoughness.baseColorFactor;
        if (c.size() == 4) {
            material.color = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                              static_cast<float>(c[3])};
        }
        // Smoothness is the complement of glTF's roughness: 0.25 rough becomes 0.75 smooth.
        material.smoothness = 1.0f - static_cast<float>(source.pbrMetallicRoughness.roughnessFactor);
        materials.push_back(std::make_shared<const Material>(material));
    }
    return materials;
}

// Converts all the file's skins in order, used or not, so that file skin s, model.skins[s] and
// bindPoses[s] go together. A joint outside the scene fails the file even if no node uses the
// skin.
bool ConvertSkins(const tinygltf::Model& file, const std::vector<int>& nodeOf, Model& model,
                  std::vector<std::vector<Matrix4x4>>& bindPoses, std::string& error) {
    for (std::size_t s = 0; s < file.skins.size(); ++s) {
        const tinygltf::Skin& source = file.skins[s];
        ModelSkin skin;
        for (int joint : source.joints) {
            if (joint < 0 || static_cast<std::size_t>(joint) >= nodeOf.size() ||
                nodeOf[static_cast<std::size_t>(joint)] < 0) {
                error =
                    "skin " + std::to_string(s) + " uses node " + std::to_string(joint) + ", which is not in the scene";
                return false;
            }
            skin.joints.push_back(nodeOf[static_cast<std::size_t>(joint)]);
        }
        const bool hasSkeleton = source.skeleton >= 0 && static_cast<std::size_t>(source.skeleton) < nodeOf.size();
        // Ends up as -1 both when the file names no valid skeleton node and when that node is not
        // in the scene. Unlike a joint, a missing skeleton is not an error.
        skin.skeleton = hasSkeleton ? nodeOf[static_cast<std::size_t>(source.skeleton)] : -1;
        // A skin without an accessor for its matrices keeps these default poses, one per joint.
        std::vector<Matrix4x4> poses(skin.joints.size());
        if (source.inverseBindMatrices >= 0) {
            std::vector<float> flat;
            if (!ReadFloats(file, source.inverseBindMatrices, 16, flat, error)) {
                return false;
            }
            // Each joint takes 16 floats, so 2 joints need at least 32. Surplus matrices are
            // accepted and ignored.
            if (flat.size() < 16 * poses.size()) {
                error = "skin " + std::to_string(s) + " has fewer bind matrices than joints";
                return false;
            }
            for (std::size_t j = 0; j < poses.size(); ++j) {
                poses[j] = MirrorMatrix(&flat[16 * j]);
            }
        }
        model.skins.push_back(std::move(skin));
        bindPoses.push_back(std::move(poses));
    }
    return true;
}

// The mesh as a skinned mesh of `skin`: its bind poses, with every joint index checked.
bool Skinned(const ModelMesh& base, const std::vector<Matrix4x4>& poses, int skin, ModelMesh& out, std::string& error) {
    for (const auto& joints : base.mesh->boneIndices) {
        for (std::uint16_t joint : joints) {
            if (joint >= poses.size()) {
                error = "a vertex of mesh \"" + base.mesh->name + "\" uses joint " + std::to_string(joint) +
                        " of skin " + std::to_string(skin) + ", which has " + std::to_string(poses.size());
                return false;
            }
        }
    }
    // The mesh is copied because base is shared by other nodes, which may use it with another skin
    // or none; setting the poses in place would affect them too.
    auto mesh = std::make_shared<Mesh>(*base.mesh);
    mesh->bindPoses = poses;
    out.mesh = std::move(mesh);
    out.materials = base.materials;
    return true;
}

} // namespace

bool ConvertMeshes(const tinygltf::Model& file, const std::vector<int>& nodeOf, Model& model, std::string& error) {
    const std::vector<std::shared_ptr<const Material>> materials = ConvertMaterials(file);
    std::vector<std::vector<Matrix4x4>> bindPoses;
    if (!ConvertSkins(file, nodeOf, model, bindPoses, error)) {
        return false;
    }
    std::map<int, ModelMesh> built;                  // file mesh → mesh as read
    std::map<std::pair<int, int>, int> variantIndex; // (file mesh, skin) → model mesh
    for (std::size_t i = 0; i < file.nodes.size(); ++i) {
        const tinygltf::Node& node = file.nodes[i];
        // Nodes outside the scene are skipped, so a mesh that only they use is never read and its
        // errors do not matter.
        if (nodeOf[i] < 0 || node.mesh < 0) {
            continue;
        }
        if (static_cast<std::size_t>(node.mesh) >= file.meshes.size() ||
            (node.skin >= 0 && static_cast<std::size_t>(node.skin) >= file.skins.size())) {
            error = "node " + std::to_string(i) + " names a missing mesh or skin";
            return false;
        }
        // A mesh is read from the file once, however many nodes use it; the skinned variants are
        // made from this cached result.
        if (!built.count(node.mesh) && !BuildMesh(file, node.mesh, materials, built[node.mesh], error)) {
            return false;
        }
        const ModelMesh& base = built[node.mesh];
        const auto key = std::make_pair(node.mesh, node.skin);
        // If three nodes use mesh 0, one without a skin and two with skin 0, the keys are (0, -1)
        // and (0, 0): two model meshes, the second shared by two nodes.
        if (!variantIndex.count(key)) {
            ModelMesh variant = base;
            if (node.skin >= 0 &&
                !Skinned(base, bindPoses[static_cast<std::size_t>(node.skin)], node.skin, variant, error)) {
                return false;
            }
            variantIndex[key] = static_cast<int>(model.meshes.size());
            model.meshes.push_back(std::move(variant));
        }
        ModelNode& target = model.nodes[static_cast<std::size_t>(nodeOf[i])];
        target.mesh = variantIndex[key];
        // The file's skin index needs no translation, since ConvertSkins kept the order; -1 still
        // means no skin.
        target.skin = node.skin;
        // A node's own weights replace the mesh's defaults as a whole, as glTF prescribes.
        const std::vector<double>& weights =
            node.weights.empty() ? file.meshes[static_cast<std::size_t>(node.mesh)].weights : node.weights;
        for (double w : weights) {
            // Scaled to the game's 0 to 100 range, matching the animation curves, so 0.5 becomes
            // 50. A weight that is not finite is read as 0 instead of failing the file.
            target.weights.push_back(std::isfinite(w) ? static_cast<float>(w * 100.0) : 0.0f);
        }
    }
    return true;
}

} // namespace dino::gltf
