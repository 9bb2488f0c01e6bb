#include <algorithm>
#include <cstdint>

#include "platform/Rendering.h"
#include "platform/Transform.h"
#include "platform/internal/render/SceneDraws.h"

namespace dino::render {
namespace {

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

} // namespace dino::render
