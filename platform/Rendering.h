#pragma once
// What a renderer draws, as state: meshes (optionally skinned, with blend shapes), materials with a
// main colour, and the two renderer components that put them on scene objects. The core only keeps
// this state; a graphics backend reads it to draw, and headless runs simply never draw. Meshes are
// immutable once built and shared between every renderer that uses them; each renderer owns its
// own material copies and blend-shape weights. Frame-thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"
#include "platform/SceneService.h"
#include "platform/Transform.h"

namespace dino {

class MeshRenderer;
class RendererRegistry;
class Scene;
class SkinnedMeshRenderer;
class Transform;

/// A 4×4 matrix in column-major order (m[12], m[13], m[14] hold the translation).
struct Matrix4x4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4x4 Identity() { return {}; }
    friend bool operator==(const Matrix4x4&, const Matrix4x4&) = default;
};

/// One named blend shape: per-vertex offsets that a weight of 100 adds in full.
struct BlendShape {
    std::string name;
    std::vector<Vector3> positionDeltas; // one per vertex
    std::vector<Vector3> normalDeltas;   // one per vertex, or empty
};

/// A run of the index list drawn with one material (the renderer's material of the same index).
struct SubMesh {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

/// A triangle mesh in the owning object's space (left-handed, y up, z forward). Triangles are
/// wound so that cross(b − a, c − a) points out of the surface.
struct Mesh {
    std::string name;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Color> colors; // per-vertex colours multiplied with the material colour; may be empty
    std::vector<std::uint32_t> indices;
    std::vector<SubMesh> subMeshes; // at least one when the mesh has triangles
    std::vector<BlendShape> blendShapes;
    // Skinning: up to four bones per vertex, and the inverse bind pose of each bone.
    std::vector<std::array<std::uint16_t, 4>> boneIndices;
    std::vector<std::array<float, 4>> boneWeights;
    std::vector<Matrix4x4> bindPoses;

    int blendShapeCount() const { return static_cast<int>(blendShapes.size()); }
    /// The index of the blend shape called `shapeName`, or -1.
    int GetBlendShapeIndex(std::string_view shapeName) const;
    bool isSkinned() const { return !boneWeights.empty(); }
};

/// How a surface looks. Only the main colour is state the game changes.
struct Material {
    std::string name;
    Color color = Color::White(); // main colour; multiplies the vertex colours
    float smoothness = 0.5f;      // 0 matte .. 1 glossy

    friend bool operator==(const Material&, const Material&) = default;
};

/// The built-in meshes for objects made of primitives.
enum class PrimitiveType : std::int32_t {
    None = 0,
    Cube = 1,     // 1 × 1 × 1, centred
    Sphere = 2,   // diameter 1, centred
    Capsule = 3,  // 2 tall along y, radius 0.5, centred
    Cylinder = 4, // 2 tall along y, radius 0.5, centred
    Plane = 5,    // 10 × 10 on the x–z plane, facing +y
};
const EnumTable& PrimitiveTypeNames();

/// The shared mesh of a built-in primitive (null for None). Built once, kept for the run.
std::shared_ptr<const Mesh> PrimitiveMesh(PrimitiveType type);

/// Draws a static mesh with one material per sub-mesh. Scene data may name a built-in primitive
/// and its colour; models and code set the mesh directly.
class MeshRenderer : public Component {
public:
    static void Describe(ComponentTypeBuilder<MeshRenderer>& type);

    // Scene data, applied when the file loads.
    PrimitiveType primitive = PrimitiveType::None;
    Color materialColor = Color::White();

    /// The mesh, or null.
    const std::shared_ptr<const Mesh>& sharedMesh() const { return mesh_; }
    /// This renderer's own material; changing it changes no other renderer. The drawing side
    /// keeps what it read until the renderer tells it of a change, and taking the material for
    /// changing is that notice: change it through a reference taken since the last draw-list
    /// build (take it anew for a later change, never keep it across frames).
    Material& material() {
        NoteChanged();
        return materials_.front();
    }
    const Material& material() const { return materials_.front(); }
    /// The material the renderer was made with (the model's, or the scene data's).
    const Material& sharedMaterial() const { return *sharedMaterials_.front(); }
    int materialCount() const { return static_cast<int>(materials_.size()); }
    /// This renderer's material for sub-mesh `index` (0 .. materialCount() − 1); for changing,
    /// as material().
    Material& materialAt(int index) {
        NoteChanged();
        return materials_[Clamped(index)];
    }
    const Material& materialAt(int index) const { return materials_[Clamped(index)]; }

    /// Sets the mesh and the shared materials (one per sub-mesh; missing ones are white). The
    /// renderer's own materials become copies of them.
    void SetMesh(std::shared_ptr<const Mesh> mesh, std::vector<std::shared_ptr<const Material>> materials = {});
    /// Replaces this renderer's main material (a copy is kept).
    void SetMaterial(const Material& material) {
        NoteChanged();
        materials_.front() = material;
    }
    /// Shows the built-in primitive with the given main colour.
    void SetPrimitive(PrimitiveType type, Color color = Color::White());

    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer& other);
    ~MeshRenderer() override;

protected:
    void OnAttached() override;
    void OnDetached() override;
    void OnActivationChanged(bool activeAndEnabled) override;

private:
    friend class RendererRegistry;
    static std::string AfterLoad(Component& component, const AssetContext& context);
    std::size_t Clamped(int index) const;
    /// Tells the registry (if any) that what a draw reads of this renderer may have changed.
    void NoteChanged();

