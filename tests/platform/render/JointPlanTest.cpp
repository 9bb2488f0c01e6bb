/*
 * Checks that joint placements worked out from a plan, and the skin matrices of a built draw list,
 * equal what the bones' own transforms report. A rig that is hard to place is set up in the
 * fixture's constructor, and the tests then move, re-parent or relist its joints between builds.
 * Two tests drive the plan functions directly, while the other two go through Build and read the
 * draw list or the transforms afterwards. Anything kept from an earlier build must therefore give
 * way to the current transforms, since the expected values are read from the transforms after the
 * build.
 */
#include "platform/internal/render/JointPlan.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/internal/render/RenderMath.h"
#include "tests/platform/render/RenderTestScene.h"

namespace dino::test {
namespace {

// A skinned strip with one vertex per joint, bind poses that turn and stretch.
std::shared_ptr<Mesh> StripMesh(int joints, float bindTurn = 20.0f) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Strip";
    for (int i = 0; i < joints; ++i) {
        mesh->positions.push_back({0.1f * static_cast<float>(i), static_cast<float>(i), 0});
        mesh->normals.push_back({0, 0, -1});
        mesh->boneIndices.push_back({static_cast<std::uint16_t>(i), 0, 0, 0});
        // All the weight lies on one bone, so vertex i follows joint i alone.
        mesh->boneWeights.push_back({1, 0, 0, 0});
        // Each joint gets its own bind pose, so a matrix paired with the wrong joint shows up as a
        // difference. With the default turn, joint 2 is moved by -2 in y, turned by 40 and scaled
        // by 1.0 in y, while joint 3 has -3, 60 and 1.25.
        mesh->bindPoses.push_back(render::Compose(Vector3{0, -static_cast<float>(i), 0.2f},
                                                  Quaternion::AngleAxis(bindTurn * static_cast<float>(i), {1, 1, 0}),
                                                  Vector3{1.0f, 0.5f + 0.25f * static_cast<float>(i), 2.0f}));
    }
    mesh->indices = {0, 1, 2};
    mesh->subMeshes = {{0, 3}};
    return mesh;
}

// A rig whose joints are listed children first, with non-uniform scales everywhere and a
// transform that is not a joint between two joints:
//   Rig ─ Hips ─┬─ Spine ─ Knot (not a joint) ─ Head
//               └─ Tail
// listed as Head, Spine, Tail, Hips. An eye that is not skinned hangs from the head.
class AwkwardRig : public RenderTest {
public:
    using RenderTest::Build;

    AwkwardRig() {
        // The rig's own transform is moved, turned and stretched but is not in the joint list, so
        // the hips must take their placement from a parent outside the list.
        SceneObject& rig = scene.CreateObject("Rig");
        rig.transform().SetPosition({0.5f, -0.5f, 12});
        rig.transform().SetLocalScale({1.5f, 0.75f, 1.25f});
        rig.transform().SetLocalRotation(Quaternion::AngleAxis(30.0f, {0, 1, 0}));
        hips = &Child(rig.transform(), "Hips", {0, 0.5f, 0}, {2.0f, 1.0f, 0.5f}, 15.0f);
        spine = &Child(*hips, "Spine", {0, 1, 0.1f}, {1.0f, 1.5f, 1.0f}, -25.0f);
        knot = &Child(*spine, "Knot", {0.2f, 0.3f, 0}, {0.5f, 2.0f, 1.5f}, 40.0f);
        head = &Child(*knot, "Head", {0, 0.4f, 0.3f}, {1.0f, 0.8f, 1.2f}, 10.0f);
        tail = &Child(*hips, "Tail", {0, -0.3f, -0.8f}, {0.7f, 0.7f, 1.9f}, 70.0f);
        body = &rig.AddComponent<SkinnedMeshRenderer>();
        // Index 0 is the head and index 3 the hips, so going through the list in order meets
        // children before the parents they depend on. The head reaches the spine only through the
        // knot, whose turn and scale must still count.
        body->bones = {head, spine, tail, hips};
        body->rootBone = hips;
        body->SetMesh(StripMesh(4));
        SceneObject& eyeObject = scene.CreateObject("Eye", head);
        eyeObject.transform().SetLocalPosition({0.1f, 0.2f, 0.05f});
        eyeObject.transform().SetLocalScale({0.3f, 0.6f, 0.3f});
        eye = &eyeObject.AddComponent<SkinnedMeshRenderer>();
        auto eyeMesh = StripMesh(1);
        // Without weights, bone indices and bind poses the eye is drawn unskinned, by a single
        // matrix, yet it still has to follow the head it hangs from.
        eyeMesh->boneWeights.clear();
        eyeMesh->boneIndices.clear();
        eyeMesh->bindPoses.clear();
        eye->SetMesh(eyeMesh);
    }

