#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/RenderWorld.h"
#include "platform/Rendering.h"
#include "platform/Terrain.h"
#include "platform/Transform.h"
#include "platform/internal/render/JointPlan.h"
#include "platform/internal/render/PoseBounds.h"
#include "platform/internal/render/SceneDraws.h"
#include "platform/internal/render/SkinMatrix.h"

namespace dino::render {
namespace {

// A skinned mesh's limbs reach past its bind-pose box as it moves.
constexpr float kSkinnedBoundsMargin = 1.5f;

SkinnedDraw& NewSkinnedDraw(DrawList& out) {
    if (!out.spareSkinned.empty()) {
        out.skinned.push_back(std::move(out.spareSkinned.back()));
        out.spareSkinned.pop_back();
    } else {
        out.skinned.emplace_back();
    }
    SkinnedDraw& draw = out.skinned.back();
    // The skin matrices are sized by whoever fills them, so a spare of the same size is not cleared.
    draw.blendWeights.clear();
    draw.colors.clear();
    draw.smoothness.clear();
    return draw;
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

/// The skinned renderer's mesh box in its own space, widened for moving limbs, kept per slot.
RenderWorldState::SkinnedRecord& SkinnedRecordOf(RenderWorldState& state, std::size_t slot,
                                                 const std::shared_ptr<const Mesh>& mesh) {
    RenderWorldState::SkinnedRecord& record = state.skinnedRecords[slot];
    if (record.mesh != mesh) {
        record.mesh = mesh;
        record.box = state.BoundsOf(mesh);
        record.box.extents *= kSkinnedBoundsMargin;
        record.radius = record.box.extents.Length();
        record.poseMeasured = false;
        record.joints.count = 0;
    }
    return record;
}

const MeshReach& ReachOf(RenderWorldState& state, const std::shared_ptr<const Mesh>& mesh) {
    RenderWorldState::CachedReach& cached = state.meshReaches[mesh.get()];
    if (cached.owner.lock() != mesh) {
        cached.owner = mesh;
        cached.reach = MeasureMeshReach(*mesh);
    }
    return cached.reach;
}

/// Whether the slot's pose bound was measured with what the renderer has now. A skinned mesh
/// follows its joints alone; one drawn unskinned also its own place below its parent, which game
/// code changes (the eyes as a dinosaur grows).
bool PoseCurrent(const RenderWorldState::SkinnedRecord& record, const SkinnedMeshRenderer& renderer) {
    if (!record.poseMeasured || record.rendererSerial != renderer.serial() ||
        record.clipChanges != Animator::liveClipChanges()) {
        return false;
    }
    if (record.skinned) {
        return true;
    }
    const Transform& own = renderer.transform();
    return own.parent() == record.ownParent && own.localPosition() == record.ownLocalPosition &&
           own.localScale() == record.ownLocalScale;
}

void MeasurePose(RenderWorldState& state, RenderWorldState::SkinnedRecord& record,
                 const SkinnedMeshRenderer& renderer) {
    const Transform& own = renderer.transform();
    record.poseMeasured = true;
    record.rendererSerial = renderer.serial();
    record.clipChanges = Animator::liveClipChanges();
    record.skinned = CanSkin(renderer, *record.mesh);
    record.joints.count = 0;
    if (record.skinned) {
        MakeJointPlan(renderer.bones, record.mesh->bindPoses.size(), record.joints);
    }
    record.ownParent = own.parent();
    record.ownLocalPosition = own.localPosition();
    record.ownLocalScale = own.localScale();
    const Animator* animator = renderer.object().GetComponentInAncestors<Animator>();
    record.poseBounded = animator != nullptr && MeasurePoseBound(renderer, record.skinned, ReachOf(state, record.mesh),
                                                                 *animator, record.pose);
    record.anchor = record.poseBounded ? animator->object().handle() : ObjectHandle{};
    record.anchorLines = record.poseBounded ? &animator->transform() : nullptr;
    record.anchorParentLines = record.poseBounded ? animator->transform().parent() : nullptr;
}

/// Reads again what the cull of the slot's renderer keeps, measuring its pose bound anew when
/// what it was measured with changed.
void ReadSkinnedCull(RenderWorldState& state, std::size_t slot, const SkinnedMeshRenderer& renderer) {
    RenderWorldState::SkinnedCull& cull = state.skinnedCulls[slot];
    const std::shared_ptr<const Mesh>& mesh = renderer.sharedMesh();
    cull.drawable = mesh != nullptr && renderer.isActiveAndEnabled();
    cull.bounded = false;
    if (!cull.drawable) {
        return;
    }
    RenderWorldState::SkinnedRecord& record = SkinnedRecordOf(state, slot, mesh);
    if (!PoseCurrent(record, renderer)) {
        MeasurePose(state, record, renderer);
    }
    cull.bounded = record.poseBounded;
    cull.anchor = record.anchor;
    cull.radius = record.pose.RadiusAt(renderer.blendWeightLimit());
    cull.anchorLines = record.anchorLines;
    cull.anchorParentLines = record.anchorParentLines;
}

/// Brings the kept culls in step with the registry: every slot on the first build and after an
/// animator in the scene got other clips, then only the slots it noted as changed.
void UpdateSkinnedCulls(RenderWorldState& state, RendererRegistry& registry) {
    const std::vector<SkinnedMeshRenderer*>& renderers = registry.skinnedRenderers();
    state.skinnedRecords.resize(renderers.size());
    state.skinnedCulls.resize(renderers.size());
    registry.TakeChangedSkinnedSlots(state.changedSkinnedSlots);
    if (!state.skinnedPrimed || state.skinnedClipChanges != Animator::liveClipChanges()) {
        for (std::size_t slot = 0; slot < renderers.size(); ++slot) {
            ReadSkinnedCull(state, slot, *renderers[slot]);
        }
        state.skinnedPrimed = true;
        state.skinnedClipChanges = Animator::liveClipChanges();
        return;
    }
    for (const std::uint32_t slot : state.changedSkinnedSlots) {
        if (slot < renderers.size()) {
            ReadSkinnedCull(state, slot, *renderers[slot]);
        }
    }
}

// The sphere of the poses reads the animator's object's transform and the parent it is placed
// from, both left by the game's frame out of the cache; they are fetched this many slots ahead.
constexpr std::size_t kAnchorLead = 8;

/// Where the animator's object of the slot culled last stands, as a dinosaur's body and eyes,
/// neighbours in the registry, share it: read once for all of them.
struct PoseAnchor {
    ObjectHandle handle;
    bool found = false; // the object is still there
    Vector3 position;
    float stretch = 0.0f; // its largest scale
    // The radius of the largest sphere around it culled in this build, or less than any: a sphere
    // inside one the test culled is culled too (see SphereMayShow), so it is not tested again.
    float culledRadius = -1.0f;
};

PoseAnchor& AnchorAt(const Scene& scene, ObjectHandle handle, PoseAnchor& last) {
    if (last.handle == handle && last.handle) {
        return last;
    }
    last.handle = handle;
    last.culledRadius = -1.0f;
    const SceneObject* anchor = scene.Resolve(handle);
    last.found = anchor != nullptr;
    if (last.found) {
        const Transform& at = anchor->transform();
        const Vector3& scale = at.lossyScale();
        last.stretch = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
        last.position = at.position();
    }
    return last;
}

bool PoseSphereCulled(const BuildContext& context, PoseAnchor& anchor, float poseRadius) {
    if (!anchor.found) {
        return false;
    }
    const float radius = poseRadius * anchor.stretch;
    if (radius <= anchor.culledRadius) {
        return true;
    }
    if (SphereMayShow(context, anchor.position, radius)) {
        return false;
    }
    anchor.culledRadius = radius;
    return true;
}

void PrefetchAnchor(const std::vector<RenderWorldState::SkinnedCull>& culls, std::size_t slot) {
    const RenderWorldState::SkinnedCull& ahead = culls[slot];
    if (!ahead.bounded || (slot > 0 && culls[slot - 1].bounded && culls[slot - 1].anchor == ahead.anchor)) {
        return; // fetched already for the slot before
    }
    PrefetchLines(ahead.anchorLines, sizeof(Transform));
    if (ahead.anchorParentLines != nullptr) {
        PrefetchLines(ahead.anchorParentLines, sizeof(Transform));
    }
}

/// Culls every drawable skinned renderer by the sphere of its poses around the animator's object,
/// without touching the renderer, and lists the slots left (in slot order) in `inSight`. A
/// renderer without a bound, or whose animator's object is gone, is left for the box test.
void CullByPoses(BuildContext& context, std::vector<std::uint32_t>& inSight) {
    const std::vector<RenderWorldState::SkinnedCull>& culls = context.state.skinnedCulls;
    inSight.clear();
    PoseAnchor last;
    for (std::size_t slot = 0; slot < culls.size(); ++slot) {
        if (slot + kAnchorLead < culls.size()) {
            PrefetchAnchor(culls, slot + kAnchorLead);
        }
        const RenderWorldState::SkinnedCull& cull = culls[slot];
        if (!cull.drawable) {
            continue;
        }
        if (cull.bounded && PoseSphereCulled(context, AnchorAt(context.scene, cull.anchor, last), cull.radius)) {
            CountCulled(context);
            continue;
        }
        inSight.push_back(static_cast<std::uint32_t>(slot));
    }
}

// A skinned renderer's box is read from its root bone (or, without one, its own transform, as an
// eye under the head bone has it), and the animation has put that placement out of date.
const Transform* AnchorOf(const SkinnedMeshRenderer& renderer) {
    return renderer.rootBone != nullptr ? renderer.rootBone : &renderer.transform();
}

// The renderers left in sight are read in full, and the bones of a drawn body are placed: all of
// it out of the cache. Each renderer is fetched this many visits ahead, its object, record and
// list of bones nearer, once the renderer's own line has arrived, and the bones a few visits
// before it, so that they arrive while the renderers before it (a body and its eyes) are drawn.
constexpr std::size_t kRendererLead = 10;
constexpr std::size_t kObjectLead = 6;
constexpr std::size_t kBonesLead = 3;
// An object's activity lies past its name, tag and layer.
constexpr std::size_t kObjectActivityBytes = 48;

/// The bytes of a bone a flat placement reads: from its start (its parent) to the end of its local
/// values, short of the world placement it keeps, which the placement neither reads nor writes.
std::size_t PlacementBytes(const Transform& bone) {
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&bone.localScale() + 1) -
                                    reinterpret_cast<const char*>(&bone));
}

void PrefetchInSight(const std::vector<SkinnedMeshRenderer*>& renderers, const RenderWorldState& state,
                     const std::vector<std::uint32_t>& inSight, std::size_t index) {
    if (index + kRendererLead < inSight.size()) {
        PrefetchLines(renderers[inSight[index + kRendererLead]], sizeof(SkinnedMeshRenderer));
    }
    if (index + kObjectLead < inSight.size()) {
        const std::uint32_t slot = inSight[index + kObjectLead];
        const SkinnedMeshRenderer& renderer = *renderers[slot];
        PrefetchLines(&renderer.object(), kObjectActivityBytes);
        PrefetchLines(&state.skinnedRecords[slot], sizeof(RenderWorldState::SkinnedRecord));
        PrefetchLines(renderer.bones.data(), renderer.bones.size() * sizeof(Transform*));
        PrefetchLines(renderer.blendShapeWeights().data(), renderer.blendShapeWeights().size() * sizeof(float));
        PrefetchLines(&renderer.materialAt(0), sizeof(Material));
        if (renderer.rootBone != nullptr) {
            PrefetchLines(renderer.rootBone, sizeof(Transform));
        } else {
            PrefetchLines(&renderer.object().transform(), sizeof(Transform));
        }
    }
    if (index + kBonesLead < inSight.size()) {
        for (const Transform* bone : renderers[inSight[index + kBonesLead]]->bones) {
            PrefetchLines(bone, PlacementBytes(*bone));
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

/// Places the renderer's joints into the build's scratch, unless the renderer before it placed
/// these very bones (a body split into several meshes on one skeleton).
void PlaceSkeleton(RenderWorldState& state, RenderWorldState::SkinnedRecord& record,
                   const SkinnedMeshRenderer& renderer, std::size_t joints) {
    const auto end = renderer.bones.begin() + static_cast<std::ptrdiff_t>(joints);
    if (state.placedBones.size() == joints && std::equal(renderer.bones.begin(), end, state.placedBones.begin())) {
        return;
    }
    state.placedJoints.resize(std::max<std::size_t>(state.placedJoints.size(), joints));
    PlaceJointsPlanned(record.joints, renderer.bones, joints, state.placedJoints.data());
    state.placedBones.assign(renderer.bones.begin(), end);
}

/// The world placement of the transform a renderer's box (or unskinned mesh) follows: a joint
/// placed last, or worked out from the joint it hangs from (an eye from the head), so the bones
/// above it are not worked out again through the transforms; else read from the transform.
WorldPlacement PlacementOf(const Transform& transform, const RenderWorldState& state) {
    const std::vector<const Transform*>& bones = state.placedBones;
    if (const auto joint = std::find(bones.begin(), bones.end(), &transform); joint != bones.end()) {
        return state.placedJoints[static_cast<std::size_t>(joint - bones.begin())];
    }
    if (const Transform* parent = transform.parent(); parent != nullptr) {
        if (const auto joint = std::find(bones.begin(), bones.end(), parent); joint != bones.end()) {
            return Transform::PlaceChild(state.placedJoints[static_cast<std::size_t>(joint - bones.begin())],
                                         transform.localPosition(), transform.localRotation(), transform.localScale());
        }
    }
    return {transform.position(), transform.rotation(), transform.lossyScale()};
}

/// Joint world × inverse bind pose for each joint, from the joints placed last, written straight
/// into the draw. Renderers on one skeleton with the same joints and bind poses follow one another
/// in the registry, so the matrices of the one drawn just before are copied instead.
void WriteSkinMatrices(const SkinnedMeshRenderer& renderer, const Mesh& mesh, RenderWorldState& state, DrawList& out,
                       LastSkinned& last, SkinnedDraw& draw) {
    if (SameJoints(renderer, mesh, last)) {
        draw.skinMatrices = out.skinned[last.draw].skinMatrices;
    } else {
        const std::size_t joints = mesh.bindPoses.size();
        // Made in the build's scratch and copied over whole: growing the draw's list to its size
        // first would fill it with identities, and those stores wait for lines the game's frame
        // pushed out of the cache.
        std::vector<Matrix4x4>& made = state.madeSkinMatrices;
        made.resize(std::max(made.size(), joints));
        for (std::size_t i = 0; i < joints; ++i) {
            WriteSkinMatrix(state.placedJoints[i], mesh.bindPoses[i], made[i]);
        }
        draw.skinMatrices.assign(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(joints));
    }
    last = {&renderer, &mesh, static_cast<std::size_t>(&draw - out.skinned.data())};
}

} // namespace

void AddSkinnedRenderers(BuildContext& context) {
    if (context.state.registry == nullptr) {
        return;
    }
    RenderWorldState& state = context.state;
    UpdateSkinnedCulls(state, *state.registry);
    // Most dinosaurs are out of sight: the sphere of all their poses culls them before any of
    // their joints is placed or the renderer itself is read.
    std::vector<std::uint32_t>& inSight = state.skinnedInSight;
    CullByPoses(context, inSight);
    const std::vector<SkinnedMeshRenderer*>& renderers = state.registry->skinnedRenderers();
    LastSkinned last;
    state.placedBones.clear(); // the game's frame has moved them since the last build
    for (std::size_t index = 0; index < inSight.size(); ++index) {
        PrefetchInSight(renderers, state, inSight, index);
        const std::size_t slot = inSight[index];
        const SkinnedMeshRenderer* renderer = renderers[slot];
        const std::shared_ptr<const Mesh>& mesh = renderer->sharedMesh();
        if (mesh == nullptr || !renderer->isActiveAndEnabled()) {
            continue; // noted, so only until the next build
        }
        RenderWorldState::SkinnedRecord& record = SkinnedRecordOf(state, slot, mesh);
        const bool skinned = CanSkin(*renderer, *mesh);
        if (skinned) {
            // The root bone is one of the joints, so they are placed before the box test.
            PlaceSkeleton(state, record, *renderer, mesh->bindPoses.size());
        }
        const Transform& anchor = *AnchorOf(*renderer);
        const WorldPlacement anchorPlacement = PlacementOf(anchor, state);
        const Vector3& position = anchorPlacement.position;
        const Quaternion& rotation = anchorPlacement.rotation;
        const Vector3& scale = anchorPlacement.scale;
        // Then the tighter sphere around the widened box at the root joint.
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
        draw.skinned = skinned;
        if (draw.skinned) {
            WriteSkinMatrices(*renderer, *mesh, state, context.out, last, draw);
        } else {
            draw.skinMatrices.resize(1);
            if (&anchor == &renderer->transform()) {
                draw.skinMatrices[0] = anchorWorld;
            } else {
                const WorldPlacement own = PlacementOf(renderer->transform(), state);
                draw.skinMatrices[0] = Compose(own.position, own.rotation, own.scale);
            }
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

} // namespace dino::render
