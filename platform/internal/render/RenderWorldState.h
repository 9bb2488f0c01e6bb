#pragma once
// What the render world keeps between builds: the quality levels, the terrains it mirrors with
// their ground meshes and tree draws, the batch table, the particle simulation and the caches.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/DrawList.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "platform/internal/render/BatchTable.h"
#include "platform/internal/render/ComposedBox.h"
#include "platform/internal/render/CullGrid.h"
#include "platform/internal/render/JointPlan.h"
#include "platform/internal/render/ParticleSimulation.h"
#include "platform/internal/render/PoseBounds.h"
#include "platform/internal/render/RenderMath.h"
#include "platform/internal/render/TerrainTiles.h"
#include "platform/internal/render/TreeDraws.h"

namespace dino {

class Animator;
class CapsuleCollider;
class RendererRegistry;
class Terrain;

/// One terrain as the render world mirrors it.
struct TerrainMirror {
    Handle<Terrain> terrain;
    std::uint32_t dataVersion = 0;
    bool built = false;
    // New tile meshes per change of data, so a backend that keeps GPU copies by mesh sees new
    // ones; the ones before are kept alive a while so their addresses are not reused at once.
    std::vector<render::TerrainTile> tiles;
    std::vector<render::TerrainTile> previousTiles;
    std::vector<render::TreeDraw> trees;
    render::CullGrid treeCells; // the trees by cell, so a build culls those behind the camera by cells
    // Capsule colliders without a renderer under the terrain (left by the tree collider tool),
    // gathered again when the terrain object's child count changes.
    std::int32_t childCountSeen = -1;
    std::vector<Handle<CapsuleCollider>> capsules;
};

struct RenderWorldState {
    std::vector<QualityLevelSettings> levels;
    RendererRegistry* registry = nullptr;
    bool terrainsStale = true;
    std::vector<TerrainMirror> terrains;
    render::BatchTable batches;
    render::ParticleSimulation particles;

    struct CachedBounds {
        std::weak_ptr<const Mesh> owner; // expired: the address now holds another mesh
        render::Box box;
    };
    std::unordered_map<const Mesh*, CachedBounds> bounds;
    const Mesh* lastBoundsMesh = nullptr; // this build's last lookup, as neighbours share meshes
    render::Box lastBounds;
    std::unordered_set<const Mesh*> jointWarnings;

    /// What a build reads of a mesh renderer, kept by registry slot and read again only when
    /// the registry notes the slot as changed (see RendererRegistry::TakeChangedMeshSlots). Split
    /// by who reads it: the cull record every build reads for every slot, packed tight; the draw
    /// record, read for renderers that are drawn; the turn record, for renderers on a turning
    /// parent. The draw and turn records start on a cache line, so a build reading one part of a
    /// record reads only that part's lines.
    struct CullRecord {
        Vector3 center;        // of the world box
        float radius = 0.0f;   // of the sphere around the box
        Vector3 extents;       // of the world box
        bool drawable = false; // has a mesh and is active and enabled
        // False: only the sphere is known (a loose one around where the renderer now stands), and
        // the box and the draw record's matrix are still to be worked out from the placement kept.
        bool exact = false;
        // The renderer's parent turned since its placement was last read: the sphere is the one
        // around the parent's position, and the placement is made from the turn record at every
        // build that sees the renderer, and kept in no record.
        bool placementStale = false;
        bool pivotKept = false; // the renderer has a parent, and the turn record is filled
    };
    struct SubMeshLook {
        Color color;
        float smoothness = 0.0f;
    };
    struct alignas(64) DrawRecord {
        Matrix4x4 world; // up to date once the cull record is exact (a line of its own)
        // The next line: what drawing and making the box read.
        const Mesh* mesh = nullptr; // kept alive by the renderer, whose changes are noted
        // One look per sub-mesh (at least one): the first kept here, as most meshes have only one,
        // the rest on the heap.
        std::uint32_t lookCount = 0;
        SubMeshLook firstLook;
        render::Box meshBox;     // the mesh's own-space box
        float meshRadius = 0.0f; // the box's half-diagonal
        // The placement read from the transform, for a matrix still to be made (not kept for a
        // placement made from the turn record).
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
        std::vector<SubMeshLook> moreLooks;
        const SubMeshLook& LookOf(std::size_t sub) const { return sub == 0 ? firstLook : moreLooks[sub - 1]; }
    };
    /// A renderer under a parent, as its placement was last read from the transforms: what a
    /// later turn of the parent about its own position leaves as it is, so the placement after
    /// such turns is made from this and the parent's new local rotation alone (which the registry
    /// keeps with its note: RendererRegistry::ParentTurnOf), without reading a transform. The parts
    /// that do not depend on that rotation are kept worked out, as the transforms work them out.
    /// Only read for a renderer whose placement is made: a turn note touches none of it.
    struct alignas(64) TurnRecord {
        Quaternion aboveRotation; // the world rotation of the parent's parent
        Vector3 parentPosition;   // the parent's world position
        bool aboveKept = false;   // the parent has a parent of its own
        // The renderer's own local values, with the parent's world scale applied where the
        // transforms apply it.
        Vector3 scaledLocalPosition;
        Quaternion localRotation;
        Vector3 scale;       // the renderer's world scale
        render::Box meshBox; // the draw record's, here too so a turned read reads no more lines
    };
    static_assert(sizeof(TurnRecord) == 128, "a turn record is two cache lines");
    std::vector<CullRecord> cullRecords;
    std::vector<DrawRecord> drawRecords;
    std::vector<TurnRecord> turnRecords;
    // A sphere around the parent's world position that holds the renderer however the parent
    // turns about that position: packed by slot, as the thousands of turn notes of a frame (every
    // spinning pickup) read it rather than a turn record.
    std::vector<render::Sphere> pivots;
    // The renderer's own transform, as long as it holds the slot: a renderer noted only as moved
    // is read again from its transform alone, without touching the renderer.
    std::vector<const Transform*> transforms;
    render::CullGrid cullGrid;                               // the drawable slots by where their cull spheres lie
    bool recordsPrimed = false;                              // false: every slot is read on the next build
    std::vector<RendererRegistry::ChangedSlot> changedSlots; // scratch for the registry's notes
    std::vector<std::uint32_t> inSight;                      // scratch: drawable slots whose sphere was not culled
    std::vector<render::ComposedBox> placedInSight;          // scratch: their matrices and boxes, by place in inSight

