/*
 * Builds the objects of a model file inside an object template. ImportModel does all its checks
 * first (ownership, loading, the names of the animator's states), so a refused import has created
 * nothing. It then makes one object per model node, adds renderers in a second pass, and finally
 * hands the clips to an Animator on the target object. Problems come back as text, and an empty
 * string means success.
 */
#include <algorithm>

#include "platform/Model.h"
#include "platform/ObjectTemplate.h"
#include "platform/SceneObject.h"

namespace dino {
namespace {

// Compares addresses, not names, so an object of the same name in another template does not count.
bool Owns(const ObjectTemplate& owner, const SceneObject& object) {
    const auto& objects = owner.objects();
    return std::any_of(objects.begin(), objects.end(), [&](const auto& o) { return o.get() == &object; });
}

// A template's own states must name clips the model has; checked before anything is created.
std::string CheckStates(const Animator* animator, const Model& model) {
    // An object without an Animator has no states of its own to check.
    if (animator == nullptr) {
        return "";
    }
    // Only pairs are checked: where one list is longer, its extra entries are passed over.
    for (std::size_t i = 0; i < animator->stateValues.size() && i < animator->stateClips.size(); ++i) {
        const std::string& clip = animator->stateClips[i];
        const bool found =
            std::any_of(model.clips.begin(), model.clips.end(), [&](const auto& c) { return c->name == clip; });
        if (!found) {
            return "state " + std::to_string(animator->stateValues[i]) + " of the animator plays clip \"" + clip +
                   "\", which the model does not have";
        }
    }
    return "";
}

// Returns the objects in the order of model.nodes, so a node index from the model also indexes the
// result.
std::vector<SceneObject*> CreateNodes(const Model& model, ObjectTemplate& owner, SceneObject& into) {
    std::vector<SceneObject*> objects(model.nodes.size(), nullptr);
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const ModelNode& node = model.nodes[i];
        // Works in one pass because parents come before their children in model.nodes: by the time
        // a node is reached, its parent's entry is no longer null. Nodes without a parent go
        // directly below `into`.
        SceneObject& parent = node.parent < 0 ? into : *objects[static_cast<std::size_t>(node.parent)];
        SceneObject& object = owner.CreateChild(parent, node.name);
        object.transform().SetLocalPosition(node.position);
        object.transform().SetLocalRotation(node.rotation);
        object.transform().SetLocalScale(node.scale);
        objects[i] = &object;
    }
    return objects;
}

void AddSkinnedRenderer(const Model& model, const ModelNode& node, const std::vector<SceneObject*>& objects,
                        SceneObject& object) {
    const ModelMesh& mesh = model.meshes[static_cast<std::size_t>(node.mesh)];
    auto& renderer = object.AddComponent<SkinnedMeshRenderer>();
    renderer.SetMesh(mesh.mesh, mesh.materials, node.weights);
    // A mesh with blend shapes but no skin stops here, with its weights set and no bones.
    if (node.skin < 0) {
        return;
    }
    const ModelSkin& skin = model.skins[static_cast<std::size_t>(node.skin)];
    // Bones keep the order of skin.joints, since skinned vertices name their joints by position in
    // that list.
    for (int joint : skin.joints) {
        renderer.bones.push_back(&objects[static_cast<std::size_t>(joint)]->transform());
    }
    // A skin that names no skeleton node uses its first joint as root bone.
    if (skin.skeleton >= 0) {
        renderer.rootBone = &objects[static_cast<std::size_t>(skin.skeleton)]->transform();
    } else if (!renderer.bones.empty()) {
        renderer.rootBone = renderer.bones.front();
    }
}

// Runs after all objects exist, because a joint may stand later in the node list than the mesh it
// moves.
void AddRenderers(const Model& model, const std::vector<SceneObject*>& objects) {
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const ModelNode& node = model.nodes[i];
        if (node.mesh < 0) {
            continue;
        }
        const ModelMesh& mesh = model.meshes[static_cast<std::size_t>(node.mesh)];
        // Blend shapes need the skinned renderer even without a skin, as that is the component
        // holding their weights.
        if (node.skin >= 0 || mesh.mesh->isSkinned() || !mesh.mesh->blendShapes.empty()) {
            AddSkinnedRenderer(model, node, objects, *objects[i]);
        } else {
            objects[i]->AddComponent<MeshRenderer>().SetMesh(mesh.mesh, mesh.materials);
        }
    }
}

// Takes over the states as a whole, but the parameters only if the animator has none, so those a
// template defines itself are kept with their kinds and defaults.
void ApplySetup(const AnimatorSetup& setup, Animator& animator) {
    animator.stateParameter = setup.stateParameter;
    animator.resetTrigger = setup.resetTrigger;
    animator.defaultState = setup.defaultState;
    animator.stateValues = setup.stateValues;
    animator.stateClips = setup.stateClips;
    animator.stateSpeedParameters = setup.stateSpeedParameters;
    if (animator.parameterNames.empty()) {
        animator.parameterNames = setup.parameterNames;
        animator.parameterKinds = setup.parameterKinds;
        animator.parameterDefaults = setup.parameterDefaults;
    }
}

} // namespace

std::string ImportModel(const std::string& path, ObjectTemplate& owner, SceneObject& into) {
    if (!Owns(owner, into)) {
        return path + ": the object to import into does not belong to template " + owner.path();
    }
    std::string error;
    const std::shared_ptr<const Model> model = LoadModel(path, error);
    if (!model) {
        return error;
    }
    Animator* animator = into.GetComponent<Animator>();
    // Must stay ahead of CreateNodes: a wrong clip name found later would leave a half-imported
    // template.
    if (const std::string problem = CheckStates(animator, *model); !problem.empty()) {
        return path + ": " + problem;
    }
    const std::vector<SceneObject*> objects = CreateNodes(*model, owner, into);
    AddRenderers(*model, objects);
    // A model without clips gets no Animator. One that is already there still receives the list,
    // even if it is empty.
    if (model->clips.empty() && animator == nullptr) {
        return "";
    }
    if (animator == nullptr) {
        animator = &into.AddComponent<Animator>();
    }
    animator->SetClips(model->clips);
    // States defined in the template win over the file's suggestion, and then the suggested
    // parameters and trigger names are left out too.
    if (animator->stateValues.empty() && model->animator.present) {
        ApplySetup(model->animator, *animator);
    }
    return "";
}

void RegisterModelComponents(ComponentRegistry& registry) {
    registry.Add<Animator>();
    registry.Add<SkinnedMeshRenderer>();
    registry.Add<MeshRenderer>();
}

} // namespace dino