    // Place, scale and turn are all local to the parent. The shared tilted axis mixes rotation
    // with uneven scale at every level of the chain.
    Transform& Child(Transform& parent, const std::string& name, const Vector3& at, const Vector3& scale, float turn) {
        Transform& child = scene.CreateObject(name, &parent).transform();
        child.SetLocalPosition(at);
        child.SetLocalScale(scale);
        child.SetLocalRotation(Quaternion::AngleAxis(turn, {0.3f, 1, 0.2f}));
        return child;
    }

    /// Every joint of the last list's skinned draw of `renderer`, to the float, against what the
    /// bones' own transforms give now; an unskinned one against its own transform.
    void ExpectDrawnAsTheTransformsPlaceIt(const SkinnedMeshRenderer& renderer) {
        // Draws are matched by the renderer's serial, not by their position in the list. The
        // pointer refers into the list, so it is used only before another build.
        const SkinnedDraw* draw = nullptr;
        for (const SkinnedDraw& candidate : list.skinned) {
            draw = candidate.rendererSerial == renderer.serial() ? &candidate : draw;
        }
        ASSERT_NE(draw, nullptr);
        const Mesh& mesh = *renderer.sharedMesh();
        if (!draw->skinned) {
            ASSERT_EQ(draw->skinMatrices.size(), 1u);
            EXPECT_EQ(draw->skinMatrices[0], render::WorldMatrix(renderer.transform()));
            return;
        }
        // The sizes must agree before the loop indexes the matrices. The count comes from the bind
        // poses, so a mesh with three of them checks only the first three of four bones.
        ASSERT_EQ(draw->skinMatrices.size(), mesh.bindPoses.size());
        for (std::size_t i = 0; i < mesh.bindPoses.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(draw->skinMatrices[i],
                      render::Multiply(render::WorldMatrix(*renderer.bones[i]), mesh.bindPoses[i]));
        }
    }

    // The base class leaves this pure virtual. An empty body lets a test create further rigs as
    // plain local objects, beside the one it runs in.
    void TestBody() override {}

    Transform* hips = nullptr;
    Transform* spine = nullptr;
    Transform* knot = nullptr;
    Transform* head = nullptr;
    Transform* tail = nullptr;
    SkinnedMeshRenderer* body = nullptr;
    SkinnedMeshRenderer* eye = nullptr;
};

using JointPlanTest = AwkwardRig;

TEST_F(JointPlanTest, JointsArePlacedExactlyAsTheirTransformsPlaceThemInAnyListOrder) {
    render::JointPlan plan;
    render::MakeJointPlan(body->bones, 4, plan);
    ASSERT_EQ(plan.count, 4);
    std::vector<WorldPlacement> placed(4);
    ASSERT_TRUE(render::PlaceJoints(plan, body->bones, 4, placed.data()));
    // Results are written by list index, whatever order the parents had to be placed in: placed[0]
    // is the head and placed[3] the hips.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(placed[i].position, body->bones[i]->position());
        EXPECT_EQ(placed[i].rotation, body->bones[i]->rotation());
        EXPECT_EQ(placed[i].scale, body->bones[i]->lossyScale());
    }
}

TEST_F(JointPlanTest, APlanNoLongerHoldingIsRefusedAndMadeAgain) {
    render::JointPlan plan;
    render::MakeJointPlan(body->bones, 4, plan);
    std::vector<WorldPlacement> placed(4);
    tail->SetParent(spine, false); // the tail was planned from the hips
    EXPECT_FALSE(render::PlaceJoints(plan, body->bones, 4, placed.data()));
    EXPECT_FALSE(render::PlaceJoints(plan, body->bones, 3, placed.data())) << "another joint count";
    // This call gets the same stale plan but replaces it instead of refusing. Index 2 is the tail,
    // which must now be placed from the spine, and the last PlaceJoints succeeds only because the
    // plan itself was renewed.
    render::PlaceJointsPlanned(plan, body->bones, 4, placed.data());
    EXPECT_EQ(placed[2].position, tail->position());
    EXPECT_EQ(placed[2].rotation, tail->rotation());
    EXPECT_EQ(placed[2].scale, tail->lossyScale());
    EXPECT_TRUE(render::PlaceJoints(plan, body->bones, 4, placed.data()));
}

