#pragma once
// Turns a dinosaur model into a binary glTF 2.0 file. The model is built in game space
// (left-handed, x right); glTF is right-handed with x to the model's left, so everything is
// mirrored across x on the way out (and the importer mirrors it back). The output depends only on
// the model: the same model always gives the same bytes.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/dinomodels/ModelData.h"

namespace dino::models {

/// The bytes of the .glb file for `model`.
std::vector<unsigned char> EncodeGlb(const DinosaurModel& model);
/// Writes `model` to `path` through a temporary file renamed over it, so a reader never sees half
/// a file. Returns "" or a message naming the file.
std::string WriteGlb(const DinosaurModel& model, const std::filesystem::path& path);

} // namespace dino::models
