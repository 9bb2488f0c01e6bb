/*
 * Turns the scene's terrains into batched draw instances: ground tiles, trees and the capsule
 * colliders hung under a terrain. GatherTerrains keeps one mirror per terrain in the render state,
 * and AddTerrains walks those mirrors, so a terrain is drawn only once it has been gathered. A
 * mirror holds what is costly to make (tiles, tree list, tree cells) and is rebuilt when the
 * terrain's data version differs from the one it was built from. Culling, level of detail and
 * capsule matrices are worked out afresh on each AddTerrains call.
 */
#include <algorithm>

#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/Terrain.h"
#include "platform/Transform.h"
#include "platform/internal/render/SceneDraws.h"
#include "platform/internal/render/TerrainMesh.h"

namespace dino::render {
namespace {

// Bare colliders are shown to the level designer in a colour no level uses.
constexpr Color kColliderColor{0.45f, 0.95f, 0.55f, 1.0f};
constexpr float kTerrainSmoothness = 0.1f;

void AddInstance(BuildContext& context, const Mesh* mesh, std::int32_t subMesh, const Material& material,
                 const Matrix4x4& world, const Passes& passes, bool mayCast = true) {
    context.state.batches.Add(context.out, mesh, subMesh, material.smoothness, mayCast, {world, material.color},
                              passes.view, passes.shadow, passes.distance);
}

} // namespace

// Mirrors are matched by handle and moved across, so a terrain that is still there keeps its built
// tiles. Those of terrains no longer found go away with the old vector.
void GatherTerrains(Scene& scene, RenderWorldState& state) {
    std::vector<Terrain*> found;
    scene.FindComponents<Terrain>(found, true);
    std::vector<TerrainMirror> kept;
    for (Terrain* terrain : found) {
        const auto same = std::find_if(state.terrains.begin(), state.terrains.end(),
                                       [&](const TerrainMirror& m) { return m.terrain == Handle<Terrain>(terrain); });
        if (same != state.terrains.end()) {
            kept.push_back(std::move(*same));
        } else {
            TerrainMirror mirror;
            mirror.terrain = Handle<Terrain>(terrain);
            kept.push_back(std::move(mirror));
        }
    }
    state.terrains = std::move(kept);
    state.terrainsStale = false;
}

namespace {

void Rebuild(TerrainMirror& mirror, const Terrain& terrain) {
    Mesh grid;
    BuildTerrainMesh(terrain, grid);
    // Must come before SplitTerrainMesh, which clears its output. The batches are given raw mesh
    // pointers, and holding the old tiles here keeps those meshes alive until the next rebuild.
    mirror.previousTiles = std::move(mirror.tiles);
    SplitTerrainMesh(grid, mirror.tiles);
    CollectTreeDraws(terrain, mirror.trees);
    // The cells know trees by their index in mirror.trees, so they are refilled whenever that list
    // is, and AddTerrains must look them up by the same index.
    mirror.treeCells = CullGrid{};
    mirror.treeCells.Resize(mirror.trees.size());
    for (std::size_t index = 0; index < mirror.trees.size(); ++index) {
        const TreeDraw& tree = mirror.trees[index];
        mirror.treeCells.Place(static_cast<std::uint32_t>(index), true, tree.center, tree.radius);
    }
    // Set even when the terrain gave no tiles (fewer than 2 samples a side), so an empty one is
    // not built again until its version changes.
    mirror.dataVersion = terrain.dataVersion();
    mirror.built = true;
}

// Looks at direct children only. A child with a renderer of its own is left out, as it already has
// something to show.
void GatherCapsules(TerrainMirror& mirror, const Terrain& terrain) {
    mirror.capsules.clear();
    for (const Transform* child : terrain.transform().children()) {
        const SceneObject& object = child->object();
        CapsuleCollider* capsule = object.GetComponent<CapsuleCollider>();
        if (capsule != nullptr && object.GetComponent<MeshRenderer>() == nullptr &&
            object.GetComponent<SkinnedMeshRenderer>() == nullptr) {
            mirror.capsules.emplace_back(capsule);
        }
    }
    mirror.childCountSeen = terrain.transform().childCount();
}

/// The primitive capsule (2 tall, radius 0.5, along y) stretched and turned to the collider.
Matrix4x4 CapsuleWorld(const CapsuleCollider& capsule) {
    const float radius = capsule.radius();
    // The primitive is 2 tall, so its y scale is half the height: radius 0.4 and height 3 give a
    // scale of (0.8, 1.5, 0.8). A height below the diameter is raised to the diameter.
    const float halfLength = std::max(capsule.height() * 0.5f, radius);
    // Direction 0 lays the capsule along x and 2 along z; any other value leaves it along y. Its
    // two ends are alike, so the sign of the turn does not show.
    Quaternion axis = Quaternion::Identity();
    if (capsule.direction() == 0) {
        axis = Quaternion::AngleAxis(-90.0f, Vector3::Forward());
    } else if (capsule.direction() == 2) {
        axis = Quaternion::AngleAxis(90.0f, Vector3::Right());
    }
    const Matrix4x4 local = Compose(capsule.center(), axis, {radius * 2.0f, halfLength, radius * 2.0f});
    return Multiply(WorldMatrix(capsule.transform()), local);
}

} // namespace

void AddTerrains(BuildContext& context) {
    static const Material collider{"Collider", kColliderColor, 0.2f};
    const std::shared_ptr<const Mesh> capsuleMesh = PrimitiveMesh(PrimitiveType::Capsule);
    for (TerrainMirror& mirror : context.state.terrains) {
        const Terrain* terrain = mirror.terrain.Resolve(context.scene);
        // Checked before the rebuild, so a disabled terrain costs nothing; edits made meanwhile
        // are picked up by the version test once it is active again.
        if (terrain == nullptr || !terrain->isActiveAndEnabled()) {
            continue;
        }
        if (!mirror.built || mirror.dataVersion != terrain->dataVersion()) {
            Rebuild(mirror, *terrain);
        }
        const Vector3 corner = terrain->GetPosition();
        // Position only, with no turn or scale. The tile bounds and the eye below are shifted by
        // the corner alone, which is right only while this matrix stays a pure translation.
        const Matrix4x4 world = Compose(corner, Quaternion::Identity(), Vector3::One());
        static const Material ground{"Ground", Color::White(), kTerrainSmoothness};
        // With a 60 degree view this is 360 / tan(30°), about 624. A height error of 0.1 m level
        // with the eye then spans about 1.25 pixels at 50 m, within the 1.5 allowed, but 1.56 at
        // 40 m, where a finer level is taken.
        const float pixelsPerMetre = TerrainPixelsPerMetre(context.out.view.fieldOfView, kTerrainReferencePixelHeight);
        for (const TerrainTile& tile : mirror.tiles) {
            // The ground does not cast: hills are shaded by their normals, and the shadow pass
            // would pay for every tile in the light's box a second time.
            Passes passes = Cull(context, {tile.bounds.center + corner, tile.bounds.extents}, false);
            if (passes.view) {
                const std::int32_t lod = TerrainLodFor(tile, context.eye - corner, pixelsPerMetre);
                const Mesh* mesh = tile.lods[static_cast<std::size_t>(lod)].get();
                AddInstance(context, mesh, 0, ground, world, passes, false);
            }
        }
        // A tree in a cell the sphere test culls is culled for both passes, and one in a cell
        // found inside is in the view: the grid's cells hold the trees' spheres (see CullGrid.h).
        mirror.treeCells.Test(context);
        for (std::size_t index = 0; index < mirror.trees.size(); ++index) {
            const TreeDraw& tree = mirror.trees[index];
            const CullGrid::Sight sight = mirror.treeCells.SightOf(static_cast<std::uint32_t>(index));
            ++context.out.stats.considered;
            if (sight == CullGrid::Sight::Culled) {
                ++context.out.stats.culled;
                // Counts only trees that could have cast a shadow, so the figure stays unchanged
                // when shadows are off.
                context.out.stats.shadowCulled += context.shadows && MayCast(context, tree.center, tree.radius) ? 1 : 0;
                continue;
            }
            Passes passes;
            // Measured to the near side of the sphere: a centre 12 m off with radius 3 gives 9,
            // and an eye inside the sphere gives 0 instead of a negative distance.
            passes.distance = std::max(Distance(context.eye, tree.center) - tree.radius, 0.0f);
            passes.view =
                sight == CullGrid::Sight::Inside ||
                (passes.distance <= context.drawDistance && context.frustum.OverlapsSphere(tree.center, tree.radius));
            // Counted as culled from the view, though the tree may still be drawn in the shadow
            // pass below.
            if (!passes.view) {
                ++context.out.stats.culled;
            }
            // A tree out of view can still throw its shadow into it, so the shadow pass is decided
            // separately. The reach test is needed only for such trees; one in view passes on the
            // light frustum alone.
            if (context.shadows && MayCast(context, tree.center, tree.radius)) {
                const Box box{tree.center, {tree.radius, tree.radius, tree.radius}};
                passes.shadow = context.lightFrustum.OverlapsSphere(tree.center, tree.radius) &&
                                (passes.view || ShadowReachesView(context, box));
                context.out.stats.shadowCulled += passes.shadow ? 0 : 1;
            }
            if (passes.any()) {
                context.state.batches.Add(context.out, tree.mesh, tree.subMesh, tree.smoothness, true,
                                          {tree.world, tree.color}, passes.view, passes.shadow, passes.distance);
            }
        }
        // Has to run before the loop below, which draws from the list it refills.
        if (mirror.childCountSeen != terrain->transform().childCount()) {
            GatherCapsules(mirror, *terrain);
        }
        for (const Handle<CapsuleCollider>& handle : mirror.capsules) {
            const CapsuleCollider* capsule = handle.Resolve(context.scene);
            if (capsule == nullptr || !capsule->isActiveAndEnabled() || capsuleMesh == nullptr) {
                continue;
            }
            // Worked out on each call, so a capsule that moves or is resized is followed without a
            // new scan.
            const Matrix4x4 capsuleWorld = CapsuleWorld(*capsule);
            const Passes passes = Cull(context, TransformBox(capsuleWorld, context.state.BoundsOf(capsuleMesh)));
            if (passes.any()) {
                AddInstance(context, capsuleMesh.get(), 0, collider, capsuleWorld, passes);
            }
        }
    }
}

} // namespace dino::render
