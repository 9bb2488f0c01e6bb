#include "platform/Rendering.h"

#include <algorithm>

#include "platform/Transform.h"

namespace dino {
namespace {

const std::string kNoName;

// Own copies of the shared materials, one per sub-mesh (at least one, white where none is given).
void FillMaterials(std::size_t subMeshes, std::vector<std::shared_ptr<const Material>>& shared,
                   std::vector<Material>& own) {
    const std::size_t count = std::max<std::size_t>({subMeshes, shared.size(), 1});
    while (shared.size() < count) {
        shared.push_back(std::make_shared<const Material>());
    }
    own.clear();
    for (const auto& material : shared) {
        own.push_back(material ? *material : Material{});
    }
}

} // namespace

int Mesh::GetBlendShapeIndex(std::string_view shapeName) const {
    for (std::size_t i = 0; i < blendShapes.size(); ++i) {
        if (blendShapes[i].name == shapeName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const EnumTable& PrimitiveTypeNames() {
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
    if (renderer.primitive != PrimitiveType::None) {
        renderer.SetPrimitive(renderer.primitive, renderer.materialColor);
    }
    return "";
}

void MeshRenderer::SetMesh(std::shared_ptr<const Mesh> mesh, std::vector<std::shared_ptr<const Material>> materials) {
    mesh_ = std::move(mesh);
    sharedMaterials_ = std::move(materials);
    FillMaterials(mesh_ ? mesh_->subMeshes.size() : 0, sharedMaterials_, materials_);
}

void MeshRenderer::SetPrimitive(PrimitiveType type, Color color) {
    primitive = type;
    materialColor = color;
    Material material;
    material.name = "Default";
    material.color = color;
    SetMesh(PrimitiveMesh(type), {std::make_shared<const Material>(material)});
}

std::size_t MeshRenderer::Clamped(int index) const {
    return static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(materials_.size()) - 1));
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
    weights_.assign(mesh_ ? mesh_->blendShapes.size() : 0, 0.0f);
    for (std::size_t i = 0; i < weights_.size() && i < weights.size(); ++i) {
        weights_[i] = weights[i];
    }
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
}

std::size_t SkinnedMeshRenderer::Clamped(int index) const {
    return static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(materials_.size()) - 1));
}

} // namespace dino