    /// What a build keeps of a skinned renderer, by registry slot: its mesh and that mesh's box
    /// widened for moving limbs. Skinned renderers are read every build (their bones move); this
    /// spares the box lookup, as a body and its eyes, neighbours in the registry, differ in mesh.
    struct SkinnedRecord {
        std::shared_ptr<const Mesh> mesh; // held, so an equal address is the same mesh
        render::Box box;
        float radius = 0.0f; // the box's half-diagonal
        // The bound of every pose around the animator's object (see PoseBounds.h), and what it was
        // measured with: it is measured again when any of these differ.
        bool poseMeasured = false;
        bool poseBounded = false; // false: no animator above, or a joint not below it
        std::uint64_t rendererSerial = 0;
        std::uint32_t clipChanges = 0;
        bool skinned = false; // drawn skinned; otherwise placed by its own transform, so:
        const Transform* ownParent = nullptr;
        Vector3 ownLocalPosition;
        Vector3 ownLocalScale;
        ObjectHandle anchor;
        // Where the anchor's transform and its parent's were at the measure: only ever fetched
        // ahead, never read through, as they may be gone.
        const void* anchorLines = nullptr;
        const void* anchorParentLines = nullptr;
        render::PoseBound pose;
        render::JointPlan joints; // how the joints are placed in one pass, made with the pose bound
    };
    /// What every build reads of a skinned renderer to cull it by the sphere of its poses, packed
    /// by slot and read again only for the slots the registry notes as changed.
    struct SkinnedCull {
        ObjectHandle anchor;   // the animator's object, which the sphere is around
        float radius = 0.0f;   // of every pose at the renderer's weight limit, in the anchor's units
        bool drawable = false; // has a mesh and is active and enabled
        bool bounded = false;  // has a pose bound: otherwise only the box test culls it
        // Copies of the record's, fetched ahead only.
        const void* anchorLines = nullptr;
        const void* anchorParentLines = nullptr;
    };
    std::vector<SkinnedCull> skinnedCulls;
    bool skinnedPrimed = false; // false: every slot is read on the next build
    std::uint32_t skinnedClipChanges = 0;
    std::vector<std::uint32_t> changedSkinnedSlots; // scratch for the registry's notes
    std::vector<std::uint32_t> skinnedInSight;      // scratch: slots the sphere of poses did not cull
    // Scratch: the joints placed last in this build (by joint) and the bones they belong to.
    std::vector<const Transform*> placedBones;
    std::vector<WorldPlacement> placedJoints;
    std::vector<Matrix4x4> madeSkinMatrices; // scratch: the skin matrices of a draw, made before it is filled
    struct CachedReach {
        std::weak_ptr<const Mesh> owner;
        render::MeshReach reach;
    };
    std::unordered_map<const Mesh*, CachedReach> meshReaches;
    std::vector<SkinnedRecord> skinnedRecords;

    struct Blob {
        const Animator* animator = nullptr;
        Vector3 position;
        float radius = 0.0f;
    };
    std::vector<Blob> blobs;

    /// The mesh's own-space box, computed once per mesh.
    const render::Box& BoundsOf(const std::shared_ptr<const Mesh>& mesh);
};

} // namespace dino