// What a build keeps of a skeleton (its joint plan, the joints it placed) must never show a pose
// other than the one the transforms give at the next build.
TEST_F(JointPlanTest, EveryChangeBetweenBuildsIsDrawnAsTheTransformsPlaceIt) {
    struct Change {
        std::string name;
        std::function<void(AwkwardRig&)> apply;
    };
    // Each entry alters something a kept plan or placement could depend on: local values, parents,
    // the bone list, the mesh or whether the renderer is enabled. Putting the knot at index 2, for
    // example, drops the tail and makes a joint of the transform between spine and head.
    const std::vector<Change> changes = {
        {"nothing", [](AwkwardRig&) {}},
        {"joints turned and the rig moved",
         [](AwkwardRig& r) {
             r.spine->SetLocalRotation(Quaternion::AngleAxis(-60.0f, {1, 0, 0}));
             r.knot->SetLocalScale({1.0f, 0.25f, 3.0f});
             r.hips->parent()->SetPosition({-1.0f, 0.0f, 15.0f});
         }},
        {"joint re-parented to another joint", [](AwkwardRig& r) { r.tail->SetParent(r.spine, false); }},
        {"joint re-parented out of the list", [](AwkwardRig& r) { r.spine->SetParent(r.hips->parent(), false); }},
        {"joint re-parented into the list", [](AwkwardRig& r) { r.head->SetParent(r.tail, false); }},
        {"joint made a root", [](AwkwardRig& r) { r.tail->SetParent(nullptr, true); }},
        {"joint list reordered",
         [](AwkwardRig& r) {
             r.body->bones = {r.hips, r.tail, r.head, r.spine};
         }},
        {"joint list given another bone", [](AwkwardRig& r) { r.body->bones[2] = r.knot; }},
        {"mesh changed to other bind poses", [](AwkwardRig& r) { r.body->SetMesh(StripMesh(4, -35.0f)); }},
        {"mesh changed to one with a bind pose that is not affine",
         [](AwkwardRig& r) {
             auto mesh = StripMesh(4);
             // An affine matrix has zero here, so a product that assumes an affine bind pose would
             // differ from the full multiplication.
             mesh->bindPoses[2].m[3] = 0.125f;
             r.body->SetMesh(mesh);
         }},
        {"mesh changed to fewer joints", [](AwkwardRig& r) { r.body->SetMesh(StripMesh(3)); }},
        {"renderer disabled and enabled",
         [](AwkwardRig& r) {
             r.body->SetEnabled(false);
             // This build runs while the body is off, and the tail moves before it comes back, so
             // nothing kept from before the pause may be reused unchecked.
             r.Build();
             r.tail->SetParent(r.head, false);
             r.body->SetEnabled(true);
         }},
        {"eye moved to another joint", [](AwkwardRig& r) { r.eye->transform().SetParent(r.tail, false); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A new rig for each change keeps the changes from adding up. The build before the change
        // is what gives the renderer something to keep that could go stale.
        AwkwardRig rig;
        rig.Build();
        rig.ExpectDrawnAsTheTransformsPlaceIt(*rig.body);
        change.apply(rig);
        rig.Build();
        rig.ExpectDrawnAsTheTransformsPlaceIt(*rig.body);
        rig.ExpectDrawnAsTheTransformsPlaceIt(*rig.eye);
    }
}

// A build reads the bones without working out their own placements: what they report, and the
// version that says their placement was worked out anew, must still follow every move.
TEST_F(JointPlanTest, BonesReportTheirPlacementsAfterABuildAsBefore) {
    // This twin is never built, so its placements come from its transforms alone and serve as the
    // reference.
    AwkwardRig neverBuilt;
    Build();
    const std::uint32_t before = head->worldVersion();
    Build();
    EXPECT_EQ(head->worldVersion(), before) << "nothing moved";
    // Both rigs get the same turn at the hips. The head lies below them through spine and knot, so
    // its version must change although its own local values did not. The cast gives both list
    // elements one pointer type, which the braces need.
    for (AwkwardRig* rig : {static_cast<AwkwardRig*>(this), &neverBuilt}) {
        rig->hips->SetLocalRotation(Quaternion::AngleAxis(45.0f, {0, 0, 1}));
    }
    Build();
    EXPECT_NE(head->worldVersion(), before);
    const std::vector<std::pair<Transform*, Transform*>> twins = {
        {hips, neverBuilt.hips}, {spine, neverBuilt.spine}, {knot, neverBuilt.knot},
        {head, neverBuilt.head}, {tail, neverBuilt.tail},   {&eye->transform(), &neverBuilt.eye->transform()}};
    for (const auto& [bone, twin] : twins) {
        SCOPED_TRACE(bone->object().name());
        EXPECT_EQ(bone->position(), twin->position());
        EXPECT_EQ(bone->rotation(), twin->rotation());
        EXPECT_EQ(bone->lossyScale(), twin->lossyScale());
    }
}

} // namespace
} // namespace dino::test
