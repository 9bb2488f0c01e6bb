#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Transform.h"
#include "platform/internal/render/RenderMath.h"
#include "tests/platform/render/RenderTestScene.h"

namespace dino::test {
namespace {

// A strip of two vertices, one on each bone of a chain: the root at the origin, the tip 1 m up.
// With an offset the strip lies that far from its bones; with a bind offset the bind space itself
// is moved (bones and strip together), so the strip is drawn where the plain one is but its bind
// poses differ.
std::shared_ptr<Mesh> ChainMesh(int joints, const Vector3& offset = {}, const Vector3& bindOffset = {}) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Chain";
    const Vector3 shift = offset + bindOffset;
    mesh->positions = {shift + Vector3{0, 0, 0}, shift + Vector3{0, 1, 0}, shift + Vector3{0.1f, 1, 0}};
    mesh->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh->indices = {0, 1, 2};
    mesh->subMeshes = {{0, 3}};
    mesh->boneIndices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    mesh->boneWeights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    for (int i = 0; i < joints; ++i) {
        // Bone i stands i metres up in the bind pose; its inverse takes bind space to the bone's.
        mesh->bindPoses.push_back(render::Compose(Vector3{0, -static_cast<float>(i), 0} - bindOffset,
                                                  Quaternion::Identity(), Vector3::One()));
    }
    BlendShape smile;
    smile.name = "Smile";
    smile.positionDeltas.assign(3, Vector3{0, 0.1f, 0});
    mesh->blendShapes.push_back(smile);
    return mesh;
}

// Each case of a table starts from a scene of its own, so the fixture can stand alone too.
class SkinnedScene : public RenderTest {
public:
    using RenderTest::Build;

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

    /// Another renderer on the same bones, on an object of its own.
    SkinnedMeshRenderer& AddOnSameBones(const SkinnedMeshRenderer& first, std::shared_ptr<Mesh> mesh) {
        SceneObject& object = scene.CreateObject("Also");
        SkinnedMeshRenderer& renderer = object.AddComponent<SkinnedMeshRenderer>();
        renderer.bones = first.bones;
        renderer.rootBone = first.rootBone;
        renderer.SetMesh(std::move(mesh));
        return renderer;
    }

    /// The skinned draw of `renderer` in the last list, or null.
    const SkinnedDraw* DrawOf(const SkinnedMeshRenderer& renderer) const {
        for (const SkinnedDraw& draw : list.skinned) {
            if (draw.rendererSerial == renderer.serial()) {
                return &draw;
            }
        }
        return nullptr;
    }

