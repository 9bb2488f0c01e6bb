#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/RenderWorld.h"
#include "platform/Rendering.h"
#include "platform/Terrain.h"
#include "platform/Transform.h"
#include "platform/internal/render/PoseBounds.h"
#include "platform/internal/render/SceneDraws.h"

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
    draw.skinMatrices.clear();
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
    record.ownParent = own.parent();
    record.ownLocalPosition = own.localPosition();
    record.ownLocalScale = own.localScale();
    const Animator* animator = renderer.object().GetComponentInAncestors<Animator>();
    record.poseBounded = animator != nullptr && MeasurePoseBound(renderer, record.skinned, ReachOf(state, record.mesh),
                                                                 *animator, record.pose);
    record.anchor = record.poseBounded ? animator->object().handle() : ObjectHandle{};
    record.anchorObject = record.poseBounded ? &animator->object() : nullptr;
    record.anchorLines = record.poseBounded ? &animator->transform() : nullptr;
    record.anchorParentLines = record.poseBounded ? animator->transform().parent() : nullptr;
}

/// The object the slot's pose bound is around (the animator's), measuring the bound first when it
/// is out of date; null when the renderer has none.
const SceneObject* PoseAnchorOf(BuildContext& context, RenderWorldState::SkinnedRecord& record,
                                const SkinnedMeshRenderer& renderer) {
    if (!PoseCurrent(record, renderer)) {
        MeasurePose(context.state, record, renderer);
    }
    if (!record.poseBounded) {
        return nullptr;
    }
    const SceneObject* anchor = context.scene.Resolve(record.anchor);
    if (anchor == nullptr) { // the animator's object is gone, the renderer still here
        MeasurePose(context.state, record, renderer);
        return record.anchorObject;
    }
    return anchor;
}

/// The sphere around the animator's object that holds every pose of the renderer.
Sphere PoseSphere(const RenderWorldState::SkinnedRecord& record, const SkinnedMeshRenderer& renderer,
                  const Transform& anchor) {
    const Vector3& scale = anchor.lossyScale();
    const float stretch = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    return {anchor.position(), record.pose.RadiusAt(renderer.blendWeightLimit()) * stretch};
}

// A skinned renderer's box is read from its root bone (or, without one, its own transform, as an
// eye under the head bone has it), and the animation has put that placement out of date.
const Transform* AnchorOf(const SkinnedMeshRenderer& renderer) {
    return renderer.rootBone != nullptr ? renderer.rootBone : &renderer.transform();
}

// Most renderers are culled by the sphere of their poses, which reads the renderer, its object,
// its record and the animator's object's transform and parent, all left by the game's frame out
// of the cache. Each is fetched some slots ahead; the ones whose address is in the record nearer,
// once the record has arrived.
constexpr std::size_t kRecordLead = 8;
constexpr std::size_t kPoseAnchorLead = 4;

void PrefetchSkinnedAhead(const std::vector<SkinnedMeshRenderer*>& renderers,
                          const std::vector<RenderWorldState::SkinnedRecord>& records, std::size_t slot) {
    PrefetchAhead(renderers, slot);
    if (slot + kRecordLead < records.size()) {
        PrefetchLines(&records[slot + kRecordLead], sizeof(RenderWorldState::SkinnedRecord));
    }
    if (slot + kPoseAnchorLead < records.size() && records[slot + kPoseAnchorLead].anchorObject != nullptr) {
        PrefetchLines(&records[slot + kPoseAnchorLead].anchorObject->transform(), sizeof(Transform));
    }
    if (slot + kPoseAnchorLead < records.size() && records[slot + kPoseAnchorLead].anchorObject != nullptr) {
        if (const Transform* above = records[slot + kPoseAnchorLead].anchorObject->transform().parent()) {
            PrefetchLines(above, sizeof(Transform));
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
        PrefetchSkinnedAhead(renderers, state.skinnedRecords, slot);
        const SkinnedMeshRenderer* renderer = renderers[slot];
        const std::shared_ptr<const Mesh>& mesh = renderer->sharedMesh();
        if (mesh == nullptr || !renderer->isActiveAndEnabled()) {
            continue;
        }
        RenderWorldState::SkinnedRecord& record = SkinnedRecordOf(state, slot, mesh);
        // Most dinosaurs are out of sight: the sphere of all their poses culls them before any of
        // their joints is placed.
        if (const SceneObject* holder = PoseAnchorOf(context, record, *renderer)) {
            const Sphere poses = PoseSphere(record, *renderer, holder->transform());
            if (!SphereMayShow(context, poses.center, poses.radius)) {
                CountCulled(context);
                continue;
            }
        }
        const Transform& anchor = *AnchorOf(*renderer);
        const Vector3 position = anchor.position();
        const Quaternion rotation = anchor.rotation();
        const Vector3 scale = anchor.lossyScale();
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

} // namespace dino::render
