// Renderer state: blend-shape weights, per-renderer material copies and the built-in primitives.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/Rendering.h"
#include "platform/Scene.h"

namespace dino {
namespace {

// Checks what a renderer holds, using a tiny in-memory triangle and the built-in primitives, with
// nothing drawn. The skinned tests pass the triangle and optional materials and weights to
// SetMesh, then read the state back through getters. The primitive tests measure geometry
// directly, comparing signed volume and winding with the exact solids. The last tests follow a
// primitive and colour through the load hook and through template instancing. Meshes are shared by
// pointer throughout, while a colour written through material() must stay with one renderer.
std::shared_ptr<const Mesh> TwoShapeMesh() {
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->indices = {0, 2, 1};
    mesh->subMeshes = {{0, 3}};
    // Each shape has one position delta per vertex: "Angry" lifts vertex 0 by 1 in y, "Happy"
    // moves vertex 1 by 1 in x.
    mesh->blendShapes = {{"Angry", {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}}, {}},
                         {"Happy", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {}}};
    return mesh;
}

TEST(SkinnedMeshRenderer, BlendShapesAreNamedAndStartAtTheGivenWeights) {
    SkinnedMeshRenderer renderer;
    // One weight is given for two shapes, so shape 0 starts at 25 and shape 1 must fall back to 0.
    renderer.SetMesh(TwoShapeMesh(), {}, {25.0f});
    EXPECT_EQ(renderer.blendShapeCount(), 2);
    EXPECT_EQ(renderer.GetBlendShapeName(1), "Happy");
    EXPECT_EQ(renderer.GetBlendShapeIndex("Angry"), 0);
    EXPECT_EQ(renderer.GetBlendShapeIndex("Sad"), -1);
    EXPECT_EQ(renderer.GetBlendShapeWeight(0), 25.0f);
    EXPECT_EQ(renderer.GetBlendShapeWeight(1), 0.0f);
}

TEST(SkinnedMeshRenderer, IndicesOutOfRangeReadZeroAndWriteNothing) {
    SkinnedMeshRenderer renderer;
    renderer.SetMesh(TwoShapeMesh());
    // With two shapes, 2 is the first index past the end, and -1 is what GetBlendShapeIndex
    // returns for an unknown name, so a failed lookup can go straight to the setter.
    for (std::int32_t index : {-1, 2, 1000}) {
        renderer.SetBlendShapeWeight(index, 50.0f);
        EXPECT_EQ(renderer.GetBlendShapeWeight(index), 0.0f) << index;
        EXPECT_EQ(renderer.GetBlendShapeName(index), "") << index;
    }
    EXPECT_EQ(renderer.GetBlendShapeWeight(0), 0.0f);
    EXPECT_EQ(renderer.GetBlendShapeWeight(1), 0.0f);
    // Without a mesh there are no shapes, so even index 0 is out of range.
    SkinnedMeshRenderer empty;
    EXPECT_EQ(empty.blendShapeCount(), 0);
    EXPECT_EQ(empty.GetBlendShapeIndex("Angry"), -1);
    empty.SetBlendShapeWeight(0, 10.0f);
    EXPECT_EQ(empty.GetBlendShapeWeight(0), 0.0f);
}

// The values 120 and -10 must read back unchanged, so the setter may not clamp to 0..100.
TEST(SkinnedMeshRenderer, WeightsMayLeaveTheNominalRange) {
    SkinnedMeshRenderer renderer;
    renderer.SetMesh(TwoShapeMesh());
    renderer.SetBlendShapeWeight(1, 120.0f);
    renderer.SetBlendShapeWeight(0, -10.0f);
    EXPECT_EQ(renderer.GetBlendShapeWeight(1), 120.0f);
    EXPECT_EQ(renderer.GetBlendShapeWeight(0), -10.0f);
}

TEST(SkinnedMeshRenderer, EachRendererTintsOnlyItsOwnMaterial) {
    Material red;
    red.name = "Skin";
    red.color = {0.8f, 0.1f, 0.1f, 1.0f};
    const auto shared = std::make_shared<const Material>(red);
    SkinnedMeshRenderer a;
    SkinnedMeshRenderer b;
    a.SetMesh(TwoShapeMesh(), {shared});
    b.SetMesh(TwoShapeMesh(), {shared});
    a.material().color = Color{1.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(b.material().color, red.color);
    EXPECT_EQ(a.sharedMaterial().color, red.color);
    // The game's "copy the material and give it back" leaves the renderer as it was.
    b.SetMaterial(b.material());
    EXPECT_EQ(b.material(), red);
    EXPECT_EQ(a.materialCount(), 1);
}

TEST(SkinnedMeshRenderer, AMeshWithSeveralSubMeshesGetsAMaterialEach) {
    auto mesh = std::make_shared<Mesh>(*TwoShapeMesh());
    // All three submeshes draw the same triangle but only one material is supplied: slot 0 is
    // blue, slot 2 falls back to white, and index 99 resolves to the last slot, as the address
    // comparison shows.
    mesh->subMeshes = {{0, 3}, {0, 3}, {0, 3}};
    Material blue;
    blue.color = {0.0f, 0.0f, 1.0f, 1.0f};
    SkinnedMeshRenderer renderer;
    renderer.SetMesh(mesh, {std::make_shared<const Material>(blue)});
    ASSERT_EQ(renderer.materialCount(), 3);
    EXPECT_EQ(renderer.materialAt(0).color, blue.color);
    EXPECT_EQ(renderer.materialAt(2).color, Color::White());
    EXPECT_EQ(&renderer.materialAt(99), &renderer.materialAt(2));
}

// Σ a · (b × c) / 6 over the triangles: the enclosed volume when faces point outward.
double Volume(const Mesh& mesh) {
    double volume = 0.0;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const Vector3& a = mesh.positions[mesh.indices[i]];
        const Vector3& b = mesh.positions[mesh.indices[i + 1]];
        const Vector3& c = mesh.positions[mesh.indices[i + 2]];
        // Each term is the signed volume of the tetrahedron from the origin to the triangle, so a
        // triangle wound the wrong way subtracts from the sum.
        volume += Dot(a, Cross(b, c)) / 6.0;
    }
    return volume;
}

TEST(Primitives, AreClosedOutwardFacingAndOfTheirSize) {
    constexpr double kPi = 3.14159265358979323846;
    struct Case {
        PrimitiveType type;
        double volume;    // of the exact shape
        double tolerance; // low-poly shapes hold a little less
    };
    // The volumes assume radius 0.5: the sphere is pi/6, about 0.524, and the capsule is a
    // cylinder of height 1 plus two half-spheres, about 1.309. Tolerance is a fraction of the
    // volume, so the capsule may be off by about 0.157.
    const Case cases[] = {
        {PrimitiveType::Cube, 1.0, 1e-6},
        {PrimitiveType::Sphere, kPi / 6.0, 0.12},
        {PrimitiveType::Capsule, kPi * 0.25 * (1.0 + 2.0 / 3.0), 0.12},
        {PrimitiveType::Cylinder, kPi * 0.25 * 2.0, 0.05},
    };
    for (const Case& c : cases) {
        const auto mesh = PrimitiveMesh(c.type);
        ASSERT_NE(mesh, nullptr);
        EXPECT_NEAR(Volume(*mesh), c.volume, c.volume * c.tolerance) << mesh->name;
        ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
        for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
            const Vector3& a = mesh->positions[mesh->indices[i]];
            const Vector3 face =
                Cross(mesh->positions[mesh->indices[i + 1]] - a, mesh->positions[mesh->indices[i + 2]] - a);
            if (face.Length() < 1e-7f) {
                continue; // the degenerate slivers at a pole
            }
            // The winding must agree with the stored normal at the triangle's first corner; the
            // volume check alone would not notice flipped normals.
            EXPECT_GT(Dot(face, mesh->normals[mesh->indices[i]]), 0.0f) << mesh->name << " triangle " << i / 3;
        }
        // Asking again must return the same mesh object, not an equal copy.
        EXPECT_EQ(PrimitiveMesh(c.type), mesh);
    }
    // A plane encloses no volume, so only the facing of its first triangle is checked.
    const auto plane = PrimitiveMesh(PrimitiveType::Plane);
    const Vector3 face = Cross(plane->positions[plane->indices[1]] - plane->positions[plane->indices[0]],
                               plane->positions[plane->indices[2]] - plane->positions[plane->indices[0]]);
    EXPECT_GT(face.y, 0.0f);
    EXPECT_EQ(PrimitiveMesh(PrimitiveType::None), nullptr);
}

