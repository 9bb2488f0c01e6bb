/*
 * Works through the terrain one tree prototype at a time: it gathers the prototype's instances,
 * moves their positions into world space and creates a capsule for each when the prefab carries a
 * navigation obstacle. Handles to the capsules collect in _createdObjects until
 * DestroyCachedObjects removes them, so extracting twice without deleting adds to the list.
 * Reasons for falling short collect in _problems, which an extraction clears at its start and
 * ExtractBakeDelete reads after the bake to choose its message.
 */
#include "Scripts/ExtractTreeCollidersFromTerrain.h"

#include <string>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/ObjectTemplate.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"

namespace dino {

void ExtractTreeCollidersFromTerrain::Describe(ComponentTypeBuilder<ExtractTreeCollidersFromTerrain>& type) {
    // The menu commands without a result; "Extract Only" is the public ExtractTreesFromTerrain.
    type.Name("ExtractTreeCollidersFromTerrain")
        .Handler("ExtractBakeDelete", &ExtractTreeCollidersFromTerrain::ExtractBakeDelete)
        .Handler("DestroyCachedObjects", &ExtractTreeCollidersFromTerrain::DestroyCachedObjects);
}

// Both are required on the same object; an object given only this tool gets them too.
void ExtractTreeCollidersFromTerrain::OnCreate() {
    // Added only when absent, so a terrain already on the object is kept. GetTerrain and
    // ExtractBakeDelete use the two components without checking for null.
    if (object().GetComponent<Terrain>() == nullptr) {
        object().AddComponent<Terrain>();
    }
    if (object().GetComponent<NavigationSurfaceBuilder>() == nullptr) {
        object().AddComponent<NavigationSurfaceBuilder>();
    }
}

void ExtractTreeCollidersFromTerrain::ExtractBakeDelete() {
    // This is the size of the whole list, so capsules left over from an earlier extract-only run
    // are counted too.
    const std::int32_t created = ExtractTreesFromTerrain();
    // The capsules must exist while the mesh is baked. They are deleted right afterwards whatever
    // the result, so a failed bake leaves none behind.
    const bool baked = object().GetComponent<NavigationSurfaceBuilder>()->Bake();
    DestroyCachedObjects();
    // A failed bake has logged why; claiming success after it would mislead the designer, and so
    // would a bake that could not see every tree.
    if (!_problems.empty()) {
        Log::Error(
            fmt::format("the navigation mesh was baked without the obstacles of some trees ({})", _problems.front()));
    } else if (baked) {
        Log::Info(
            fmt::format("<color=#99ff99>Successfully created {0} colliders and baked the NavMesh!</color>", created));
    }
}

std::int32_t ExtractTreeCollidersFromTerrain::ExtractTreesFromTerrain() {
    _problems.clear();
    // Capsules go under this object: below an inactive one they would never reach collision, and
    // the bake would pass over every tree.
    if (!object().activeInHierarchy()) {
        // Recorded without stopping: the capsules are still created and counted.
        Problem("the terrain object \"" + object().name() +
                "\" is inactive, so its obstacle capsules take no part in collision or the bake");
    }
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(GetTerrain().treePrototypes().size()); ++i) {
        ExtractInstancesFromTreePrototype(i);
    }
    return static_cast<std::int32_t>(_createdObjects.size());
}

void ExtractTreeCollidersFromTerrain::DestroyCachedObjects() {
    for (const ObjectHandle handle : _createdObjects) {
        // A capsule that has already gone from the scene resolves to null and is skipped; its
        // handle is dropped with the rest.
        if (SceneObject* capsule = scene().Resolve(handle)) {
            scene().RemoveNow(*capsule);
        }
    }
    _createdObjects.clear();
}

// Keeps a handle rather than a pointer, so a terrain that no longer resolves is looked up on the
// object again.
Terrain& ExtractTreeCollidersFromTerrain::GetTerrain() {
    if (Terrain* cached = _terrain.Resolve(scene())) {
        return *cached;
    }
    Terrain* own = object().GetComponent<Terrain>();
    _terrain = Handle<Terrain>(own);
    return *own;
}

