#pragma once
// The steps that turn a parsed glTF file into a Model: nodes and skins, meshes and materials,
// animation clips, and the animator set-up the file suggests. Each step validates what it reads
// and returns false with a message (without the file name, which the caller adds).

#include <memory>
#include <string>
#include <vector>

#include "platform/Model.h"

namespace tinygltf {
class Model;
}

namespace dino::gltf {

/// Reads, checks and converts the file at `path`.
std::shared_ptr<Model> ReadModelFile(const std::string& path, std::string& error);

/// Fills model.nodes and model.roots from the file's scene; `nodeOf[i]` is the model node of the
/// file's node i, or -1 when the scene does not reach it.
bool ConvertNodes(const tinygltf::Model& file, Model& model, std::vector<int>& nodeOf, std::string& error);
/// Fills model.meshes and model.skins and sets each node's mesh and skin. A mesh used with a skin
/// gets that skin's bind poses (one model mesh per mesh and skin pair).
bool ConvertMeshes(const tinygltf::Model& file, const std::vector<int>& nodeOf, Model& model, std::string& error);
/// Fills model.clips; channel targets are paths of node names from the model's top level.
bool ConvertAnimations(const tinygltf::Model& file, const std::vector<int>& nodeOf, Model& model, std::string& error);
/// Fills model.animator from the file's extras and the clips' extras.
bool ConvertAnimatorSetup(const tinygltf::Model& file, Model& model, std::string& error);

} // namespace dino::gltf
