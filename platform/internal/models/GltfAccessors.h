#pragma once
// Checked reads of glTF accessors: every offset, stride and count is validated against its buffer
// before a byte is read, so a malformed file gives a message, never a read outside the data.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
}

namespace dino::gltf {

/// Reads accessor `index` as floats, `components` per element (1 scalar, 3 vec3, 4 vec4, 16 mat4).
/// Integer components count only when normalised (they map to 0..1 or −1..1). `allowVec3For4`
/// also accepts three components where four are asked (colours), filling the fourth with 1.
/// Returns false with `error` set.
bool ReadFloats(const tinygltf::Model& model, int index, int components, std::vector<float>& out, std::string& error,
                bool allowVec3For4 = false);
/// Reads an index accessor (unsigned byte, short or int scalars).
bool ReadIndices(const tinygltf::Model& model, int index, std::vector<std::uint32_t>& out, std::string& error);
/// Reads a joint accessor (unsigned byte or short, four per vertex).
bool ReadJoints(const tinygltf::Model& model, int index, std::vector<std::array<std::uint16_t, 4>>& out,
                std::string& error);
/// The element count of accessor `index`, or 0 when it does not exist.
std::size_t AccessorCount(const tinygltf::Model& model, int index);

} // namespace dino::gltf
