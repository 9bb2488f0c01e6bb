/*
 * Turns a terrain's tree instances into a flat list of draws. PartsOf flattens a prototype's
 * template into its usable renderers with root-relative matrices, once per prototype, and
 * CollectTreeDraws then combines those parts with the placement of each instance, emitting one
 * draw per sub-mesh. The final sort puts draws of the same mesh and sub-mesh side by side. The
 * draws hold bare mesh pointers, so the meshes must outlive the list.
 */
#include "platform/internal/render/TreeDraws.h"

#include <algorithm>

#include <glm/gtc/matrix_inverse.hpp>

#include "platform/ObjectTemplate.h"
#include "platform/SceneObject.h"
#include "platform/Terrain.h"
#include "platform/internal/render/RenderMath.h"

namespace dino::render {
namespace {

// One renderer of a prototype template, placed relative to the template's root.
struct PrototypePart {
    const MeshRenderer* renderer = nullptr;
    Matrix4x4 local;
    Box bounds; // of the mesh, in its own space
};

std::vector<PrototypePart> PartsOf(const ObjectTemplate* prefab) {
    std::vector<PrototypePart> parts;
    if (prefab == nullptr) {
        return parts;
    }
    const SceneObject& root = prefab->root();
    // Cancels the root's own placement, which the tree instance replaces: with an unrotated,
    // unscaled root at x = 5, a renderer at x = 7 gets a local offset of 2.
    const glm::mat4 rootInverse = glm::inverse(ToGlm(WorldMatrix(root.transform())));
    std::vector<MeshRenderer*> renderers;
    root.GetComponentsInDescendants(renderers);
    for (const MeshRenderer* renderer : renderers) {
        if (!renderer->enabled() || renderer->sharedMesh() == nullptr) {
            continue;
        }
        const Matrix4x4 local = FromGlm(rootInverse * ToGlm(WorldMatrix(renderer->transform())));
        parts.push_back({renderer, local, MeshBounds(*renderer->sharedMesh())});
    }
    return parts;
}

} // namespace

void CollectTreeDraws(const Terrain& terrain, std::vector<TreeDraw>& out) {
    out.clear();
    std::vector<std::vector<PrototypePart>> prototypes;
    for (const TreePrototype& prototype : terrain.treePrototypes()) {
        // A prototype without parts still takes a slot, because prototypeIndex indexes this list
        // directly.
        prototypes.push_back(PartsOf(prototype.prefab));
    }
    const Vector3 corner = terrain.GetPosition();
    for (const TreeInstance& tree : terrain.treeInstances()) {
        if (tree.prototypeIndex < 0 || tree.prototypeIndex >= static_cast<std::int32_t>(prototypes.size())) {
            continue;
        }
        Vector3 position = corner + Scale(tree.position, terrain.size);
        // Overwrites the height that came from the instance, so trees stand on the sampled ground.
        position.y = terrain.SampleHeight(position);
        // The factor is 180 / pi: a rotation of 1.5708 radians becomes 90 degrees.
        const Quaternion turn = Quaternion::AngleAxis(tree.rotation * 57.29578f, Vector3::Up());
        const Matrix4x4 placement = Compose(position, turn, {tree.widthScale, tree.heightScale, tree.widthScale});
        for (const PrototypePart& part : prototypes[static_cast<std::size_t>(tree.prototypeIndex)]) {
            const Matrix4x4 world = Multiply(placement, part.local);
            const Box box = TransformBox(world, part.bounds);
            const Mesh* mesh = part.renderer->sharedMesh().get();
            // A mesh that lists no sub-meshes still yields one draw, with sub-mesh 0.
            const auto subMeshes = static_cast<std::int32_t>(std::max<std::size_t>(mesh->subMeshes.size(), 1));
            for (std::int32_t sub = 0; sub < subMeshes; ++sub) {
                const Material& material = part.renderer->materialAt(sub);
                out.push_back(
                    {mesh, sub, material.smoothness, material.color, world, box.center, box.extents.Length()});
            }
        }
    }
    // Grouped by mesh so that per-frame batching finds each batch once in a row.
    std::stable_sort(out.begin(), out.end(), [](const TreeDraw& a, const TreeDraw& b) {
        // Mesh order follows addresses and can differ between runs; draws with equal keys keep
        // instance order.
        return a.mesh != b.mesh ? a.mesh < b.mesh : a.subMesh < b.subMesh;
    });
}

} // namespace dino::render
