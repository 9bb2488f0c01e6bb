#include <memory>

#include <gtest/gtest.h>

#include "platform/Transform.h"
#include "platform/internal/render/RenderMath.h"
#include "tests/platform/render/RenderTestScene.h"

namespace dino::test {
namespace {

// A strip of two vertices, one on each bone of a chain: the root at the origin, the tip 1 m up.
std::shared_ptr<Mesh> ChainMesh(int joints) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Chain";
    mesh->positions = {{0, 0, 0}, {0, 1, 0}, {0.1f, 1, 0}};
    mesh->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh->indices = {0, 1, 2};
    mesh->subMeshes = {{0, 3}};
    mesh->boneIndices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    mesh->boneWeights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    for (int i = 0; i < joints; ++i) {
        // Bone i stands i metres up in the bind pose; its inverse takes bind space to the bone's.
        mesh->bindPoses.push_back(
            render::Compose({0, -static_cast<float>(i), 0}, Quaternion::Identity(), Vector3::One()));
    }
    BlendShape smile;
    smile.name = "Smile";
    smile.positionDeltas.assign(3, Vector3{0, 0.1f, 0});
    mesh->blendShapes.push_back(smile);
    return mesh;
}

class SkinnedDrawTest : public RenderTest {
protected:
    SkinnedMeshRenderer& AddChain(int joints) {
        SceneObject& root = scene.CreateObject("Root");
        root.transform().SetPosition({0, 0, 10});
        Transform* parent = &root.transform();
        SkinnedMeshRenderer& renderer = root.AddComponent<SkinnedMeshRenderer>();
        for (int i = 0; i < joints; ++i) {
            SceneObject& bone = scene.CreateObject("Bone", parent);
            bone.transform().SetLocalPosition({0, i == 0 ? 0.0f : 1.0f, 0});
            renderer.bones.push_back(&bone.transform());
            parent = &bone.transform();
        }
        renderer.SetMesh(ChainMesh(joints));
        return renderer;
    }
};

TEST_F(SkinnedDrawTest, SkinMatricesCarryBindSpaceToTheBonesWhereTheyStandNow) {
    SkinnedMeshRenderer& renderer = AddChain(2);
    renderer.bones[1]->SetLocalRotation(Quaternion::AngleAxis(90.0f, Vector3::Forward()));
    Build();
    ASSERT_EQ(list.skinned.size(), 1u);
    const SkinnedDraw& draw = list.skinned[0];
    ASSERT_TRUE(draw.skinned);
    ASSERT_EQ(draw.skinMatrices.size(), 2u);
    // The tip vertex sits on bone 1; a point 0.1 m along x from it turns with the bone.
    const Vector3 tip = render::TransformPoint(draw.skinMatrices[1], {0, 1, 0});
    const Vector3 side = render::TransformPoint(draw.skinMatrices[1], {0.1f, 1, 0});
    const Vector3 boneAt = renderer.bones[1]->position();
    EXPECT_NEAR(Distance(tip, boneAt), 0.0f, 1e-5f);
    const Vector3 turned = renderer.bones[1]->rotation() * Vector3{0.1f, 0, 0};
    EXPECT_NEAR(Distance(side, boneAt + turned), 0.0f, 1e-5f);
    // The root vertex stays on the root bone.
    EXPECT_NEAR(Distance(render::TransformPoint(draw.skinMatrices[0], {0, 0, 0}), {0, 0, 10}), 0.0f, 1e-5f);
}

TEST_F(SkinnedDrawTest, BlendShapeWeightsTravelAsFractions) {
    SkinnedMeshRenderer& renderer = AddChain(2);
    renderer.SetBlendShapeWeight(0, 40.0f);
    Build();
    ASSERT_EQ(list.skinned.size(), 1u);
    ASSERT_EQ(list.skinned[0].blendWeights.size(), 1u);
    EXPECT_FLOAT_EQ(list.skinned[0].blendWeights[0], 0.4f);
    EXPECT_EQ(list.skinned[0].rendererSerial, renderer.serial());
}

TEST_F(SkinnedDrawTest, TooManyJointsDrawUnskinnedAtTheRenderersPlace) {
    AddChain(RenderWorld::kMaxJoints + 1);
    Build();
    ASSERT_EQ(list.skinned.size(), 1u);
    EXPECT_FALSE(list.skinned[0].skinned);
    ASSERT_EQ(list.skinned[0].skinMatrices.size(), 1u);
    EXPECT_NEAR(Distance(render::TransformPoint(list.skinned[0].skinMatrices[0], {0, 0, 0}), {0, 0, 10}), 0.0f, 1e-5f);
}

TEST_F(SkinnedDrawTest, AMissingBoneDrawsUnskinned) {
    SkinnedMeshRenderer& renderer = AddChain(2);
    renderer.bones[1] = nullptr;
    Build();
    ASSERT_EQ(list.skinned.size(), 1u);
    EXPECT_FALSE(list.skinned[0].skinned);
}

} // namespace
} // namespace dino::test
