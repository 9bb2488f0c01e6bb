/*
 * Encodes one prop as a glTF model in memory and puts the bytes on disk. BuildGltf mirrors the
 * mesh, hands each array to a BufferPacker and links the accessor numbers it gets back into one
 * primitive, mesh, node and scene. EncodeGlb serialises that model to bytes, and WriteGlb stores
 * them under a temporary name before renaming. Disk errors come back as text, with an empty string
 * for success.
 */
#include "tools/propmodels/GlbWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include <tiny_gltf.h>

namespace dino::props {
namespace {

constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// Packs all arrays into the model's one buffer, adding a view and an accessor per call and
// returning the accessor's number. It holds the model by reference, so the model must outlive it,
// and the constructor adds the buffer that Accessor later writes to.
class BufferPacker {
public:
    explicit BufferPacker(tinygltf::Model& model) : model_(model) { model_.buffers.emplace_back(); }

    // The type and the component count must agree, as VEC3 with 3 does: 36 floats then make a
    // count of 12.
    int Floats(const std::vector<float>& values, int type, int components, bool bounds) {
        const int count = static_cast<int>(values.size()) / components;
        const int index = Accessor(values.data(), values.size() * sizeof(float), TINYGLTF_COMPONENT_TYPE_FLOAT, type,
                                   count, kArrayBuffer);
        // glTF requires bounds on POSITION, so only that caller asks for them. An empty array gets
        // none, which keeps the starting extremes out of the file.
        if (bounds && count > 0) {
            tinygltf::Accessor& accessor = model_.accessors[static_cast<std::size_t>(index)];
            accessor.minValues.assign(static_cast<std::size_t>(components), 1e30);
            accessor.maxValues.assign(static_cast<std::size_t>(components), -1e30);
            for (std::size_t i = 0; i < values.size(); ++i) {
                // Values are interleaved, so the remainder picks the axis: with 3 components,
                // value 4 is the second corner's y.
                const std::size_t c = i % static_cast<std::size_t>(components);
                accessor.minValues[c] = std::min(accessor.minValues[c], static_cast<double>(values[i]));
                accessor.maxValues[c] = std::max(accessor.maxValues[c], static_cast<double>(values[i]));
            }
        }
        return index;
    }

    int Indices(const std::vector<std::uint32_t>& indices, std::size_t vertexCount) {
        const int count = static_cast<int>(indices.size());
        // Indices stay below the vertex count, so the highest short is 65534. That leaves out
        // 65535, which glTF does not allow as a 16-bit index.
        if (vertexCount <= 0xFFFF) {
            const std::vector<std::uint16_t> shorts(indices.begin(), indices.end());
            return Accessor(shorts.data(), shorts.size() * 2, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                            TINYGLTF_TYPE_SCALAR, count, kElementArrayBuffer);
        }
        return Accessor(indices.data(), indices.size() * 4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                        count, kElementArrayBuffer);
    }

private:
    int Accessor(const void* bytes, std::size_t size, int componentType, int type, int count, int target) {
        std::vector<unsigned char>& data = model_.buffers.front().data;
        // Pads to a multiple of 4, as glTF wants offsets aligned to the component size: after 6
        // bytes of data the next array starts at 8. The offset is read after the padding, and the
        // view's length leaves it out.
        while (data.size() % 4 != 0) {
            data.push_back(0);
        }
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = data.size();
        view.byteLength = size;
        view.target = target;
        const auto* first = static_cast<const unsigned char*>(bytes);
        data.insert(data.end(), first, first + size);
        model_.bufferViews.push_back(view);

        tinygltf::Accessor accessor;
        accessor.bufferView = static_cast<int>(model_.bufferViews.size()) - 1;
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = static_cast<std::size_t>(count);
        model_.accessors.push_back(accessor);
        return static_cast<int>(model_.accessors.size()) - 1;
    }

