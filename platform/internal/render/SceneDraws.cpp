#include "platform/internal/render/SceneDraws.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/RenderWorld.h"
#include "platform/Scene.h"
#include "platform/Terrain.h"
#include "platform/Transform.h"
#include "platform/internal/render/TerrainMesh.h"

namespace dino::render {
namespace {

// A skinned mesh's limbs reach past its bind-pose box as it moves.
constexpr float kSkinnedBoundsMargin = 1.5f;
// Bare colliders are shown to the level designer in a colour no level uses.
constexpr Color kColliderColor{0.45f, 0.95f, 0.55f, 1.0f};
constexpr float kTerrainSmoothness = 0.1f;
// Things within this bounding radius (food and power-ups) cast into the shadow map only within
// the quality level's smallCasterDistance: farther out their shadows are a few texels of the map,
// and they were about a third of the shadow pass's triangles at Medium. Rocks and bushes (about
// 1.4 m) keep theirs: without them they seemed to float.
constexpr float kSmallCasterRadius = 1.0f;

SkinnedDraw& NewSkinnedDraw(DrawList& out) {
    if (!out.spareSkinned.empty()) {
        out.skinned.push_back(std::move(out.spareSkinned.back()));
        out.spareSkinned.pop_back();
    } else {
        out.skinned.emplace_back();
    }
    SkinnedDraw& draw = out.skinned.back();
    draw.skinMatrices.clear();
    draw.blendWeights.clear();
    draw.colors.clear();
    draw.smoothness.clear();
    return draw;
}

void AddInstance(BuildContext& context, const Mesh* mesh, std::int32_t subMesh, const Material& material,
                 const Matrix4x4& world, const Passes& passes, bool mayCast = true) {
    context.state.batches.Add(context.out, mesh, subMesh, material.smoothness, mayCast, {world, material.color},
                              passes.view, passes.shadow, passes.distance);
}

bool CanSkin(const SkinnedMeshRenderer& renderer, const Mesh& mesh) {
    const std::size_t joints = mesh.bindPoses.size();
    if (!mesh.isSkinned() || joints == 0 || joints > static_cast<std::size_t>(RenderWorld::kMaxJoints) ||
        renderer.bones.size() < joints) {
        return false;
    }
    return std::none_of(renderer.bones.begin(), renderer.bones.begin() + static_cast<std::ptrdiff_t>(joints),
                        [](const Transform* bone) { return bone == nullptr; });
}

void AddBlob(BuildContext& context, const SkinnedMeshRenderer& renderer, const Box& box) {
    const Animator* animator = renderer.object().GetComponentInAncestors<Animator>();
    if (animator == nullptr || !animator->isActiveAndEnabled()) {
        return;
    }
    Vector3 ground = animator->transform().position();
    for (const TerrainMirror& mirror : context.state.terrains) {
        if (const Terrain* terrain = mirror.terrain.Resolve(context.scene)) {
            ground.y = terrain->SampleHeight(ground);
            break;
        }
    }
    const float radius = std::clamp(std::max(box.extents.x, box.extents.z) * 0.8f, 0.3f, 3.0f);
    context.state.blobs.push_back({animator, ground, radius});
}

} // namespace

namespace {

// The registry's renderers lie scattered on the heap, and a build reads a few fields of each (its
// mesh, its object's activity, its transform's world version), so a build of thousands of mostly
// culled renderers waits on memory more than it computes. Fetching a renderer some slots ahead,
// and its object a few slots ahead once the renderer's own line has arrived, overlaps those waits.
constexpr std::size_t kRendererLead = 16;
constexpr std::size_t kObjectLead = 8;

void PrefetchLines(const void* begin, std::size_t bytes) {
    constexpr std::uintptr_t kLine = 64;
    const auto first = reinterpret_cast<std::uintptr_t>(begin) & ~(kLine - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(begin) + bytes;
    for (std::uintptr_t line = first; line < end; line += kLine) {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
}

template <class R>
void PrefetchAhead(const std::vector<R*>& renderers, std::size_t slot) {
    if (slot + kRendererLead < renderers.size()) {
        PrefetchLines(renderers[slot + kRendererLead], sizeof(R));
    }
    if (slot + kObjectLead < renderers.size()) {
        const SceneObject& object = renderers[slot + kObjectLead]->object();
        __builtin_prefetch(&object);
        PrefetchLines(&object.transform(), sizeof(Transform));
    }
}

} // namespace

namespace {

/// Whether the shadow of a thing outside the view can fall into it: its box swept along the light
/// down by its own height (and a little more, for ground that falls away) meets the view within
/// the shadow distance. Without this every caster in the light's box would be drawn, also those
/// behind and beside the camera whose shadows land where nobody looks.
bool ShadowReachesView(const BuildContext& context, const Box& box) {
    const Vector3& d = context.lightDirection;
    const float drop = std::max(std::abs(d.y), 0.25f);
    const float length = (2.0f * box.extents.y + 2.0f) / drop;
    const Vector3 end = box.center + d * length;
    const Vector3 low =
        Vector3{std::min(box.center.x, end.x), std::min(box.center.y, end.y), std::min(box.center.z, end.z)} -
        box.extents;
    const Vector3 high =
        Vector3{std::max(box.center.x, end.x), std::max(box.center.y, end.y), std::max(box.center.z, end.z)} +
        box.extents;
    const Box swept{(low + high) * 0.5f, (high - low) * 0.5f};
    return DistanceToBox(context.eye, swept) <= context.shadowDistance && context.frustum.Overlaps(swept);
}

} // namespace

Passes Cull(BuildContext& context, const Box& box, bool casts) {
    ++context.out.stats.considered;
    Passes passes;
    passes.distance = DistanceToBox(context.eye, box);
    passes.view = passes.distance <= context.drawDistance && context.frustum.Overlaps(box);
    if (!passes.view) {
        ++context.out.stats.culled;
    }
    if (context.shadows && casts) {
        passes.shadow = context.lightFrustum.Overlaps(box) && (passes.view || ShadowReachesView(context, box));
        if (!passes.shadow) {
            ++context.out.stats.shadowCulled;
        }
    }
    return passes;
}

namespace {

/// Whether a thing bounded by the sphere may cast into the shadow map at its distance.
bool MayCast(const BuildContext& context, const Vector3& center, float radius) {
    return radius > kSmallCasterRadius ||
           Distance(context.eye, center) - radius <= context.out.quality.smallCasterDistance;
}

/// Whether a sphere reaches into the view (within the draw distance), or into the light's box with
/// a shadow that can fall into the view: a thing that does neither is culled for both passes
/// without looking at its box. The box around the sphere holds the thing's own box, and its shadow
/// sweeps at least as far, so where that box's shadow cannot reach the view, the thing's cannot.
bool SphereMayShow(const BuildContext& context, const Vector3& center, float radius) {
    if (Distance(context.eye, center) - radius <= context.drawDistance &&
        context.frustum.OverlapsSphere(center, radius)) {
        return true;
    }
    return context.shadows && context.lightFrustum.OverlapsSphere(center, radius) &&
           ShadowReachesView(context, {center, {radius, radius, radius}});
}

/// Counts a caster culled for both passes, as Cull would.
void CountCulled(BuildContext& context) {
    DrawListStats& stats = context.out.stats;
    ++stats.considered;
    ++stats.culled;
    stats.shadowCulled += context.shadows ? 1 : 0;
}

/// Puts the loose sphere around the renderer in `slot` where its placement, just worked out, now
/// stands, and the sphere around its parent's position (`pivot`) that holds it through turns.
void PlaceSpheres(RenderWorldState& state, std::size_t slot, const Vector3* pivot) {
    RenderWorldState::PlacementRecord& placement = state.placements[slot];
    const RenderWorldState::DrawRecord& draw = state.drawRecords[slot];
    RenderWorldState::CullRecord& cull = state.cullRecords[slot];
    const Sphere sphere =
        PlacedSphere(draw.position, draw.rotation, draw.scale, placement.meshBox, placement.meshRadius);
    cull.center = sphere.center;
    cull.radius = sphere.radius;
    if (pivot != nullptr) {
        placement.pivot = {*pivot, Distance(sphere.center, *pivot) + sphere.radius};
    }
}

/// Reads the world placement of the renderer in `slot` from its transform alone, and a loose
/// sphere around where it now stands: most moved renderers (every spinning pickup, each frame)
/// are culled by that sphere, and their matrix and box are only worked out (`Settle`) for the
/// rest. Also keeps what a later turn of the parent leaves as it is (see ReadTurnedPlacement).
void ReadPlacement(RenderWorldState& state, std::size_t slot) {
    RenderWorldState::PlacementRecord& placement = state.placements[slot];
    RenderWorldState::DrawRecord& draw = state.drawRecords[slot];
    RenderWorldState::CullRecord& cull = state.cullRecords[slot];
    const Transform& transform = *placement.transform;
    draw.position = transform.position();
    draw.rotation = transform.rotation();
    draw.scale = transform.lossyScale();
    cull.exact = false;
    cull.placementStale = false;
    placement.pivotKept = false;
    if (draw.mesh == nullptr) {
        return;
    }
    const Transform* parent = transform.parent();
    if (parent == nullptr) {
        PlaceSpheres(state, slot, nullptr);
        return;
    }
    PlaceSpheres(state, slot, &parent->position()); // worked out just now, for the renderer's own
    placement.pivotKept = true;
    placement.parentLocalPosition = parent->localPosition();
    placement.parentLocalScale = parent->localScale();
    placement.parentRotation = parent->localRotation();
    const Transform* above = parent->parent();
    placement.aboveKept = above != nullptr;
    if (above != nullptr) {
        placement.above = {above->position(), above->rotation(), above->lossyScale()};
    }
    placement.local = {transform.localPosition(), transform.localRotation(), transform.localScale()};
}

/// Works out the world matrix and box of the renderer in `slot` from the placement kept.
void Settle(RenderWorldState& state, std::size_t slot) {
    RenderWorldState::DrawRecord& draw = state.drawRecords[slot];
    RenderWorldState::CullRecord& cull = state.cullRecords[slot];
    draw.world = Compose(draw.position, draw.rotation, draw.scale);
    const Box box = TransformBox(draw.world, state.placements[slot].meshBox);
    cull.center = box.center;
    cull.extents = box.extents;
    cull.radius = box.extents.Length();
    cull.exact = true;
}

/// The renderer in `slot` was only turned about its parent since its placement was read: nothing
/// it hangs on changed but the parent's local rotation, so its placement is made from the last
/// rotation noted and the parts kept at the read, without reading a transform. The floats are the
/// ones the transforms themselves would work out.
void ReadTurnedPlacement(RenderWorldState& state, std::size_t slot) {
    const RenderWorldState::PlacementRecord& placement = state.placements[slot];
    RenderWorldState::DrawRecord& draw = state.drawRecords[slot];
    const WorldPlacement pivot =
        placement.aboveKept
            ? Transform::PlaceChild(placement.above, placement.parentLocalPosition, placement.parentRotation,
                                    placement.parentLocalScale)
            : WorldPlacement{placement.parentLocalPosition, placement.parentRotation, placement.parentLocalScale};
    const WorldPlacement own =
        Transform::PlaceChild(pivot, placement.local.position, placement.local.rotation, placement.local.scale);
    draw.position = own.position;
    draw.rotation = own.rotation;
    draw.scale = own.scale;
    state.cullRecords[slot].placementStale = false;
    // The sphere around the parent, which holds the renderer through any turn, was not culled, so
    // a loose sphere would hardly cull it either: the exact box is made at once. The pivot sphere
    // stays as it was, a turn keeping every distance from the parent's position.
    Settle(state, slot);
}

/// The renderer in `slot` was only turned about its parent's position since its placement was
/// read (a spinning pickup's look): the sphere around that position holds it wherever the turn
/// took it, so it is culled by that sphere, and its placement is read only if the sphere does
/// not cull it. Most spinning pickups are out of sight and are not read at all.
void KeepAroundPivot(RenderWorldState& state, std::size_t slot, const Quaternion& parentRotation) {
    RenderWorldState::CullRecord& cull = state.cullRecords[slot];
    RenderWorldState::PlacementRecord& placement = state.placements[slot];
    placement.parentRotation = parentRotation;
    cull.center = placement.pivot.center;
    cull.radius = placement.pivot.radius;
    cull.exact = false;
    cull.placementStale = true;
}

/// Reads everything a build needs of the renderer in `slot`.
void ReadRecord(RenderWorldState& state, const MeshRenderer& renderer, std::size_t slot) {
    RenderWorldState::CullRecord& cull = state.cullRecords[slot];
    RenderWorldState::DrawRecord& draw = state.drawRecords[slot];
    const std::shared_ptr<const Mesh>& mesh = renderer.sharedMesh();
    cull.drawable = mesh != nullptr && renderer.isActiveAndEnabled();
    draw.mesh = mesh.get();
    draw.lookCount = 0;
    draw.moreLooks.clear();
    const Box meshBox = mesh != nullptr ? state.BoundsOf(mesh) : Box{};
    state.placements[slot] = {&renderer.transform(), meshBox, meshBox.extents.Length()};
    ReadPlacement(state, slot);
    if (mesh == nullptr) {
        return;
    }
    const std::size_t subMeshes = std::max<std::size_t>(mesh->subMeshes.size(), 1);
    draw.lookCount = static_cast<std::uint32_t>(subMeshes);
    for (std::size_t sub = 0; sub < subMeshes; ++sub) {
        const Material& material = renderer.materialAt(static_cast<int>(sub));
        const RenderWorldState::SubMeshLook look{material.color, material.smoothness};
        if (sub == 0) {
            draw.firstLook = look;
        } else {
            draw.moreLooks.push_back(look);
        }
    }
}

// A moved renderer's placement is worked out from its transform and, as the move mostly came
// from above (a spinning pickup turns its parent), from its parent's and grandparent's: scattered
// reads that, taken one renderer at a time, wait on memory one after the other. The notes are
// therefore taken in chunks: one round fetches every transform of the chunk, the next their
// parents (whose addresses are in the lines now arriving), the next the grandparents, and only
// then is the chunk read, so the waits of a round overlap.
constexpr std::size_t kChunk = 32;

bool KeptAroundPivot(const RenderWorldState& state, const RendererRegistry::ChangedSlot& change) {
    return change.turnedAboutParent && state.placements[change.slot].pivotKept;
}

/// The transform to fetch for a note that asks for the placement alone and will read it.
const Transform* KeptTransform(const RenderWorldState& state, const RendererRegistry::ChangedSlot& change,
                               std::size_t slots) {
    return change.placementOnly && change.slot < slots && !KeptAroundPivot(state, change)
               ? state.placements[change.slot].transform
               : nullptr;
}

void PrefetchChunk(const RenderWorldState& state, const RendererRegistry::ChangedSlot* changes, std::size_t count,
                   const std::vector<MeshRenderer*>& renderers) {
    for (std::size_t i = 0; i < count; ++i) {
        if (const Transform* transform = KeptTransform(state, changes[i], renderers.size())) {
            PrefetchLines(transform, sizeof(Transform));
        } else if (changes[i].slot < renderers.size() && !changes[i].placementOnly) {
            PrefetchLines(renderers[changes[i].slot], sizeof(MeshRenderer));
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Transform* transform = KeptTransform(state, changes[i], renderers.size());
        if (transform != nullptr && transform->parent() != nullptr) {
            PrefetchLines(transform->parent(), sizeof(Transform));
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Transform* transform = KeptTransform(state, changes[i], renderers.size());
        if (transform != nullptr && transform->parent() != nullptr && transform->parent()->parent() != nullptr) {
            PrefetchLines(transform->parent()->parent(), sizeof(Transform));
        }
    }
}

// The records kept per slot (a few megabytes at thousands of renderers) have mostly left the cache
// by the time the next build reads them: the game's frame in between walks far more memory. So
// the records of the slots a loop is about to visit are asked for this many visits ahead.
constexpr std::size_t kRecordLead = 8;

void PrefetchRecords(const RenderWorldState& state, std::size_t slot) {
    if (slot < state.placements.size()) {
        PrefetchLines(&state.placements[slot], sizeof(RenderWorldState::PlacementRecord));
        PrefetchLines(&state.cullRecords[slot], sizeof(RenderWorldState::CullRecord));
    }
}

/// Reads the placements of the turned renderers whose sphere around their parent's position is
/// not culled; the others are not read at all.
void ReadTurnedInSight(RenderWorldState& state) {
    const std::vector<std::uint32_t>& slots = state.turnedInSight;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i + kRecordLead < slots.size()) {
            const std::uint32_t ahead = slots[i + kRecordLead];
            PrefetchRecords(state, ahead);
            PrefetchLines(&state.drawRecords[ahead], sizeof(RenderWorldState::DrawRecord));
        }
        ReadTurnedPlacement(state, slots[i]);
    }
}

/// Brings the kept records in step with the registry: every slot on the first build, then only
/// the slots it noted as changed, and of those noted only as moved just the placement.
void UpdateRecords(const BuildContext& context, RenderWorldState& state, RendererRegistry& registry) {
    const std::vector<MeshRenderer*>& renderers = registry.meshRenderers();
    state.cullRecords.resize(renderers.size());
    state.drawRecords.resize(renderers.size());
    state.placements.resize(renderers.size());
    registry.TakeChangedMeshSlots(state.changedSlots);
    if (!state.recordsPrimed) {
        for (std::size_t slot = 0; slot < renderers.size(); ++slot) {
            ReadRecord(state, *renderers[slot], slot);
        }
        state.recordsPrimed = true;
        return;
    }
    const std::vector<RendererRegistry::ChangedSlot>& changes = state.changedSlots;
    state.turnedInSight.clear();
    for (std::size_t begin = 0; begin < changes.size(); begin += kChunk) {
        const std::size_t end = std::min(begin + kChunk, changes.size());
        PrefetchChunk(state, &changes[begin], end - begin, renderers);
        for (std::size_t index = begin; index < end; ++index) {
            if (index + kRecordLead < changes.size()) {
                PrefetchRecords(state, changes[index + kRecordLead].slot);
            }
            const RendererRegistry::ChangedSlot& change = changes[index];
            if (change.slot >= renderers.size()) {
                continue;
            }
            if (change.placementOnly && state.placements[change.slot].transform != nullptr) {
                if (KeptAroundPivot(state, change)) {
                    KeepAroundPivot(state, change.slot, change.parentRotation);
                    const Sphere& pivot = state.placements[change.slot].pivot;
                    if (SphereMayShow(context, pivot.center, pivot.radius)) {
                        state.turnedInSight.push_back(change.slot);
                    }
                } else {
                    ReadPlacement(state, change.slot);
                }
            } else {
                ReadRecord(state, *renderers[change.slot], change.slot);
            }
        }
    }
    ReadTurnedInSight(state);
}

} // namespace

void AddMeshRenderers(BuildContext& context) {
    if (context.state.registry == nullptr) {
        return;
    }
    RenderWorldState& state = context.state;
    UpdateRecords(context, state, *state.registry);
    for (std::size_t slot = 0; slot < state.cullRecords.size(); ++slot) {
        RenderWorldState::CullRecord& cull = state.cullRecords[slot];
        if (!cull.drawable) {
            continue;
        }
        if (!SphereMayShow(context, cull.center, cull.radius)) {
            CountCulled(context);
            continue;
        }
        if (cull.placementStale) {
            ReadTurnedPlacement(state, slot);
            if (!SphereMayShow(context, cull.center, cull.radius)) {
                CountCulled(context);
                continue;
            }
        }
        if (!cull.exact) {
            Settle(state, slot);
            if (!SphereMayShow(context, cull.center, cull.radius)) {
                CountCulled(context);
                continue;
            }
        }
        const Passes passes =
            Cull(context, {cull.center, cull.extents}, MayCast(context, cull.center, cull.extents.Length()));
        if (!passes.any()) {
            continue;
        }
        const RenderWorldState::DrawRecord& draw = state.drawRecords[slot];
        for (std::size_t sub = 0; sub < draw.lookCount; ++sub) {
            const RenderWorldState::SubMeshLook& look = draw.LookOf(sub);
            state.batches.Add(context.out, draw.mesh, static_cast<std::int32_t>(sub), look.smoothness, true,
                              {draw.world, look.color}, passes.view, passes.shadow, passes.distance);
        }
    }
}

namespace {

/// The skinned renderer's mesh box in its own space, widened for moving limbs, kept per slot.
const RenderWorldState::SkinnedRecord& SkinnedRecordOf(RenderWorldState& state, std::size_t slot,
                                                       const std::shared_ptr<const Mesh>& mesh) {
    RenderWorldState::SkinnedRecord& record = state.skinnedRecords[slot];
    if (record.mesh != mesh) {
        record.mesh = mesh;
        record.box = state.BoundsOf(mesh);
        record.box.extents *= kSkinnedBoundsMargin;
        record.radius = record.box.extents.Length();
    }
    return record;
}

// A skinned renderer's box is read from its root bone (or, without one, its own transform, as an
// eye under the head bone has it), and the animation has put that placement out of date: working
// it out reads the bone and the bones above it that no renderer read before. The anchor is fetched
// some slots ahead with the renderer's object, its parent and grandparent nearer.
constexpr std::size_t kAnchorParentLead = 4;
constexpr std::size_t kAnchorGrandparentLead = 2;

const Transform* AnchorOf(const SkinnedMeshRenderer& renderer) {
    return renderer.rootBone != nullptr ? renderer.rootBone : &renderer.transform();
}

void PrefetchSkinnedAhead(const std::vector<SkinnedMeshRenderer*>& renderers, std::size_t slot) {
    PrefetchAhead(renderers, slot);
    if (slot + kObjectLead < renderers.size() && renderers[slot + kObjectLead]->rootBone != nullptr) {
        PrefetchLines(renderers[slot + kObjectLead]->rootBone, sizeof(Transform));
    }
    if (slot + kAnchorParentLead < renderers.size()) {
        if (const Transform* parent = AnchorOf(*renderers[slot + kAnchorParentLead])->parent()) {
            PrefetchLines(parent, sizeof(Transform));
        }
    }
    if (slot + kAnchorGrandparentLead < renderers.size()) {
        const Transform* parent = AnchorOf(*renderers[slot + kAnchorGrandparentLead])->parent();
        if (parent != nullptr && parent->parent() != nullptr) {
            PrefetchLines(parent->parent(), sizeof(Transform));
        }
    }
}

/// The skinned draw made last in this build, to share its skin matrices with the next renderer
/// when both hang on the same joints.
struct LastSkinned {
    const SkinnedMeshRenderer* renderer = nullptr;
    const Mesh* mesh = nullptr;
    std::size_t draw = 0; // index into the list's skinned draws
};

bool SameJoints(const SkinnedMeshRenderer& renderer, const Mesh& mesh, const LastSkinned& last) {
    if (last.renderer == nullptr || last.mesh->bindPoses.size() != mesh.bindPoses.size()) {
        return false;
    }
    const auto joints = static_cast<std::ptrdiff_t>(mesh.bindPoses.size());
    return std::equal(renderer.bones.begin(), renderer.bones.begin() + joints, last.renderer->bones.begin()) &&
           (last.mesh == &mesh || last.mesh->bindPoses == mesh.bindPoses);
}

/// Bone world × inverse bind pose for each joint, written straight into the draw. Renderers on
/// one skeleton with the same joints and bind poses (a body split into several meshes) follow one
/// another in the registry, so the matrices of the one drawn just before are copied instead.
void WriteSkinMatrices(const SkinnedMeshRenderer& renderer, const Mesh& mesh, DrawList& out, LastSkinned& last,
                       SkinnedDraw& draw) {
    if (SameJoints(renderer, mesh, last)) {
        draw.skinMatrices = out.skinned[last.draw].skinMatrices;
    } else {
        const std::size_t joints = mesh.bindPoses.size();
        for (std::size_t i = 0; i < joints; ++i) {
            PrefetchLines(renderer.bones[i], sizeof(Transform));
        }
        draw.skinMatrices.resize(joints);
        for (std::size_t i = 0; i < joints; ++i) {
            draw.skinMatrices[i] = Multiply(WorldMatrix(*renderer.bones[i]), mesh.bindPoses[i]);
        }
    }
    last = {&renderer, &mesh, static_cast<std::size_t>(&draw - out.skinned.data())};
}

} // namespace

void AddSkinnedRenderers(BuildContext& context) {
    if (context.state.registry == nullptr) {
        return;
    }
    RenderWorldState& state = context.state;
    const std::vector<SkinnedMeshRenderer*>& renderers = state.registry->skinnedRenderers();
    state.skinnedRecords.resize(renderers.size());
    LastSkinned last;
    for (std::size_t slot = 0; slot < renderers.size(); ++slot) {
        PrefetchSkinnedAhead(renderers, slot);
        const SkinnedMeshRenderer* renderer = renderers[slot];
        const std::shared_ptr<const Mesh>& mesh = renderer->sharedMesh();
        if (mesh == nullptr || !renderer->isActiveAndEnabled()) {
            continue;
        }
        const Transform& anchor = *AnchorOf(*renderer);
        const Vector3 position = anchor.position();
        const Quaternion rotation = anchor.rotation();
        const Vector3 scale = anchor.lossyScale();
        const RenderWorldState::SkinnedRecord& record = SkinnedRecordOf(state, slot, mesh);
        // Most dinosaurs are out of sight: a loose sphere culls them before any matrix is made.
        const Sphere sphere = PlacedSphere(position, rotation, scale, record.box, record.radius);
        if (!SphereMayShow(context, sphere.center, sphere.radius)) {
            CountCulled(context);
            continue;
        }
        const Matrix4x4 anchorWorld = Compose(position, rotation, scale);
        const Box box = TransformBox(anchorWorld, record.box);
        const Passes passes = Cull(context, box);
        if (!passes.any()) {
            continue;
        }
        SkinnedDraw& draw = NewSkinnedDraw(context.out);
        draw.mesh = mesh.get();
        draw.castsShadows = passes.shadow;
        draw.shadowOnly = !passes.view;
        draw.rendererSerial = renderer->serial();
        draw.skinned = CanSkin(*renderer, *mesh);
        if (draw.skinned) {
            WriteSkinMatrices(*renderer, *mesh, context.out, last, draw);
        } else {
            draw.skinMatrices.push_back(&anchor == &renderer->transform() ? anchorWorld
                                                                          : WorldMatrix(renderer->transform()));
            if (mesh->bindPoses.size() > static_cast<std::size_t>(RenderWorld::kMaxJoints) &&
                context.state.jointWarnings.insert(mesh.get()).second) {
                Log::Warning(fmt::format("Render: mesh \"{}\" has {} joints, more than the {} a draw can skin; it is "
                                         "drawn unskinned",
                                         mesh->name, mesh->bindPoses.size(), RenderWorld::kMaxJoints));
            }
        }
        const std::vector<float>& weights = renderer->blendShapeWeights();
        draw.blendWeights.resize(weights.size());
        for (std::size_t i = 0; i < weights.size(); ++i) {
            draw.blendWeights[i] = weights[i] / 100.0f;
        }
        const auto subMeshes = static_cast<std::int32_t>(std::max<std::size_t>(mesh->subMeshes.size(), 1));
        for (std::int32_t sub = 0; sub < subMeshes; ++sub) {
            const Material& material = renderer->materialAt(sub);
            draw.colors.push_back(material.color);
            draw.smoothness.push_back(material.smoothness);
        }
        if (context.wantBlobs && passes.view) {
            AddBlob(context, *renderer, box);
        }
    }
}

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
    mirror.previousTiles = std::move(mirror.tiles);
    SplitTerrainMesh(grid, mirror.tiles);
    CollectTreeDraws(terrain, mirror.trees);
    mirror.dataVersion = terrain.dataVersion();
    mirror.built = true;
}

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
    const float halfLength = std::max(capsule.height() * 0.5f, radius);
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
        if (terrain == nullptr || !terrain->isActiveAndEnabled()) {
            continue;
        }
        if (!mirror.built || mirror.dataVersion != terrain->dataVersion()) {
            Rebuild(mirror, *terrain);
        }
        const Vector3 corner = terrain->GetPosition();
        const Matrix4x4 world = Compose(corner, Quaternion::Identity(), Vector3::One());
        static const Material ground{"Ground", Color::White(), kTerrainSmoothness};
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
        for (const TreeDraw& tree : mirror.trees) {
            ++context.out.stats.considered;
            Passes passes;
            passes.distance = std::max(Distance(context.eye, tree.center) - tree.radius, 0.0f);
            passes.view =
                passes.distance <= context.drawDistance && context.frustum.OverlapsSphere(tree.center, tree.radius);
            if (!passes.view) {
                ++context.out.stats.culled;
            }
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
        if (mirror.childCountSeen != terrain->transform().childCount()) {
            GatherCapsules(mirror, *terrain);
        }
        for (const Handle<CapsuleCollider>& handle : mirror.capsules) {
            const CapsuleCollider* capsule = handle.Resolve(context.scene);
            if (capsule == nullptr || !capsule->isActiveAndEnabled() || capsuleMesh == nullptr) {
                continue;
            }
            const Matrix4x4 capsuleWorld = CapsuleWorld(*capsule);
            const Passes passes = Cull(context, TransformBox(capsuleWorld, context.state.BoundsOf(capsuleMesh)));
            if (passes.any()) {
                AddInstance(context, capsuleMesh.get(), 0, collider, capsuleWorld, passes);
            }
        }
    }
}

} // namespace dino::render