    RendererRegistry* registry_ = nullptr;
    std::size_t registrySlot_ = 0;

    std::shared_ptr<const Mesh> mesh_;
    std::vector<std::shared_ptr<const Material>> sharedMaterials_{std::make_shared<const Material>()};
    std::vector<Material> materials_{Material{}};
};

/// Draws a mesh deformed by bones and blend shapes. Blend-shape weights run from 0 (shape off) to
/// 100 (shape fully on), as blend-shape weights are commonly given; values outside that range
/// extrapolate. The bones are scene objects (usually imported with the model) and are remapped
/// like any reference when a template is instantiated.
class SkinnedMeshRenderer : public Component {
public:
    static void Describe(ComponentTypeBuilder<SkinnedMeshRenderer>& type);

    // Scene data: the bone transforms in the order of the mesh's bind poses, and the root bone.
    std::vector<Transform*> bones;
    Transform* rootBone = nullptr;

    /// The mesh, or null.
    const std::shared_ptr<const Mesh>& sharedMesh() const { return mesh_; }
    /// Number of blend shapes of the mesh (0 without a mesh).
    std::int32_t blendShapeCount() const { return static_cast<std::int32_t>(weights_.size()); }
    /// Name of blend shape `index`, or "" when out of range.
    const std::string& GetBlendShapeName(std::int32_t index) const;
    /// Index of the blend shape called `shapeName`, or -1.
    std::int32_t GetBlendShapeIndex(std::string_view shapeName) const;
    /// Weight of blend shape `index` (0..100); 0 when out of range.
    float GetBlendShapeWeight(std::int32_t index) const;
    /// Sets the weight of blend shape `index`; an index out of range is ignored.
    void SetBlendShapeWeight(std::int32_t index, float weight);
    /// Every blend-shape weight, by index.
    const std::vector<float>& blendShapeWeights() const { return weights_; }
    /// The largest size (absolute value) any weight has had since the mesh was set: how far the
    /// blend shapes can have pushed a vertex, for bounds that must hold without reading them.
    float blendWeightLimit() const { return weightLimit_; }

    /// This renderer's own material; changing it changes no other renderer.
    Material& material() { return materials_.front(); }
    const Material& material() const { return materials_.front(); }
    /// The material the renderer was made with (the model's).
    const Material& sharedMaterial() const { return *sharedMaterials_.front(); }
    int materialCount() const { return static_cast<int>(materials_.size()); }
    /// This renderer's material for sub-mesh `index` (0 .. materialCount() − 1).
    Material& materialAt(int index) { return materials_[Clamped(index)]; }
    const Material& materialAt(int index) const { return materials_[Clamped(index)]; }

    /// Sets the mesh and the shared materials (one per sub-mesh; missing ones are white). The
    /// renderer's own materials become copies of them; every weight starts at `weights` (0..100,
    /// missing ones 0).
    void SetMesh(std::shared_ptr<const Mesh> mesh, std::vector<std::shared_ptr<const Material>> materials = {},
                 const std::vector<float>& weights = {});
    /// Replaces this renderer's main material (a copy is kept).
    void SetMaterial(const Material& material) { materials_.front() = material; }

    SkinnedMeshRenderer() = default;
    SkinnedMeshRenderer(const SkinnedMeshRenderer& other);
    ~SkinnedMeshRenderer() override;

protected:
    void OnAttached() override;
    void OnDetached() override;
    void OnActivationChanged(bool activeAndEnabled) override;

private:
    friend class RendererRegistry;
    std::size_t Clamped(int index) const;
    /// Tells the registry (if any) that what a build keeps of this renderer may have changed.
    void NoteChanged();

    std::shared_ptr<const Mesh> mesh_;
    std::vector<std::shared_ptr<const Material>> sharedMaterials_{std::make_shared<const Material>()};
    std::vector<Material> materials_{Material{}};
    std::vector<float> weights_;
    float weightLimit_ = 0.0f;
    RendererRegistry* registry_ = nullptr;
    std::size_t registrySlot_ = 0;
};

/// The renderers of one scene, kept as they enter and leave it, so that whatever draws the scene
/// never walks its objects. Only installed when something draws: without a registry a renderer's
/// entry and exit cost one test of a process-wide count. Order is not kept (a leaving renderer's
/// slot takes the last one). For mesh renderers it also notes which slots changed (a renderer
/// came into the slot, or its mesh, materials, activity or world placement changed), so a reader
/// that keeps what it read per slot reads only those again; for skinned renderers likewise, save
/// that their bones' moves are never noted (see TakeChangedSkinnedSlots). Frame-thread only.
class RendererRegistry : public SceneService, private PlacementListener {
public:
    /// The scene's registry, or null when none is installed.
    static RendererRegistry* Of(const Scene& scene);

