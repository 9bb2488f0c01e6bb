/*
 * Copies glTF accessor data into plain vectors. Each reader first has Locate resolve the accessor,
 * its buffer view and its buffer into a View, then checks that the component type and count suit
 * its purpose, and only then fetches elements through Component or Unsigned. Those two do no
 * bounds checks of their own, so they may be given only a View that Locate accepted and an element
 * below its count.
 */
#include "platform/internal/models/GltfAccessors.h"

#include <algorithm>
#include <cstring>

#include <tiny_gltf.h>

namespace dino::gltf {
namespace {

// Where an accessor's elements lie and how to decode them. Locate must start from a fresh one, as
// it leaves data at null for an accessor without a buffer view.
struct View {
    const unsigned char* data = nullptr; // null: the accessor has no buffer view and reads as zeros
    std::size_t stride = 0;
    std::size_t count = 0;
    int componentType = 0;
    int components = 0;
    bool normalized = false;
};

// Bytes per component; 0 marks a type not handled here, which Locate turns into an error.
std::size_t ComponentSize(int componentType) {
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    case TINYGLTF_COMPONENT_TYPE_INT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
    default:
        return 0;
    }
}

int ComponentsOf(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR:
        return 1;
    case TINYGLTF_TYPE_VEC2:
        return 2;
    case TINYGLTF_TYPE_VEC3:
        return 3;
    case TINYGLTF_TYPE_VEC4:
        return 4;
    case TINYGLTF_TYPE_MAT2:
        return 4;
    case TINYGLTF_TYPE_MAT3:
        return 9;
    case TINYGLTF_TYPE_MAT4:
        return 16;
    default:
        return 0;
    }
}

std::string Name(int index) {
    return "accessor " + std::to_string(index);
}

// Fills the view, or returns false with a message. The checks go from accessor to buffer view to
// buffer, as each index must be proven before it is followed.
bool Locate(const tinygltf::Model& model, int index, View& view, std::string& error) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
        error = "missing " + Name(index);
        return false;
    }
    const tinygltf::Accessor& accessor = model.accessors[static_cast<std::size_t>(index)];
    // Sparse accessors replace some elements from a second list, so reading the base data alone
    // would give wrong values.
    if (accessor.sparse.isSparse) {
        error = Name(index) + " is sparse, which is not supported";
        return false;
    }
    const std::size_t componentSize = ComponentSize(accessor.componentType);
    view.components = ComponentsOf(accessor.type);
    if (componentSize == 0 || view.components == 0) {
        error = Name(index) + " has an unknown component type or element type";
        return false;
    }
    view.componentType = accessor.componentType;
    view.normalized = accessor.normalized;
    view.count = accessor.count;
    const std::size_t elementSize = componentSize * static_cast<std::size_t>(view.components);
    if (accessor.bufferView < 0) {
        // Allowed by glTF: every element is zero. Bound the count so a tiny file cannot ask for
        // gigabytes.
        if (view.count > (1u << 24)) {
            // The limit is 16777216 elements. Accessors with a buffer view need no such limit,
            // since their count is held to the bytes present.
            error = Name(index) + " has too many elements";
            return false;
        }
        // The null data pointer makes Component and Unsigned return zero before they use the
        // stride, which is not set on this path.
        return true;
    }
    if (static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size()) {
        error = Name(index) + " names a missing buffer view";
        return false;
    }
    const tinygltf::BufferView& bufferView = model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    if (bufferView.buffer < 0 || static_cast<std::size_t>(bufferView.buffer) >= model.buffers.size()) {
        error = Name(index) + " names a missing buffer";
        return false;
    }
    const std::vector<unsigned char>& buffer = model.buffers[static_cast<std::size_t>(bufferView.buffer)].data;
    // Subtracting after the first test avoids a sum that could overflow. In a buffer of 100 bytes,
    // a view at offset 40 may have length 60 but not 61.
    if (bufferView.byteOffset > buffer.size() || bufferView.byteLength > buffer.size() - bufferView.byteOffset) {
        error = Name(index) + " reads past the end of its buffer";
        return false;
    }
    // A stride of 0 means tightly packed, so float vec3 elements step by 12 bytes.
    view.stride = bufferView.byteStride == 0 ? elementSize : bufferView.byteStride;
    if (view.stride < elementSize) {
        error = Name(index) + " has a stride smaller than its elements";
        return false;
    }
    const std::size_t length = bufferView.byteLength;
    // The last element needs only its own size, not a whole stride. With 44 bytes, stride 16 and
    // 12-byte elements, three fit: 2 * 16 + 12 = 44. For four, 3 exceeds 44 / 16 = 2. The division
    // comes first so that the later product cannot overflow.
    if (view.count > 0 &&
        (accessor.byteOffset > length || view.count - 1 > (length - accessor.byteOffset) / view.stride ||
         (view.count - 1) * view.stride + elementSize > length - accessor.byteOffset)) {
        error = Name(index) + " reads past the end of its buffer view";
        return false;
    }
    view.data = buffer.data() + bufferView.byteOffset + accessor.byteOffset;
    return true;
}

