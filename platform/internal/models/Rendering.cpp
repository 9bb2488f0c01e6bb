/*
 * Gives mesh and skinned renderers their meshes and materials, and tells whoever draws a scene
 * which of them have changed. A scene's registry keeps its renderers in two dense lists, and each
 * renderer remembers its slot there. Setters, activation and transform moves mark slots as
 * changed; the Take functions hand the marks over and clear them. The flag lists run parallel to
 * the renderer lists, so the two must grow and shrink together. Renderers present at installation
 * are added then, later ones as they attach, and each unlists itself when it detaches or is
 * destroyed.
 */
#include "platform/Rendering.h"

#include <algorithm>
#include <cmath>

#include "platform/Scene.h"
#include "platform/Transform.h"

namespace dino {
namespace {

// GetBlendShapeName returns a reference, so its answer to a bad index must outlive the call.
const std::string kNoName;

// Registries alive in the process: while there are none, a renderer entering or leaving a scene
// does no more than read this (headless runs install none).
int installedRegistries = 0;

// The count covers the whole process, so it can be above zero while this component's scene has no
// registry. Callers therefore still check for null.
RendererRegistry* RegistryOf(const Component& component) {
    return installedRegistries == 0 ? nullptr : RendererRegistry::Of(component.scene());
}

// Own copies of the shared materials, one per sub-mesh (at least one, white where none is given).
void FillMaterials(std::size_t subMeshes, std::vector<std::shared_ptr<const Material>>& shared,
                   std::vector<Material>& own) {
    // At least one, so that the materials_ list which Clamped indexes is not left empty. Three
    // sub-meshes with one material given get two default ones added; materials beyond the sub-mesh
    // count are kept.
    const std::size_t count = std::max<std::size_t>({subMeshes, shared.size(), 1});
    while (shared.size() < count) {
        shared.push_back(std::make_shared<const Material>());
    }
    own.clear();
    for (const auto& material : shared) {
        // A null entry stays null in the shared list, but its own copy becomes a default material,
        // so both lists keep the same length.
        own.push_back(material ? *material : Material{});
    }
}

} // namespace

// A linear search by exact name. If two shapes share a name the first wins, and -1 means there is
// none.
int Mesh::GetBlendShapeIndex(std::string_view shapeName) const {
    for (std::size_t i = 0; i < blendShapes.size(); ++i) {
        if (blendShapes[i].name == shapeName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const EnumTable& PrimitiveTypeNames() {
    // The numbers must agree with the values of PrimitiveType, which PrimitiveMesh also uses as
    // array indices.
    static const EnumTable names = {{"None", 0},    {"Cube", 1},     {"Sphere", 2},
                                    {"Capsule", 3}, {"Cylinder", 4}, {"Plane", 5}};
    return names;
}

// --- MeshRenderer ------------------------------------------------------------------------------

void MeshRenderer::Describe(ComponentTypeBuilder<MeshRenderer>& type) {
    type.Name("MeshRenderer")
        .Field("primitive", &MeshRenderer::primitive, PrimitiveTypeNames())
        .Field("materialColor", &MeshRenderer::materialColor)
        .AfterLoad(&MeshRenderer::AfterLoad);
}

std::string MeshRenderer::AfterLoad(Component& component, const AssetContext&) {
    auto& renderer = static_cast<MeshRenderer&>(component);
    // Loading fills in only the described fields, so the mesh and its material are made from them
    // here. With None the mesh is left as it is.
    if (renderer.primitive != PrimitiveType::None) {
        renderer.SetPrimitive(renderer.primitive, renderer.materialColor);
    }
    return "";
}

void MeshRenderer::SetMesh(std::shared_ptr<const Mesh> mesh, std::vector<std::shared_ptr<const Material>> materials) {
    // Noting first is fine: it only marks the slot, and the new mesh is read when the marks are
    // taken later.
    NoteChanged();
    mesh_ = std::move(mesh);
    sharedMaterials_ = std::move(materials);
    FillMaterials(mesh_ ? mesh_->subMeshes.size() : 0, sharedMaterials_, materials_);
}

void MeshRenderer::SetPrimitive(PrimitiveType type, Color color) {
    // The described fields are kept in step with the mesh, so AfterLoad can rebuild the same look
    // from them. None gives a null mesh, yet still one material.
    primitive = type;
    materialColor = color;
    Material material;
    material.name = "Default";
    material.color = color;
    SetMesh(PrimitiveMesh(type), {std::make_shared<const Material>(material)});
}

std::size_t MeshRenderer::Clamped(int index) const {
    // With three materials, index 7 gives 2 and index -1 gives 0. The upper bound relies on there
    // being at least one material, as FillMaterials leaves it.
    return static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(materials_.size()) - 1));
}

// The registration is the scene's, never copied.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other), primitive(other.primitive), materialColor(other.materialColor), mesh_(other.mesh_),
      sharedMaterials_(other.sharedMaterials_), materials_(other.materials_) {}

MeshRenderer::~MeshRenderer() {
    if (registry_ != nullptr) {
        // The object is going with it (a detached renderer has left already): its other
        // components may be half gone, so none of them is asked.
        registry_->Unlist(*this, false);
    }
}

void MeshRenderer::OnAttached() {
    // Add ignores a renderer that is already listed, so attaching and installing a registry may
    // both report the same one.
    if (RendererRegistry* registry = RegistryOf(*this)) {
        registry->Add(*this);
    }
}

void MeshRenderer::OnDetached() {
    // Uses the remembered registry and not a lookup through the scene: it is the one that holds
    // the slot.
    if (registry_ != nullptr) {
        registry_->Remove(*this);
    }
}

void MeshRenderer::OnActivationChanged(bool) {
    // An inactive renderer keeps its slot; the change of state is just noted for the reader.
    NoteChanged();
}

void MeshRenderer::NoteChanged() {
    if (registry_ != nullptr) {
        registry_->NoteChanged(*this);
    }
}

// --- SkinnedMeshRenderer -----------------------------------------------------------------------

void SkinnedMeshRenderer::Describe(ComponentTypeBuilder<SkinnedMeshRenderer>& type) {
    type.Name("SkinnedMeshRenderer")
        .Field("bones", &SkinnedMeshRenderer::bones)
        .Field("rootBone", &SkinnedMeshRenderer::rootBone);
}

void SkinnedMeshRenderer::SetMesh(std::shared_ptr<const Mesh> mesh,
                                  std::vector<std::shared_ptr<const Material>> materials,
                                  const std::vector<float>& weights) {
    mesh_ = std::move(mesh);
    sharedMaterials_ = std::move(materials);
    FillMaterials(mesh_ ? mesh_->subMeshes.size() : 0, sharedMaterials_, materials_);
    // Each blend shape gets a weight: 0 where the given list is too short, while surplus values
    // are dropped. The limit is the largest absolute weight. Three shapes with weights {20, -50}
    // end up as {20, -50, 0} with a limit of 50.
    weights_.assign(mesh_ ? mesh_->blendShapes.size() : 0, 0.0f);
    weightLimit_ = 0.0f;
    for (std::size_t i = 0; i < weights_.size() && i < weights.size(); ++i) {
        weights_[i] = weights[i];
        weightLimit_ = std::max(weightLimit_, std::abs(weights[i]));
    }
    NoteChanged();
}

const std::string& SkinnedMeshRenderer::GetBlendShapeName(std::int32_t index) const {
    if (index < 0 || index >= blendShapeCount()) {
        return kNoName;
    }
    return mesh_->blendShapes[static_cast<std::size_t>(index)].name;
}

std::int32_t SkinnedMeshRenderer::GetBlendShapeIndex(std::string_view shapeName) const {
    return mesh_ ? mesh_->GetBlendShapeIndex(shapeName) : -1;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(std::int32_t index) const {
    if (index < 0 || index >= blendShapeCount()) {
        return 0.0f;
    }
    return weights_[static_cast<std::size_t>(index)];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(std::int32_t index, float weight) {
    if (index < 0 || index >= blendShapeCount()) {
        return;
    }
    weights_[static_cast<std::size_t>(index)] = weight;
    // Only a weight beyond the limit is noted, and the limit does not fall again until SetMesh.
    // Starting from 0, setting 30, then 80, then 50 notes the first two. A reader that needs
    // current weights must fetch them itself and not wait for a mark.
    if (std::abs(weight) > weightLimit_) {
        weightLimit_ = std::abs(weight);
        NoteChanged();
    }
}

std::size_t SkinnedMeshRenderer::Clamped(int index) const {
    return static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(materials_.size()) - 1));
}

SkinnedMeshRenderer::SkinnedMeshRenderer(const SkinnedMeshRenderer& other)
    : Component(other), bones(other.bones), rootBone(other.rootBone), mesh_(other.mesh_),
      sharedMaterials_(other.sharedMaterials_), materials_(other.materials_), weights_(other.weights_),
      weightLimit_(other.weightLimit_) {}

SkinnedMeshRenderer::~SkinnedMeshRenderer() {
    if (registry_ != nullptr) {
        // As for a mesh renderer: the object is going too, and none of its components is asked.
        registry_->Unlist(*this, false);
    }
}

void SkinnedMeshRenderer::OnAttached() {
    if (RendererRegistry* registry = RegistryOf(*this)) {
        registry->Add(*this);
    }
}

void SkinnedMeshRenderer::OnDetached() {
    if (registry_ != nullptr) {
        registry_->Remove(*this);
    }
}

void SkinnedMeshRenderer::OnActivationChanged(bool) {
    NoteChanged();
}

void SkinnedMeshRenderer::NoteChanged() {
    if (registry_ != nullptr) {
        registry_->NoteChanged(*this);
    }
}

// --- RendererRegistry --------------------------------------------------------------------------

template <class R>
bool RendererRegistry::AddTo(std::vector<R*>& list, R& renderer) {
    // A renderer belongs to one registry at a time. The false result tells Add not to grow the
    // flag lists, which would put them out of step.
    if (renderer.registry_ != nullptr) {
        return false;
    }
    renderer.registry_ = this;
    renderer.registrySlot_ = list.size();
    list.push_back(&renderer);
    return true;
}

template <class R>
bool RendererRegistry::RemoveFrom(std::vector<R*>& list, R& renderer) {
    const std::size_t slot = renderer.registrySlot_;
    // The remembered slot is trusted only if it still holds this renderer. After removal
    // registrySlot_ keeps its old number, and this check refuses a second removal.
    if (slot >= list.size() || list[slot] != &renderer) {
        return false;
    }
    // The last renderer fills the gap, so removal costs the same at any position but changes the
    // order. Taking A out of {A, B, C} leaves {C, B}, with C now in slot 0. If the last one
    // leaves, it is copied onto itself and then dropped.
    list[slot] = list.back();
    list[slot]->registrySlot_ = slot;
    list.pop_back();
    renderer.registry_ = nullptr;
    return true;
}

RendererRegistry* RendererRegistry::Of(const Scene& scene) {
    return scene.GetService<RendererRegistry>();
}

RendererRegistry::~RendererRegistry() {
    // The renderers may outlive the registry. Clearing their pointer and listener keeps their
    // destructors and later moves from calling into freed memory.
    for (MeshRenderer* renderer : meshRenderers_) {
        renderer->registry_ = nullptr;
        renderer->transform().SetPlacementListener(nullptr);
    }
    for (SkinnedMeshRenderer* renderer : skinnedRenderers_) {
        renderer->registry_ = nullptr;
        // Only the registry's own listener is taken off. Objects that also have a mesh renderer
        // were dealt with in the loop above.
        if (renderer->transform().placementListener() == &ownMoves_) {
            renderer->transform().SetPlacementListener(nullptr);
        }
    }
    // Matches the increment in InstallRendererRegistry, so a registry created any other way would
    // upset the count.
    --installedRegistries;
}

void RendererRegistry::TakeChangedMeshSlots(std::vector<ChangedSlot>& slots) {
    slots.clear();
    const auto take = [&](std::size_t slot) {
        const std::uint8_t what = meshSlotChanged_[slot];
        if (what != 0) {
            // The first flag says that nothing but the placement changed, the second that the only
            // change was a turn of the direct parent. One other mark on the slot is enough to
            // clear the second, because the comparison is with the whole value.
            slots.push_back(
                {static_cast<std::uint32_t>(slot), (what & kRendererChanged) == 0, what == kTurnedAboutParent});
            meshSlotChanged_[slot] = 0;
        }
    };
    // When many slots changed (every spinning pickup, each frame), a walk over the flags hands
    // them over in slot order, so the reader's per-slot records are read front to back.
    if (changedMeshSlots_.size() * 8 >= meshSlotChanged_.size()) {
        // Taken once at least one slot in eight is listed: with 800 slots, from 100 notes on.
        for (std::size_t slot = 0; slot < meshSlotChanged_.size(); ++slot) {
            take(slot);
        }
    } else {
        // A slot may be listed twice (noted, moved past the end by a removal, then filled again)
        // or lie past the end; its cleared flag or the bound skips it.
        for (const std::uint32_t slot : changedMeshSlots_) {
            if (slot < meshSlotChanged_.size()) {
                take(slot);
            }
        }
    }
    changedMeshSlots_.clear();
}

void RendererRegistry::TakeChangedSkinnedSlots(std::vector<std::uint32_t>& slots) {
    slots.clear();
    for (const std::uint32_t slot : changedSkinnedSlots_) {
        // As for mesh slots, the flag drops duplicates and the bound drops slots that a removal
        // has cut off.
        if (slot < skinnedSlotChanged_.size() && skinnedSlotChanged_[slot] != 0) {
            slots.push_back(slot);
            skinnedSlotChanged_[slot] = 0;
        }
    }
    changedSkinnedSlots_.clear();
}

void RendererRegistry::NoteChanged(const SkinnedMeshRenderer& renderer) {
    NoteSkinnedSlot(renderer.registrySlot_);
}

void RendererRegistry::NoteSkinnedSlot(std::size_t slot) {
    // The flag keeps a slot from being listed twice between takes. A slot past the end is ignored,
    // which Unlist relies on when the last renderer leaves.
    if (slot < skinnedSlotChanged_.size() && skinnedSlotChanged_[slot] == 0) {
        skinnedSlotChanged_[slot] = 1;
        changedSkinnedSlots_.push_back(static_cast<std::uint32_t>(slot));
    }
}

void RendererRegistry::NoteOwnMove(const Transform& transform, const Move& move) {
    // Skinned renderers are marked only when their own transform is the one that moved. A move
    // passed down from a parent, or a pure turn, leaves them unmarked.
    if (move.turnedOnly || move.origin != &transform) {
        return;
    }
    for (const auto& component : transform.object().components()) {
        const auto* renderer = dynamic_cast<const SkinnedMeshRenderer*>(component.get());
        if (renderer != nullptr && renderer->registry_ == this) {
            NoteSkinnedSlot(renderer->registrySlot_);
        }
    }
}

void RendererRegistry::OwnMoves::PlacementChanged(Transform& transform, const Move& move) {
    // Listens for objects whose only listed renderers are skinned, and so skips the search for
    // mesh renderers that the registry's own PlacementChanged makes.
    registry_.NoteOwnMove(transform, move);
}

void RendererRegistry::NoteChangedSlot(std::size_t slot, std::uint8_t what) {
    if (slot >= meshSlotChanged_.size()) {
        return;
    }
    // Must be tested before the new bits go in: the slot is listed with its first mark, and later
    // marks are only added to the flag.
    if (meshSlotChanged_[slot] == 0) {
        changedMeshSlots_.push_back(static_cast<std::uint32_t>(slot));
    }
    meshSlotChanged_[slot] |= what;
}

void RendererRegistry::PlacementChanged(Transform& transform, const Move& move) {
    // A transform has a single listener, so on an object with both kinds of renderer this call
    // must serve the skinned ones too.
    NoteOwnMove(transform, move);
    const std::uint8_t what =
        move.turnedOnly && move.origin == transform.parent() ? kTurnedAboutParent : kPlacementChanged;
    for (const auto& component : transform.object().components()) {
        const auto* renderer = dynamic_cast<const MeshRenderer*>(component.get());
        if (renderer != nullptr && renderer->registry_ == this) {
            NoteChangedSlot(renderer->registrySlot_, what);
            if (what == kTurnedAboutParent) {
                // Later turns overwrite earlier ones, so the reader gets the parent's latest
                // rotation, not a sum of steps.
                meshSlotTurn_[renderer->registrySlot_] = move.origin->localRotation();
            }
        }
    }
}

void RendererRegistry::ListenAfterLeaving(Transform& transform, const Component& leaving) {
    PlacementListener* next = nullptr;
    for (const auto& component : transform.object().components()) {
        // The leaving component is still among the object's components while it detaches, so it
        // has to be passed over.
        if (component.get() == &leaving) {
            continue;
        }
        if (const auto* mesh = dynamic_cast<const MeshRenderer*>(component.get()); mesh && mesh->registry_ == this) {
            return; // still heard by the registry itself
        }
        if (const auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(component.get());
            skinned && skinned->registry_ == this) {
            // Only remembered, since a mesh renderer may still follow in the list, and that one
            // needs the registry itself to keep listening.
            next = &ownMoves_;
        }
    }
    transform.SetPlacementListener(next);
}

void RendererRegistry::Add(MeshRenderer& renderer) {
    if (!AddTo(meshRenderers_, renderer)) {
        return;
    }
    // The flags for the new slot must exist before it is noted, as notes beyond the end are
    // dropped.
    meshSlotChanged_.push_back(0);
    meshSlotTurn_.emplace_back();
    NoteChanged(renderer);
    // Replaces the skinned-only listener if there was one; PlacementChanged covers both kinds.
    renderer.transform().SetPlacementListener(this);
}

void RendererRegistry::Remove(MeshRenderer& renderer) {
    Unlist(renderer, true);
}

void RendererRegistry::Unlist(MeshRenderer& renderer, bool objectStays) {
    const std::size_t slot = renderer.registrySlot_;
    if (!RemoveFrom(meshRenderers_, renderer)) {
        return;
    }
    if (objectStays) {
        ListenAfterLeaving(renderer.transform(), renderer);
    } else {
        // Reached from the destructor, where the other components may already be gone, so the
        // listener is dropped without looking for a successor.
        renderer.transform().SetPlacementListener(nullptr);
    }
    // The last renderer now sits in the freed slot, which is noted as a whole. A note of the old
    // last slot may stay in the list; it is past the end now, and taking the notes skips it.
    meshSlotChanged_.pop_back();
    meshSlotTurn_.pop_back();
    // The full mark also outranks whatever the moved renderer had pending in its old slot,
    // including a stored parent turn. If the last renderer was the one removed, the slot is now
    // past the end and nothing is noted.
    NoteChangedSlot(slot, kRendererChanged);
}

void RendererRegistry::Add(SkinnedMeshRenderer& renderer) {
    if (!AddTo(skinnedRenderers_, renderer)) {
        return;
    }
    skinnedSlotChanged_.push_back(0);
    NoteSkinnedSlot(renderer.registrySlot_);
    // The registry may hear this transform already, for a mesh renderer of the same object.
    if (renderer.transform().placementListener() == nullptr) {
        renderer.transform().SetPlacementListener(&ownMoves_);
    }
}

void RendererRegistry::Remove(SkinnedMeshRenderer& renderer) {
    Unlist(renderer, true);
}

void RendererRegistry::Unlist(SkinnedMeshRenderer& renderer, bool objectStays) {
    const std::size_t slot = renderer.registrySlot_;
    if (!RemoveFrom(skinnedRenderers_, renderer)) {
        return;
    }
    // If the registry itself is listening, a mesh renderer of the same object still needs it, and
    // nothing is changed.
    if (renderer.transform().placementListener() == &ownMoves_) {
        if (objectStays) {
            ListenAfterLeaving(renderer.transform(), renderer);
        } else {
            renderer.transform().SetPlacementListener(nullptr);
        }
    }
    // The last renderer now sits in the freed slot.
    skinnedSlotChanged_.pop_back();
    NoteSkinnedSlot(slot);
}

RendererRegistry& InstallRendererRegistry(Scene& scene) {
    // Calling this again for the same scene returns the registry already there.
    if (RendererRegistry* existing = RendererRegistry::Of(scene)) {
        return *existing;
    }
    auto created = std::make_unique<RendererRegistry>();
    // Counted as soon as the registry exists, so its destructor balances the count even if adding
    // the service fails.
    ++installedRegistries;
    RendererRegistry& registry = scene.AddService(std::move(created));
    // These renderers attached before there was a registry, so their OnAttached found nothing to
    // join.
    std::vector<MeshRenderer*> meshes;
    scene.FindComponents<MeshRenderer>(meshes, true);
    for (MeshRenderer* renderer : meshes) {
        registry.Add(*renderer);
    }
    std::vector<SkinnedMeshRenderer*> skinned;
    scene.FindComponents<SkinnedMeshRenderer>(skinned, true);
    for (SkinnedMeshRenderer* renderer : skinned) {
        registry.Add(*renderer);
    }
    return registry;
}

} // namespace dino
