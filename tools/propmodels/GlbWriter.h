#pragma once
// Turns a prop into a binary glTF 2.0 file: one node carrying one mesh (positions, flat normals,
// vertex colours) with one white material, so the vertex colours show as they are. glTF is
// right-handed with x to the model's left; the prop is built in game space (left-handed, x right),
// so it is mirrored across x on the way out and the importer mirrors it back. The same prop always
// gives the same bytes.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/propmodels/PropModel.h"

namespace dino::props {

/// The bytes of the .glb file for `prop`.
std::vector<unsigned char> EncodeGlb(const PropModel& prop);
/// Writes `prop` to `path` (creating its folder) through a temporary file renamed over it, so a
/// reader never sees half a file. Returns "" or a message naming the file.
std::string WriteGlb(const PropModel& prop, const std::filesystem::path& path);

} // namespace dino::props