    tinygltf::Model& model_;
};

// Serves positions and normals alike: a reflection across x flips the x of both, so normals stay
// perpendicular to their faces and keep their length.
std::vector<float> MirroredVec3s(const std::vector<glm::vec3>& values) {
    std::vector<float> flat;
    flat.reserve(values.size() * 3);
    for (const glm::vec3& v : values) {
        flat.insert(flat.end(), {-v.x, v.y, v.z});
    }
    return flat;
}

// The zeros used as references below hold because each list receives exactly one entry.
tinygltf::Model BuildGltf(const PropModel& prop) {
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "dinogrove-props";
    BufferPacker packer(model);

    // White, so that the vertex colours show as they are and a tint set at run time can always be
    // undone by setting white again.
    tinygltf::Material material;
    material.name = "Prop";
    material.pbrMetallicRoughness.baseColorFactor = {1.0, 1.0, 1.0, 1.0};
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 0.9;
    model.materials.push_back(material);

    const FacetMesh& mesh = prop.mesh;
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.material = 0;
    primitive.attributes["POSITION"] = packer.Floats(MirroredVec3s(mesh.positions), TINYGLTF_TYPE_VEC3, 3, true);
    primitive.attributes["NORMAL"] = packer.Floats(MirroredVec3s(mesh.normals), TINYGLTF_TYPE_VEC3, 3, false);
    std::vector<float> colours;
    colours.reserve(mesh.colours.size() * 4);
    for (const glm::vec4& c : mesh.colours) {
        colours.insert(colours.end(), {c.r, c.g, c.b, c.a});
    }
    primitive.attributes["COLOR_0"] = packer.Floats(colours, TINYGLTF_TYPE_VEC4, 4, false);
    // Mirroring turns the winding around; swap two corners of every triangle to undo it.
    std::vector<std::uint32_t> wound = mesh.indices;
    // Corners (0, 1, 2) become (0, 2, 1). Only the copied indices change, so each corner keeps its
    // own normal and colour.
    for (std::size_t i = 0; i + 2 < wound.size(); i += 3) {
        std::swap(wound[i + 1], wound[i + 2]);
    }
    primitive.indices = packer.Indices(wound, mesh.positions.size());

    tinygltf::Mesh out;
    out.name = prop.nodeName;
    out.primitives.push_back(primitive);
    model.meshes.push_back(out);

    tinygltf::Node node;
    node.name = prop.nodeName;
    node.mesh = 0;
    // Without a translation glTF places the node at its parent's origin, so a zero offset needs no
    // entry.
    if (prop.nodeOffset != glm::vec3(0.0f)) {
        // 0 - x rather than -x: a centred node keeps +0, not -0, in the file.
        node.translation = {0.0 - prop.nodeOffset.x, prop.nodeOffset.y, prop.nodeOffset.z};
    }
    model.nodes.push_back(node);

    tinygltf::Scene scene;
    scene.name = prop.nodeName;
    scene.nodes = {0};
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    return model;
}

} // namespace

std::vector<unsigned char> EncodeGlb(const PropModel& prop) {
    const tinygltf::Model gltf = BuildGltf(prop);
    tinygltf::TinyGLTF writer;
    std::ostringstream stream;
    // The two flags turn pretty-printing off and the binary container on.
    writer.WriteGltfSceneToStream(&gltf, stream, false, true);
    const std::string bytes = stream.str();
    return {bytes.begin(), bytes.end()};
}

std::string WriteGlb(const PropModel& prop, const std::filesystem::path& path) {
    const std::vector<unsigned char> bytes = EncodeGlb(prop);
    std::error_code error;
    // A bare file name has no parent, and asking for an empty folder path would fail. A folder
    // that already exists is no error.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) {
            return path.string() + ": cannot create its folder (" + error.message() + ")";
        }
    }
    // Kept beside the target so that the rename stays within one folder.
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        // The inner scope closes the stream, pushing out what it still buffers, before the rename
        // below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Covers a failed open too, since a stream that never opened stays failed through the
        // write.
        if (!out) {
            std::filesystem::remove(temporary, error);
            return path.string() + ": cannot write the file";
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        // This reuses the error variable, so the rename's own reason is gone by the time the
        // message is built.
        std::filesystem::remove(temporary, error);
        return path.string() + ": cannot replace the file";
    }
    return "";
}

} // namespace dino::props