// Fetches one component as a float. Integers are scaled to the normalised range, which is right
// only because ReadFloats turns away those not marked normalised.
float Component(const View& view, std::size_t element, int component) {
    if (view.data == nullptr) {
        return 0.0f;
    }
    const unsigned char* p =
        view.data + element * view.stride + static_cast<std::size_t>(component) * ComponentSize(view.componentType);
    switch (view.componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float value;
        // Copied rather than cast, since nothing checks that the offsets are aligned for the type.
        std::memcpy(&value, p, 4);
        return value;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return static_cast<float>(*p) / 255.0f;
    case TINYGLTF_COMPONENT_TYPE_BYTE:
        // Signed types have one more negative step: -128 / 127 falls just below -1 and is raised
        // to it, while 127 gives exactly 1.
        return std::max(static_cast<float>(static_cast<std::int8_t>(*p)) / 127.0f, -1.0f);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t value;
        std::memcpy(&value, p, 2);
        return static_cast<float>(value) / 65535.0f;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        std::int16_t value;
        std::memcpy(&value, p, 2);
        return std::max(static_cast<float>(value) / 32767.0f, -1.0f);
    }
    default:
        return 0.0f;
    }
}

// Gives the stored integer unscaled, so a byte of 255 stays 255. The callers admit only the
// unsigned types they can use.
std::uint32_t Unsigned(const View& view, std::size_t element, int component) {
    if (view.data == nullptr) {
        return 0;
    }
    const unsigned char* p =
        view.data + element * view.stride + static_cast<std::size_t>(component) * ComponentSize(view.componentType);
    switch (view.componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return *p;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t value;
        std::memcpy(&value, p, 2);
        return value;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        std::uint32_t value;
        std::memcpy(&value, p, 4);
        return value;
    }
    default:
        return 0;
    }
}

} // namespace

std::size_t AccessorCount(const tinygltf::Model& model, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
        return 0;
    }
    // This is the count the accessor declares; its buffer is not looked at, so a nonzero result
    // does not mean that a read will succeed.
    return model.accessors[static_cast<std::size_t>(index)].count;
}

bool ReadFloats(const tinygltf::Model& model, int index, int components, std::vector<float>& out, std::string& error,
                bool allowVec3For4) {
    View view;
    if (!Locate(model, index, view, error)) {
        return false;
    }
    // Only a request for four that meets three is widened; other mismatches stay errors.
    const bool widened = allowVec3For4 && components == 4 && view.components == 3;
    if (view.components != components && !widened) {
        error = Name(index) + " has " + std::to_string(view.components) + " components per element, expected " +
                std::to_string(components);
        return false;
    }
    if (view.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && !view.normalized) {
        error = Name(index) + " holds integers that are not normalised";
        return false;
    }
    // Reached after the last check, so a failed read leaves the caller's vector as it was.
    out.clear();
    out.reserve(view.count * static_cast<std::size_t>(components));
    for (std::size_t i = 0; i < view.count; ++i) {
        for (int c = 0; c < view.components; ++c) {
            out.push_back(Component(view, i, c));
        }
        if (widened) {
            // Keeps the output at four floats per element: two vec3 colours become eight floats,
            // with 1 at positions 3 and 7.
            out.push_back(1.0f);
        }
    }
    return true;
}

bool ReadIndices(const tinygltf::Model& model, int index, std::vector<std::uint32_t>& out, std::string& error) {
    View view;
    if (!Locate(model, index, view, error)) {
        return false;
    }
    if (view.components != 1 || (view.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                                 view.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                                 view.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)) {
        error = Name(index) + " is not a list of unsigned integer indices";
        return false;
    }
    // Indices of each accepted width come out as 32 bits, so callers need not care how the file
    // stored them.
    out.resize(view.count);
    for (std::size_t i = 0; i < view.count; ++i) {
        out[i] = Unsigned(view, i, 0);
    }
    return true;
}

bool ReadJoints(const tinygltf::Model& model, int index, std::vector<std::array<std::uint16_t, 4>>& out,
                std::string& error) {
    View view;
    if (!Locate(model, index, view, error)) {
        return false;
    }
    if (view.components != 4 || (view.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                                 view.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT)) {
        error = Name(index) + " is not a list of four unsigned byte or short joint indices";
        return false;
    }
    out.resize(view.count);
    for (std::size_t i = 0; i < view.count; ++i) {
        for (int c = 0; c < 4; ++c) {
            // The narrowing loses nothing, because the check above admits no type wider than 16
            // bits.
            out[i][static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(Unsigned(view, i, c));
        }
    }
    return true;
}

} // namespace dino::gltf