    void TestBody() override {}
};

using SkinnedDrawTest = SkinnedScene;

bool Near(const Vector3& a, const Vector3& b) {
    return Distance(a, b) < 1e-4f;
}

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

// What a build keeps of a skinned renderer (its mesh's box) must never hide what happened to
// it, its skeleton or its mesh before the next build.
struct SkinnedChange {
    std::string name;
    std::function<void(SkinnedMeshRenderer&, std::function<void()> build)> apply;
    bool drawn = true;
    Vector3 rootAt{0, 0, 10}; // where the root vertex is drawn
    Vector3 tipAt{0, 1, 10};  // ... and the tip vertex
};

TEST_F(SkinnedDrawTest, EveryChangeToASkinnedRendererShowsInTheNextBuild) {
    const std::vector<SkinnedChange> changes = {
        {"nothing", [](SkinnedMeshRenderer&, auto) {}},
        {"skeleton moved",
         [](SkinnedMeshRenderer& r, auto) {
             r.bones[0]->SetPosition({1, 0, 20});
         },
         true,
         {1, 0, 20},
         {1, 1, 20}},
        {"skeleton moved out of view",
         [](SkinnedMeshRenderer& r, auto) {
             r.bones[0]->SetPosition({0, 0, -30});
         },
         false},
        {"root bone turned over",
         [](SkinnedMeshRenderer& r, auto) {
             r.bones[0]->SetLocalRotation(Quaternion::AngleAxis(180.0f, Vector3::Forward()));
         },
         true,
         {0, 0, 10},
         {0, -1, 10}},
        {"mesh changed to one beyond the draw distance",
         [](SkinnedMeshRenderer& r, auto) {
             r.SetMesh(ChainMesh(2, {0, 0, 2000}));
         },
         false},
        {"mesh changed away and back",
         [](SkinnedMeshRenderer& r, auto build) {
             r.SetMesh(ChainMesh(2, {0, 0, 2000}));
             build();
             r.SetMesh(ChainMesh(2, {0, 0, 2}));
         },
         true,
         {0, 0, 12},
         {0, 1, 12}},
        {"disabled", [](SkinnedMeshRenderer& r, auto) { r.SetEnabled(false); }, false},
        {"disabled and enabled again",
         [](SkinnedMeshRenderer& r, auto build) {
             r.SetEnabled(false);
             build();
             r.SetEnabled(true);
         }},
        {"its object deactivated", [](SkinnedMeshRenderer& r, auto) { r.object().SetActive(false); }, false},
        {"its object deactivated and activated again",
         [](SkinnedMeshRenderer& r, auto build) {
             r.object().SetActive(false);
             build();
             r.object().SetActive(true);
         }},
    };
    for (const SkinnedChange& change : changes) {
        SCOPED_TRACE(change.name);
        SkinnedScene fresh;
        SkinnedMeshRenderer& renderer = fresh.AddChain(2);
        renderer.rootBone = renderer.bones[0];
        fresh.Build();
        ASSERT_NE(fresh.DrawOf(renderer), nullptr);
        change.apply(renderer, [&] { fresh.Build(); });
        fresh.Build();
        const SkinnedDraw* draw = fresh.DrawOf(renderer);
        ASSERT_EQ(draw != nullptr, change.drawn);
        if (draw == nullptr) {
            continue;
        }
        ASSERT_EQ(draw->skinMatrices.size(), 2u);
        const Mesh& mesh = *draw->mesh;
        EXPECT_PRED2(Near, render::TransformPoint(draw->skinMatrices[0], mesh.positions[0]), change.rootAt);
        EXPECT_PRED2(Near, render::TransformPoint(draw->skinMatrices[1], mesh.positions[1]), change.tipAt);
    }
}

// A renderer that was not drawable when a build last read it, and is now.
TEST_F(SkinnedDrawTest, ARendererMadeDrawableAfterABuildIsDrawnInTheNext) {
    struct Case {
        std::string name;
        std::function<void(SkinnedMeshRenderer&)> hide;
        std::function<void(SkinnedMeshRenderer&)> show;
    };
    const std::vector<Case> cases = {
        {"enabled", [](SkinnedMeshRenderer& r) { r.SetEnabled(false); },
         [](SkinnedMeshRenderer& r) { r.SetEnabled(true); }},
        {"its object activated", [](SkinnedMeshRenderer& r) { r.object().SetActive(false); },
         [](SkinnedMeshRenderer& r) { r.object().SetActive(true); }},
        {"given a mesh", [](SkinnedMeshRenderer& r) { r.SetMesh(nullptr); },
         [](SkinnedMeshRenderer& r) { r.SetMesh(ChainMesh(2)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkinnedScene fresh;
        SkinnedMeshRenderer& renderer = fresh.AddChain(2);
        c.hide(renderer);
        fresh.Build();
        ASSERT_EQ(fresh.DrawOf(renderer), nullptr);
        c.show(renderer);
        fresh.Build();
        EXPECT_NE(fresh.DrawOf(renderer), nullptr);
    }
}

// A renderer that leaves hands its slot to another, which must be drawn as itself.
TEST_F(SkinnedDrawTest, ARendererTakingALeaversSlotIsDrawnAsItself) {
    SkinnedMeshRenderer& leaving = AddChain(2);
    SkinnedMeshRenderer& staying = AddChain(2);
    staying.bones[0]->SetPosition({3, 0, 20});
    Build();
    ASSERT_EQ(list.skinned.size(), 2u);
    scene.RemoveComponentNow(leaving);
    Build();
    ASSERT_EQ(list.skinned.size(), 1u);
    const SkinnedDraw* draw = DrawOf(staying);
    ASSERT_NE(draw, nullptr);
    EXPECT_PRED2(Near, render::TransformPoint(draw->skinMatrices[0], draw->mesh->positions[0]), Vector3(3, 0, 20));
}

// A body split into meshes on one skeleton: each renderer's matrices carry its own mesh to where
// the bones stand, whether its bind poses equal the one drawn before it or not.
TEST_F(SkinnedDrawTest, RenderersOnOneSkeletonFollowItEachWithItsOwnBindPoses) {
    SkinnedMeshRenderer& body = AddChain(2);
    body.rootBone = body.bones[0];
    SkinnedMeshRenderer& same = AddOnSameBones(body, ChainMesh(2));
    SkinnedMeshRenderer& shifted = AddOnSameBones(body, ChainMesh(2, {}, {1, 0, 0}));
    SkinnedMeshRenderer& last = AddOnSameBones(body, ChainMesh(2));
    for (const Vector3& at : {Vector3{0, 0, 10}, Vector3{2, 1, 15}}) {
        SCOPED_TRACE(at.z);
        body.transform().SetPosition(at);
        body.bones[1]->SetLocalRotation(Quaternion::AngleAxis(at.z * 3.0f, Vector3::Forward()));
        Build();
        for (const SkinnedMeshRenderer* renderer : {&body, &same, &shifted, &last}) {
            const SkinnedDraw* draw = DrawOf(*renderer);
            ASSERT_NE(draw, nullptr);
            ASSERT_TRUE(draw->skinned);
            ASSERT_EQ(draw->skinMatrices.size(), 2u);
            const Mesh& mesh = *renderer->sharedMesh();
            EXPECT_PRED2(Near, render::TransformPoint(draw->skinMatrices[0], mesh.positions[0]), at);
            EXPECT_PRED2(Near, render::TransformPoint(draw->skinMatrices[1], mesh.positions[1]),
                         body.bones[1]->position());
        }
    }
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