    RendererRegistry() = default;
    ~RendererRegistry() override;
    RendererRegistry(const RendererRegistry&) = delete;
    RendererRegistry& operator=(const RendererRegistry&) = delete;

    /// Renderers in the scene (active or not; readers check isActiveAndEnabled()).
    const std::vector<MeshRenderer*>& meshRenderers() const { return meshRenderers_; }
    const std::vector<SkinnedMeshRenderer*>& skinnedRenderers() const { return skinnedRenderers_; }

    /// A mesh-renderer slot noted as changed. `placementOnly`: only the world placement of the
    /// renderer in it went out of date; its mesh, materials and activity are as last handed over,
    /// and it is the same renderer. `turnedAboutParent`: moreover every move since the last
    /// hand-over only turned the renderer's parent, so every point of the renderer kept its
    /// distance from the parent's world position, and ParentTurnOf gives the parent's local
    /// rotation after the last of those turns.
    struct ChangedSlot {
        std::uint32_t slot = 0;
        bool placementOnly = false;
        bool turnedAboutParent = false;
    };
    /// The local rotation of the parent of the renderer in `slot` after the last turn noted for
    /// the slot, copied when the turn was noted (while the parent was fresh in memory), so a reader
    /// that kept the rest of the placement need read no transform. Meaningful after a note
    /// `turnedAboutParent` was handed over, and kept as it is until the slot is noted again.
    const Quaternion& ParentTurnOf(std::size_t slot) const { return meshSlotTurn_[slot]; }
    /// Hands over the mesh-renderer slots noted as changed since the last call (each once, all
    /// inside the list, in rising order when many changed) and forgets them. A reader starting
    /// afresh reads every slot instead.
    void TakeChangedMeshSlots(std::vector<ChangedSlot>& slots);
    /// Hands over the skinned-renderer slots noted since the last call (each once, all inside the
    /// list) and forgets them: a renderer came into the slot, or its mesh, its activity or its
    /// blend-weight limit changed, or its own transform was moved or re-parented rather than only
    /// turned. A reader starting afresh reads every slot instead.
    void TakeChangedSkinnedSlots(std::vector<std::uint32_t>& slots);

    void Add(MeshRenderer& renderer);
    void Remove(MeshRenderer& renderer);
    void Add(SkinnedMeshRenderer& renderer);
    void Remove(SkinnedMeshRenderer& renderer);

private:
    friend class MeshRenderer;
    friend class SkinnedMeshRenderer;
    // Hears the moves of skinned renderers' transforms that carry no mesh renderer (whose
    // transforms the registry hears itself); notes only a transform's own moves and re-parenting.
    class OwnMoves final : public PlacementListener {
    public:
        explicit OwnMoves(RendererRegistry& registry) : registry_(registry) {}
        void PlacementChanged(Transform& transform, const Move& move) override;

    private:
        RendererRegistry& registry_;
    };
    template <class R>
    bool AddTo(std::vector<R*>& list, R& renderer);
    template <class R>
    static bool RemoveFrom(std::vector<R*>& list, R& renderer);
    // What a slot's note says changed, as bits.
    static constexpr std::uint8_t kPlacementChanged = 1;
    static constexpr std::uint8_t kRendererChanged = 2;   // mesh, materials, activity or occupant
    static constexpr std::uint8_t kTurnedAboutParent = 4; // a placement change of that one kind

    void NoteChanged(const MeshRenderer& renderer) { NoteChangedSlot(renderer.registrySlot_, kRendererChanged); }
    void NoteChanged(const SkinnedMeshRenderer& renderer);
    void NoteSkinnedSlot(std::size_t slot);
    /// Notes the skinned renderers of the object when the move is the transform's own.
    void NoteOwnMove(const Transform& transform, const Move& move);
    /// Who hears the moves of a transform after a renderer of its object leaves the list.
    void ListenAfterLeaving(Transform& transform, const Component& leaving);
    void NoteChangedSlot(std::size_t slot, std::uint8_t what);
    void PlacementChanged(Transform& transform, const Move& move) override;
    /// Takes the renderer off the list; `objectStays` false: its object is being destroyed.
    void Unlist(MeshRenderer& renderer, bool objectStays);
    void Unlist(SkinnedMeshRenderer& renderer, bool objectStays);

    std::vector<MeshRenderer*> meshRenderers_;
    std::vector<SkinnedMeshRenderer*> skinnedRenderers_;
    std::vector<std::uint8_t> meshSlotChanged_; // parallel to meshRenderers_: the bits noted
    std::vector<Quaternion> meshSlotTurn_;      // parallel too: the parent's rotation at the last turn
    std::vector<std::uint32_t> changedMeshSlots_;
    std::vector<std::uint8_t> skinnedSlotChanged_; // parallel to skinnedRenderers_: noted or not
    std::vector<std::uint32_t> changedSkinnedSlots_;
    OwnMoves ownMoves_{*this};
};

/// Installs the renderer registry into `scene` (or returns the one already there) and registers
/// the renderers the scene already holds.
RendererRegistry& InstallRendererRegistry(Scene& scene);

} // namespace dino