void ExtractTreeCollidersFromTerrain::ExtractInstancesFromTreePrototype(std::int32_t prototypeIndex) {
    const TreePrototype tree = GetTerrain().treePrototypes()[static_cast<std::size_t>(prototypeIndex)];
    // Copies, so that placing them in the world leaves the terrain's own data untouched.
    std::vector<TreeInstance> instances;
    for (const TreeInstance& instance : GetTerrain().treeInstances()) {
        if (instance.prototypeIndex == prototypeIndex) {
            instances.push_back(instance);
        }
    }
    const NavigationObstacle* obstacle = tree.prefab ? tree.prefab->root().GetComponent<NavigationObstacle>() : nullptr;
    // One check covers the whole prototype, since its trees share the prefab's obstacle. A
    // prototype that no tree uses reports nothing, however its obstacle is set.
    if (obstacle != nullptr && !instances.empty()) {
        if (const std::string problem = ObstacleProblem(*obstacle); !problem.empty()) {
            Problem(fmt::format("tree prototype {} (\"{}\"): {}; its {} trees were left out", prototypeIndex,
                                tree.prefab->path(), problem, instances.size()));
            return;
        }
    }
    for (std::int32_t j = 0; j < static_cast<std::int32_t>(instances.size()); ++j) {
        // The capsule takes the instance position as it stands, so the conversion to world space
        // has to come first.
        UpdateInstancePosition(instances, j);
        CreateObstacleCapsule(tree, instances, j);
    }
}

void ExtractTreeCollidersFromTerrain::UpdateInstancePosition(std::vector<TreeInstance>& instances,
                                                             std::int32_t instanceIndex) {
    TreeInstance& instance = instances[static_cast<std::size_t>(instanceIndex)];
    Terrain& terrain = GetTerrain();
    // Tree positions are fractions of the terrain's size: 0.5 on a terrain 200 wide that starts at
    // x = 10 becomes 110. The result overwrites the fraction, so this may run only once for an
    // instance.
    instance.position = Scale(instance.position, terrain.size) + terrain.GetPosition();
}

std::string ExtractTreeCollidersFromTerrain::ObstacleProblem(const NavigationObstacle& obstacle) {
    // The bounds the obstacle's fields declare for scene data; code may have set anything.
    const ComponentType& type = TypeOf<NavigationObstacle>();
    const char* name = obstacle.shape == NavigationObstacleShape::Box ? "size" : "radius";
    const FieldRules& rules = type.FindField(name)->rules;
    const Vector3 scale = CalculatePrimitiveScale(obstacle);
    for (const float v : {scale.x, scale.y, scale.z}) {
        // Written as a negated range test so that NaN is rejected as well: comparisons with NaN
        // are false, and v < min or v > max would let it through.
        if (!(v >= rules.minValue && v <= rules.maxValue)) {
            return fmt::format("obstacle {} {:g} is outside {:g}..{:g}", name, v, rules.minValue, rules.maxValue);
        }
    }
    return {};
}

void ExtractTreeCollidersFromTerrain::Problem(std::string message) {
    // Logged first, because the next line moves the text out of message.
    Log::Error(message);
    _problems.push_back(std::move(message));
}

Vector3 ExtractTreeCollidersFromTerrain::CalculatePrimitiveScale(const NavigationObstacle& obstacle) {
    if (obstacle.shape == NavigationObstacleShape::Box) {
        return obstacle.size;
    }
    // Used as a scale factor on the capsule, not as a measured size: radius 1.5 gives 1.5 on each
    // axis.
    return {obstacle.radius, obstacle.radius, obstacle.radius};
}

void ExtractTreeCollidersFromTerrain::CreateObstacleCapsule(const TreePrototype& tree,
                                                            const std::vector<TreeInstance>& instances,
                                                            std::int32_t instanceIndex) {
    const NavigationObstacle* obstacle = tree.prefab ? tree.prefab->root().GetComponent<NavigationObstacle>() : nullptr;
    // Trees without a prefab, or whose prefab root has no obstacle, get no capsule and are not
    // reported as a problem.
    if (obstacle == nullptr) {
        return;
    }
    const Vector3 scale = CalculatePrimitiveScale(*obstacle);
    // The capsule primitive: a capsule collider of radius 0.5 and height 2 along y.
    SceneObject& capsule = scene().CreateObject(tree.prefab->root().name() + std::to_string(instanceIndex));
    capsule.AddComponent<CapsuleCollider>();
    Terrain& terrain = GetTerrain();
    capsule.SetLayer(terrain.preserveTreePrototypeLayers ? tree.prefab->root().layer() : object().layer());
    capsule.transform().SetLocalScale(scale);
    capsule.transform().SetPosition(instances[static_cast<std::size_t>(instanceIndex)].position);
    capsule.transform().SetParent(&object().transform(), true);
    capsule.SetStatic(true);
    // Deletion works from this list alone, so a capsule not entered here would stay in the scene
    // after the bake.
    _createdObjects.push_back(capsule.handle());
}

} // namespace dino