TEST(MeshRenderer, ScenePrimitiveDataBecomesAMeshAndAMaterialWhenLoaded) {
    MeshRenderer renderer;
    renderer.primitive = PrimitiveType::Capsule;
    renderer.materialColor = {0.2f, 0.6f, 0.2f, 1.0f};
    const ComponentType& type = TypeOf<MeshRenderer>();
    // Setting the fields builds nothing by itself here; the type's load hook turns them into a
    // mesh and material.
    ASSERT_NE(type.afterLoad, nullptr);
    EXPECT_EQ(type.afterLoad(renderer, AssetContext{}), "");
    EXPECT_EQ(renderer.sharedMesh(), PrimitiveMesh(PrimitiveType::Capsule));
    EXPECT_EQ(renderer.material().color, renderer.materialColor);
    EXPECT_EQ(renderer.sharedMaterial().color, renderer.materialColor);
}

TEST(MeshRenderer, InstancesOfATemplateHaveTheirOwnMaterials) {
    ObjectTemplate owner("templates/food", "Food");
    owner.root().AddComponent<MeshRenderer>().SetPrimitive(PrimitiveType::Sphere, {1.0f, 0.5f, 0.0f, 1.0f});
    Scene scene;
    auto* a = scene.Instantiate(owner).GetComponent<MeshRenderer>();
    auto* b = scene.Instantiate(owner).GetComponent<MeshRenderer>();
    a->material().color = Color::Black();
    // The extra parentheses keep the commas in the braced colour from splitting the macro's
    // arguments.
    EXPECT_EQ(b->material().color, (Color{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(a->sharedMesh(), b->sharedMesh());
}

} // namespace
} // namespace dino
