#pragma once
// Model import: glTF 2.0 files (.glb or .gltf) read into shared, immutable model assets, and
// copied into object templates as child objects with renderers and an animator. glTF is
// right-handed; models are mirrored across x on import so that they keep their left and right in
// the game's left-handed world. A model file that cannot be read is refused with one message
// naming it; nothing is created from it. Model loading and import run on the frame thread (or a
// loader before the game runs); the cache may be used from any thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/Math.h"
#include "platform/Rendering.h"

namespace dino {

class ComponentRegistry;
class ObjectTemplate;
class SceneObject;

/// One node of the model's hierarchy, with its local placement in game space.
struct ModelNode {
    std::string name;
    int parent = -1; // index into Model::nodes, -1 for the model's top level
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
    int mesh = -1;              // index into Model::meshes, or -1
    int skin = -1;              // index into Model::skins, or -1
    std::vector<float> weights; // the node's starting blend-shape weights (0..100), may be empty
};

/// The bones of a skinned mesh: node indices in the order of the mesh's bind poses.
struct ModelSkin {
    std::vector<int> joints;
    int skeleton = -1; // the root bone's node, or -1
};

/// One mesh with the materials of its sub-meshes.
struct ModelMesh {
    std::shared_ptr<const Mesh> mesh;
    std::vector<std::shared_ptr<const Material>> materials; // one per sub-mesh
};

/// The animator set-up a model suggests for its clips (used when a template gives none).
struct AnimatorSetup {
    bool present = false;
    std::string stateParameter;
    std::string resetTrigger;
    std::int32_t defaultState = 0;
    std::vector<std::int32_t> stateValues;
    std::vector<std::string> stateClips;
    std::vector<std::string> stateSpeedParameters;
    std::vector<std::string> parameterNames;
    std::vector<AnimatorParameterKind> parameterKinds;
    std::vector<float> parameterDefaults;
};

/// A loaded model. Immutable once loaded; shared by every template that imports it.
struct Model {
    std::string path;
    std::string name;             // the scene's name in the file, or ""
    std::vector<ModelNode> nodes; // parents before their children
    std::vector<int> roots;       // the top-level nodes of the file's scene
    std::vector<ModelMesh> meshes;
    std::vector<ModelSkin> skins;
    std::vector<std::shared_ptr<const AnimationClip>> clips;
    AnimatorSetup animator;

    /// The index of the first node called `nodeName`, or -1.
    int FindNode(std::string_view nodeName) const;
};

/// The model at `path`, read once and then served from a cache (a file changed on disk since is
/// read again). Null with `error` set, naming the file, when it cannot be read.
std::shared_ptr<const Model> LoadModel(const std::string& path, std::string& error);
/// Forgets the cached models (what templates already hold stays alive).
void ClearModelCache();

/// Imports the model at `path` into `owner` below `into` (an object of `owner`): one child object
/// per node with the node's name and local placement; a skinned mesh renderer on nodes whose mesh
/// is skinned or has blend shapes, a mesh renderer on other mesh nodes; and an animator on `into`
/// (reused when it has one) that knows the model's clips. An animator without states of its own
/// takes the set-up the model suggests. Returns "" or one message naming the file; on failure
/// nothing is added.
std::string ImportModel(const std::string& path, ObjectTemplate& owner, SceneObject& into);

/// Registers Animator, SkinnedMeshRenderer and MeshRenderer for scene data.
void RegisterModelComponents(ComponentRegistry& registry);

} // namespace dino
