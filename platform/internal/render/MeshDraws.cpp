#include <algorithm>
#include <cstdint>

#include "platform/Rendering.h"
#include "platform/Transform.h"
#include "platform/internal/render/ComposedBox.h"
#include "platform/internal/render/SceneDraws.h"

namespace dino::render {
namespace {

/// Puts the loose sphere around the renderer in `slot` where its placement, just read, now
/// stands, and the sphere around its parent's position (`pivot`) that holds it through turns.
void PlaceSpheres(RenderWorldState& state, std::size_t slot, const Vector3* pivot) {
    const RenderWorldState::DrawRecord& draw = state.drawRecords[slot];
    RenderWorldState::CullRecord& cull = state.cullRecords[slot];
    const Sphere sphere = PlacedSphere(draw.position, draw.rotation, draw.scale, draw.meshBox, draw.meshRadius);
    cull.center = sphere.center;
    cull.radius = sphere.radius;
    if (pivot != nullptr) {
        state.pivots[slot] = {*pivot, Distance(sphere.center, *pivot) + sphere.radius};
    }
}

/// Keeps what a later turn of `parent` about its position leaves of the placement of
/// `transform`, worked out as Transform::PlaceChild works it out for the parent and then for the
/// renderer, so that a placement made from it and the turn is the one the transforms would give.
void KeepTurnParts(RenderWorldState& state, std::size_t slot, const Transform& transform, const Transform& parent,
                   const Box& meshBox) {
    RenderWorldState::TurnRecord& turn = state.turnRecords[slot];
    turn.meshBox = meshBox;
    const Transform* above = parent.parent();
    turn.aboveKept = above != nullptr;
    Vector3 parentScale = parent.localScale();
    if (above != nullptr) {
        const Vector3 aboveScale = above->lossyScale();
        turn.aboveRotation = above->rotation();
        turn.parentPosition = above->position() + turn.aboveRotation * Scale(aboveScale, parent.localPosition());
        parentScale = Scale(aboveScale, parentScale);
    } else {
        turn.aboveRotation = Quaternion::Identity();
        turn.parentPosition = parent.localPosition();
    }
    turn.scaledLocalPosition = Scale(parentScale, transform.localPosition());
    turn.localRotation = transform.localRotation();
    turn.scale = Scale(parentScale, transform.localScale());
}

/// Reads the world placement of the renderer in `slot` from its transform alone, and a loose
/// sphere around where it now stands: most moved renderers (every spinning pickup, each frame)
/// are culled by that sphere, and their matrix and box are only worked out (`Settle`) for the
/// rest. Also keeps what a later turn of the parent leaves as it is (see ReadTurnedPlacement).
void ReadPlacement(RenderWorldState& state, std::size_t slot) {
    RenderWorldState::DrawRecord& draw = state.drawRecords[slot];
    RenderWorldState::CullRecord& cull = state.cullRecords[slot];
    const Transform& transform = *state.transforms[slot];
    draw.position = transform.position();
    draw.rotation = transform.rotation();
    draw.scale = transform.lossyScale();
    cull.exact = false;
    cull.placementStale = false;
    cull.pivotKept = false;
    if (draw.mesh == nullptr) {
        return;
    }
    const Transform* parent = transform.parent();
    if (parent == nullptr) {
        PlaceSpheres(state, slot, nullptr);
        return;
    }
    PlaceSpheres(state, slot, &parent->position()); // worked out just now, for the renderer's own
    cull.pivotKept = true;
    KeepTurnParts(state, slot, transform, *parent, draw.meshBox);
}

/// Works out the world matrix and box of the renderer in `slot` from the placement read.
void Settle(RenderWorldState& state, std::size_t slot) {
    RenderWorldState::DrawRecord& draw = state.drawRecords[slot];
    RenderWorldState::CullRecord& cull = state.cullRecords[slot];
    const ComposedBox placed = ComposeWithBox(draw.position, draw.rotation, draw.scale, draw.meshBox);
    draw.world = placed.world;
    const Box& box = placed.box;
    cull.center = box.center;
    cull.extents = box.extents;
    cull.radius = box.extents.Length();
    cull.exact = true;
}

/// The renderer in `slot` was only turned about its parent since its placement was read: nothing
/// it hangs on changed but the parent's local rotation, so its placement is made from the
/// rotation the registry copied at the last turn and the parts kept at the read, without reading
/// a transform. The floats are the ones the transforms themselves would work out
/// (Transform::PlaceChild for the parent, then for the renderer, with the parts that do not
/// depend on the turn worked out at the read).
ComposedBox TurnedPlacement(const RenderWorldState& state, std::size_t slot) {
    const RenderWorldState::TurnRecord& turn = state.turnRecords[slot];
    const Quaternion& turned = state.registry->ParentTurnOf(slot);
    const Quaternion parentRotation = turn.aboveKept ? (turn.aboveRotation * turned).Normalized() : turned;
    const Vector3 position = turn.parentPosition + parentRotation * turn.scaledLocalPosition;
    const Quaternion rotation = (parentRotation * turn.localRotation).Normalized();
    return ComposeWithBox(position, rotation, turn.scale, turn.meshBox);
}

/// The renderer in `slot` was only turned about its parent's position since its placement was
/// read (a spinning pickup's look): the sphere around that position holds it wherever the turn
/// took it, so it is culled by that sphere, and its placement is made only if the sphere does
/// not cull it (see MakeBoxesInSight). A renderer turned at an earlier build already has that
/// sphere, whether it was placed since or not: nothing is written. Returns whether the cull
/// sphere changed.
bool KeepAroundPivot(RenderWorldState& state, std::size_t slot) {
    RenderWorldState::CullRecord& cull = state.cullRecords[slot];
    if (cull.placementStale) {
        return false;
    }
    const Sphere& pivot = state.pivots[slot];
    cull.center = pivot.center;
    cull.radius = pivot.radius;
    cull.exact = false;
    cull.placementStale = true;
    return true;
}

/// Keeps the grid in step with the slot's cull sphere, after every change of it.
void PlaceInGrid(RenderWorldState& state, std::size_t slot) {
    const RenderWorldState::CullRecord& cull = state.cullRecords[slot];
    state.cullGrid.Place(static_cast<std::uint32_t>(slot), cull.drawable, cull.center, cull.radius);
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
    draw.meshBox = mesh != nullptr ? state.BoundsOf(mesh) : Box{};
    draw.meshRadius = draw.meshBox.extents.Length();
    state.transforms[slot] = &renderer.transform();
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
    return change.turnedAboutParent && state.cullRecords[change.slot].pivotKept;
}

/// The transform to fetch for a note that asks for the placement alone and will read it.
const Transform* KeptTransform(const RenderWorldState& state, const RendererRegistry::ChangedSlot& change,
                               std::size_t slots) {
    return change.placementOnly && change.slot < slots && !KeptAroundPivot(state, change)
               ? state.transforms[change.slot]
               : nullptr;
}

void PrefetchChunk(const RenderWorldState& state, const RendererRegistry::ChangedSlot* changes, std::size_t count,
                   const std::vector<MeshRenderer*>& renderers) {
    // The transforms to be read, gathered once: in a chunk of turns alone (the spinning pickups)
    // there are none, and the later rounds have nothing to do.
    const Transform* reads[kChunk];
    std::size_t readCount = 0;
    count = std::min(count, kChunk);
    for (std::size_t i = 0; i < count; ++i) {
        if (const Transform* transform = KeptTransform(state, changes[i], renderers.size())) {
            PrefetchLines(transform, sizeof(Transform));
            reads[readCount++] = transform;
        } else if (changes[i].slot < renderers.size() && !changes[i].placementOnly) {
            PrefetchLines(renderers[changes[i].slot], sizeof(MeshRenderer));
        }
    }
    for (std::size_t i = 0; i < readCount; ++i) {
        if (reads[i]->parent() != nullptr) {
            PrefetchLines(reads[i]->parent(), sizeof(Transform));
        }
    }
    for (std::size_t i = 0; i < readCount; ++i) {
        if (reads[i]->parent() != nullptr && reads[i]->parent()->parent() != nullptr) {
            PrefetchLines(reads[i]->parent()->parent(), sizeof(Transform));
        }
    }
}

// The records kept per slot (a few megabytes at thousands of renderers) have mostly left the cache
// by the time the next build reads them: the game's frame in between walks far more memory. So
// the records of the slots a loop is about to visit are asked for this many visits ahead.
constexpr std::size_t kRecordLead = 8;
// The line of a draw record that drawing reads: the mesh and its look.
constexpr std::size_t kLookLine = 64;

/// Asks for the kept records a note of the slot reads and writes: the cull record, and the whole
/// turn and draw records for a read. A turn note touches only records packed by slot, which the
/// notes, in slot order when there are many, read front to back: asking for them gained nothing.
void PrefetchRecords(const RenderWorldState& state, const RendererRegistry::ChangedSlot& change) {
    if (change.slot >= state.cullRecords.size() || change.turnedAboutParent) {
        return;
    }
    __builtin_prefetch(&state.cullRecords[change.slot]);
    PrefetchLines(&state.turnRecords[change.slot], sizeof(RenderWorldState::TurnRecord));
    PrefetchLines(&state.drawRecords[change.slot], sizeof(RenderWorldState::DrawRecord));
}

/// Brings the kept records in step with the registry: every slot on the first build, then only
/// the slots it noted as changed, and of those noted only as moved just the placement.
void UpdateRecords(RenderWorldState& state, RendererRegistry& registry) {
    const std::vector<MeshRenderer*>& renderers = registry.meshRenderers();
    state.cullRecords.resize(renderers.size());
    state.drawRecords.resize(renderers.size());
    state.turnRecords.resize(renderers.size());
    state.pivots.resize(renderers.size());
    state.transforms.resize(renderers.size());
    state.cullGrid.Resize(renderers.size());
    registry.TakeChangedMeshSlots(state.changedSlots);
    if (!state.recordsPrimed) {
        for (std::size_t slot = 0; slot < renderers.size(); ++slot) {
            ReadRecord(state, *renderers[slot], slot);
            PlaceInGrid(state, slot);
        }
        state.recordsPrimed = true;
        return;
    }
    const std::vector<RendererRegistry::ChangedSlot>& changes = state.changedSlots;
    for (std::size_t begin = 0; begin < changes.size(); begin += kChunk) {
        const std::size_t end = std::min(begin + kChunk, changes.size());
        PrefetchChunk(state, &changes[begin], end - begin, renderers);
        for (std::size_t index = begin; index < end; ++index) {
            if (index + kRecordLead < changes.size()) {
                PrefetchRecords(state, changes[index + kRecordLead]);
            }
            const RendererRegistry::ChangedSlot& change = changes[index];
            if (change.slot >= renderers.size()) {
                continue;
            }
            const bool placementOnly = change.placementOnly && state.transforms[change.slot] != nullptr;
            if (placementOnly && KeptAroundPivot(state, change)) {
                if (KeepAroundPivot(state, change.slot)) {
                    PlaceInGrid(state, change.slot);
                }
                continue;
            }
            if (placementOnly) {
                ReadPlacement(state, change.slot);
            } else {
                ReadRecord(state, *renderers[change.slot], change.slot);
            }
            PlaceInGrid(state, change.slot);
        }
    }
}

/// Reads what making the slot's box and drawing it read: the turn record and the draw record's
/// look when the placement is to be made from the turn record, else the draw record.
void ReadForPlacing(const RenderWorldState& state, std::uint32_t slot) {
    const RenderWorldState::DrawRecord& draw = state.drawRecords[slot];
    if (state.cullRecords[slot].placementStale) {
        ReadLines(&state.turnRecords[slot], sizeof(RenderWorldState::TurnRecord));
        ReadLines(&state.registry->ParentTurnOf(slot), sizeof(Quaternion));
        ReadLines(&draw.mesh, kLookLine);
    } else {
        ReadLines(&draw, sizeof(RenderWorldState::DrawRecord));
    }
}

/// The first pass: the grid's cells are tested, and then every drawable slot in a cell not culled
/// is tested by its own sphere, once. Those culled either way are counted, the others listed (in
/// slot order) for the second pass.
void CollectInSight(BuildContext& context, RenderWorldState& state) {
    CullGrid& grid = state.cullGrid;
    if (grid.WantsTightening()) {
        grid.Tighten([&](std::uint32_t slot) {
            const RenderWorldState::CullRecord& cull = state.cullRecords[slot];
            return Sphere{cull.center, cull.radius};
        });
    }
    grid.Test(context);
    state.inSight.clear();
    std::int32_t culled = 0;
    const auto slots = static_cast<std::uint32_t>(state.cullRecords.size());
    for (std::uint32_t slot = 0; slot < slots; ++slot) {
        if (!grid.InCell(slot)) {
            continue;
        }
        const CullGrid::Sight sight = grid.SightOf(slot);
        if (sight == CullGrid::Sight::Inside ||
            (sight == CullGrid::Sight::Partly &&
             SphereMayShow(context, state.cullRecords[slot].center, state.cullRecords[slot].radius))) {
            state.inSight.push_back(slot);
        } else {
            ++culled;
        }
    }
    CountCulled(context, culled);
}

/// The second pass, over the slots the first did not cull: each gets its world matrix and box in
/// `placedInSight`, beside its place in the list. A slot whose box is still to be made gets it,
/// and is tested again by the sphere around that box; those it culls are counted and dropped, the
/// rest keep their slot order. Done apart from the drawing: a loop of placements alone measured
/// faster than placements mixed with the batches' work.
///
/// A turned renderer's placement, made afresh from the turn record at every build that sees it,
/// is not kept in its records: its cull sphere stays the one around its parent, and its slot
/// stays where it is in the grid. So the thousands of spinning pickups move no slot and write no
/// record, neither here nor when the next turn is noted.
void MakeBoxesInSight(BuildContext& context, RenderWorldState& state) {
    std::vector<std::uint32_t>& slots = state.inSight;
    std::vector<ComposedBox>& placed = state.placedInSight;
    placed.resize(std::max(placed.size(), slots.size()));
    // The records read here have mostly left the cache during the game's frame. Asked for some
    // slots ahead within the loop they still came late: its arithmetic holds the loop back, and
    // few fetches are under way at once. Read in a pass of their own first, they come together.
    for (const std::uint32_t slot : slots) {
        ReadForPlacing(state, slot);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::uint32_t slot = slots[i];
        RenderWorldState::CullRecord& cull = state.cullRecords[slot];
        ComposedBox& out = placed[kept];
        if (cull.placementStale) {
            out = TurnedPlacement(state, slot);
            // A sphere around the box, inside a cell found inside the view, is kept untested.
            const float radius = out.box.extents.Length();
            if (!state.cullGrid.KeptInside(slot, out.box.center, radius) &&
                !SphereMayShow(context, out.box.center, radius)) {
                CountCulled(context);
                continue;
            }
        } else {
            if (!cull.exact) {
                Settle(state, slot);
                const bool keptInside = state.cullGrid.KeptInside(slot, cull.center, cull.radius);
                PlaceInGrid(state, slot);
                if (!keptInside && !SphereMayShow(context, cull.center, cull.radius)) {
                    CountCulled(context);
                    continue;
                }
            }
            out = {state.drawRecords[slot].world, {cull.center, cull.extents}};
        }
        slots[kept++] = slot;
    }
    slots.resize(kept);
}

/// The last pass, over the slots left, each with its exact box, in slot order (so the batches
/// get their instances in the order of the registry): what the exact tests keep goes into the
/// batches.
void DrawInSight(BuildContext& context, RenderWorldState& state) {
    const std::vector<std::uint32_t>& slots = state.inSight;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::uint32_t slot = slots[i];
        const ComposedBox& placed = state.placedInSight[i];
        const Box& box = placed.box;
        const Passes passes = Cull(context, box, MayCast(context, box.center, box.extents.Length()));
        if (!passes.any()) {
            continue;
        }
        const RenderWorldState::DrawRecord& draw = state.drawRecords[slot];
        for (std::size_t sub = 0; sub < draw.lookCount; ++sub) {
            const RenderWorldState::SubMeshLook& look = draw.LookOf(sub);
            state.batches.Add(context.out, draw.mesh, static_cast<std::int32_t>(sub), look.smoothness, true,
                              {placed.world, look.color}, passes.view, passes.shadow, passes.distance);
        }
    }
}

} // namespace

void AddMeshRenderers(BuildContext& context) {
    if (context.state.registry == nullptr) {
        return;
    }
    RenderWorldState& state = context.state;
    UpdateRecords(state, *state.registry);
    CollectInSight(context, state);
    MakeBoxesInSight(context, state);
    DrawInSight(context, state);
}

} // namespace dino::render
