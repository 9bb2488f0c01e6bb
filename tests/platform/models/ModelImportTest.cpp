// Importing a generated model into a template and instantiating it: the hierarchy, the placements
// and meshes in game space, the renderers and bones, the animator, and per-instance state.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/Scene.h"
#include "tests/platform/models/ModelsTestSupport.h"
#include "tools/dinomodels/RigNames.h"

namespace dino {
namespace {

using models::Joint;

// Imports the generated raptor and compares the result with the same model built directly in
// memory. The fixture keeps both: `source` from BuildModel and `owner`, the template filled from
// the file. Since the file stores the model mirrored and the importer mirrors it back, values are
// compared without any conversion. Later tests instantiate the template to see what instances
// share, load files repeatedly to watch the cache, and import into templates that already have an
// Animator. The tolerance absorbs rounding on the way through the file.
constexpr float kTolerance = 1e-5f;

// Compares a game vector with a generator vector axis by axis, with no sign change: both use the
// same space, and a lost mirror step would show up in x.
void ExpectNear(const Vector3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, kTolerance);
    EXPECT_NEAR(a.y, b.y, kTolerance);
    EXPECT_NEAR(a.z, b.z, kTolerance);
}

void ExpectSameRotation(const Quaternion& a, const glm::quat& b) {
    // q and −q are the same rotation.
    EXPECT_NEAR(std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f, kTolerance);
}

// Each test gets a newly filled template. If the import in SetUp fails, the assertion there keeps
// the test body from running on a half-prepared fixture.
class ImportedRaptor : public ::testing::Test {
protected:
    void SetUp() override {
        path = test::GeneratedModel("raptor");
        source = models::BuildModel(*models::FindSpecies("raptor"));
        std::string error;
        owner = test::ImportIntoTemplate(path, error);
        ASSERT_EQ(error, "");
    }

    // Looks up an object by its path below the root. A missing path is recorded as a failure and
    // the root is returned instead, so the test can go on without dereferencing null.
    SceneObject& At(std::string_view where) {
        SceneObject* found = test::FindPath(owner->root(), where);
        EXPECT_NE(found, nullptr) << where;
        return found != nullptr ? *found : owner->root();
    }

    std::string path;
    // The expected values, built without going through the file or the importer.
    models::DinosaurModel source;
    std::shared_ptr<ObjectTemplate> owner;
};

// Tests copy this into a std::string before appending a child's name, because a string_view has no
// + operator.
constexpr std::string_view kHead = "Hips/Spine/Neck/Head";

TEST_F(ImportedRaptor, NodesBecomeNamedChildObjects) {
    for (std::string_view where :
         {"Body", "Hips", "Hips/Spine/Neck/Head/Jaw", "Hips/Tail1/Tail2/Tail3/Tail4", "Hips/HindLegLeft/HindShinLeft",
          "Hips/Spine/FrontLegRight/FrontShinRight", "Hips/Spine/Neck/Head/EyeLeft", "Hips/Spine/Neck/Head/EyeRight",
          "Hips/Spine/Neck/Head/EyeMarkerYoungLeft", "Hips/Spine/Neck/Head/EyeMarkerYoungRight",
          "Hips/Spine/Neck/Head/EyeMarkerOldLeft", "Hips/Spine/Neck/Head/EyeMarkerOldRight"}) {
        EXPECT_NE(test::FindPath(owner->root(), where), nullptr) << where;
    }
    // The two are Body and Hips; the other joints, the eyes and the markers sit below Hips.
    EXPECT_EQ(owner->root().transform().childCount(), 2);
    // Root, Body, 17 joints, two eyes and four markers.
    EXPECT_EQ(owner->objects().size(), 1u + 1u + models::kJointCount + 2u + 4u);
}

TEST_F(ImportedRaptor, PlacementsComeBackInGameSpace) {
    // Hips hangs directly from the root, so its local position equals its position in the model.
    ExpectNear(At("Hips").transform().localPosition(), source.jointPositions[models::Index(Joint::Hips)]);
    // Generator positions are relative to the model, local ones to the parent, so a child is
    // expected at the difference: a leg at height 0.9 under hips at 1.0 has a local y of -0.1.
    const glm::vec3 leg =
        source.jointPositions[models::Index(Joint::HindLegLeft)] - source.jointPositions[models::Index(Joint::Hips)];
    ExpectNear(At("Hips/HindLegLeft").transform().localPosition(), leg);
    // Pins the side independently of the source data: left must be negative x here too.
    EXPECT_LT(At("Hips/HindLegLeft").transform().localPosition().x, 0.0f);

    const std::string head(kHead);
    const Transform& eyeLeft = At(head + "/EyeLeft").transform();
    ExpectNear(eyeLeft.localPosition(), source.eyeLeftPose.translation);
    ExpectSameRotation(eyeLeft.localRotation(), source.eyeLeftPose.rotation);
    // Marker 1 is the young right one. Its scale is checked as well, since the young markers
    // differ from the old ones in size.
    const Transform& young = At(head + "/EyeMarkerYoungRight").transform();
    ExpectNear(young.localPosition(), source.markers[1].pose.translation);
    ExpectNear(young.localScale(), source.markers[1].pose.scale);
    ExpectSameRotation(young.localRotation(), source.markers[1].pose.rotation);
}

// The import must keep the vertex order, because every vertex is compared with the generator's
// vertex of the same index.
TEST_F(ImportedRaptor, MeshesComeBackAsGenerated) {
    const auto* body = At("Body").GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(body, nullptr);
    const Mesh& mesh = *body->sharedMesh();
    ASSERT_EQ(mesh.positions.size(), source.body.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        ExpectNear(mesh.positions[i], source.body.positions[i]);
        ExpectNear(mesh.normals[i], source.body.normals[i]);
        ExpectNear(mesh.blendShapes[0].positionDeltas[i], source.body.targets[0].positionDeltas[i]);
        EXPECT_NEAR(mesh.colors[i].g, source.body.colours[i].g, kTolerance);
        // Joint numbers must survive unchanged, as they index the renderer's bone list and the
        // bind poses.
        EXPECT_EQ(mesh.boneIndices[i][0], source.body.joints[i][0]);
    }
    // Mirrored on the way out and back: the winding is the generator's again.
    EXPECT_TRUE(mesh.indices == source.body.indices);
    // A single submesh has to cover all the indices.
    ASSERT_EQ(mesh.subMeshes.size(), 1u);
    EXPECT_EQ(mesh.subMeshes[0].indexCount, mesh.indices.size());
    ASSERT_EQ(mesh.bindPoses.size(), models::kJointCount);
    const glm::vec3 hips = source.jointPositions[models::Index(Joint::Hips)];
    // A bind pose undoes the joint's placement in the model. Hips is bone 0 and elements 12 and 13
    // hold the x and y translation, so hips at height 1.0 give -1.0 in m[13].
    EXPECT_NEAR(mesh.bindPoses[0].m[12], -hips.x, kTolerance);
    EXPECT_NEAR(mesh.bindPoses[0].m[13], -hips.y, kTolerance);
}

TEST_F(ImportedRaptor, SkinnedRenderersSitOnTheMeshNodesWithTheirBones) {
    const auto* body = At("Body").GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->bones.size(), models::kJointCount);
    // The order of the bones matters as much as their presence: entry j must be joint j, or
    // vertices would follow the wrong bone.
    for (std::size_t j = 0; j < models::kJointCount; ++j) {
        EXPECT_EQ(body->bones[j]->object().name(), models::JointName(static_cast<Joint>(j)));
    }
    // Compares addresses, so the root bone has to be this template's own Hips and not an equal
    // copy.
    EXPECT_EQ(body->rootBone, &At("Hips").transform());
    EXPECT_EQ(body->blendShapeCount(), 1);
    EXPECT_EQ(body->GetBlendShapeName(0), models::kYoungShape);
    EXPECT_EQ(body->sharedMaterial().name, models::kBodyMaterial);
    EXPECT_EQ(body->material().color, Color::White());

    const std::string head(kHead);
    for (const char* eye : {"/EyeLeft", "/EyeRight"}) {
        // The eyes have no skin, yet they need this renderer because it is the one that carries
        // blend shapes.
        const auto* renderer = At(head + eye).GetComponent<SkinnedMeshRenderer>();
        ASSERT_NE(renderer, nullptr) << eye;
        ASSERT_EQ(renderer->blendShapeCount(), static_cast<std::int32_t>(models::kEyeShapes.size()));
        for (std::size_t i = 0; i < models::kEyeShapes.size(); ++i) {
            // Expressions are selected by index, so the names must come back in the generator's
            // order.
            EXPECT_EQ(renderer->GetBlendShapeName(static_cast<std::int32_t>(i)), models::kEyeShapes[i]);
        }
        EXPECT_TRUE(renderer->bones.empty());
    }
    // A joint carries no mesh, so it must get no renderer of either kind.
    EXPECT_EQ(At("Hips").GetComponent<SkinnedMeshRenderer>(), nullptr);
    EXPECT_EQ(At("Hips").GetComponent<MeshRenderer>(), nullptr);
}

TEST_F(ImportedRaptor, TheAnimatorKnowsEveryClipAndTheSuggestedStates) {
    const auto* animator = owner->root().GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_EQ(animator->clips().size(), models::kStateClips.size());
    ASSERT_EQ(animator->stateValues.size(), models::kStateClips.size());
    // The clip list and the three state lists run in parallel: entry i of each describes the same
    // row of kStateClips.
    for (std::size_t i = 0; i < models::kStateClips.size(); ++i) {
        const models::StateClip& expected = models::kStateClips[i];
        const AnimationClip& clip = *animator->clips()[i];
        EXPECT_EQ(clip.name, expected.clip);
        EXPECT_EQ(clip.loop, expected.loop) << clip.name;
        // A clip lasts until its last key, as its times start at 0.
        EXPECT_NEAR(clip.duration, source.clips[i].times.back(), kTolerance);
        EXPECT_EQ(animator->stateValues[i], expected.state);
        EXPECT_EQ(animator->stateClips[i], expected.clip);
        // An empty name marks a state whose playback speed is not driven by a parameter.
        EXPECT_EQ(animator->stateSpeedParameters[i], expected.followsSpeed ? "animSpeed" : "");
    }
    EXPECT_EQ(animator->stateParameter, "State");
    EXPECT_EQ(animator->resetTrigger, "Reset");
    // An empty string means that no problem was found.
    EXPECT_EQ(animator->Validate(), "");
    // The order is part of the expectation, and "animSpeed" is listed once however many states use
    // it.
    const std::vector<std::string> parameters = {"State", "Reset", "animSpeed"};
    EXPECT_EQ(animator->parameterNames, parameters);
}

TEST_F(ImportedRaptor, EveryClipChannelTargetsAnImportedObject) {
    const auto* animator = owner->root().GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    for (const auto& clip : animator->clips()) {
        ASSERT_FALSE(clip->channels.empty()) << clip->name;
        for (const AnimationChannel& channel : clip->channels) {
            // Channel paths are resolved from the root, where the Animator sits. A path that finds
            // nothing would leave that part of the body still.
            EXPECT_NE(test::FindPath(owner->root(), channel.targetPath), nullptr) << channel.targetPath;
            // Values lie flat in one array, four floats per key for a rotation and three
            // otherwise: five keys make 20 or 15 values.
            EXPECT_EQ(channel.values.size(),
                      channel.times.size() * (channel.property == AnimatedProperty::Rotation ? 4u : 3u));
        }
    }
}

// Changes one instance and looks at the other, to separate per-instance state from what is shared.
TEST_F(ImportedRaptor, InstancesOwnTheirWeightsMaterialsAndBones) {
    Scene scene;
    SceneObject& first = scene.Instantiate(*owner);
    SceneObject& second = scene.Instantiate(*owner);
    auto* eyeA = test::FindPath(first, std::string(kHead) + "/EyeLeft")->GetComponent<SkinnedMeshRenderer>();
    auto* eyeB = test::FindPath(second, std::string(kHead) + "/EyeLeft")->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(eyeA, nullptr);
    ASSERT_NE(eyeB, nullptr);

    eyeA->SetBlendShapeWeight(2, 100.0f);
    // material() gives the instance its own material to change, while sharedMaterial() must still
    // show the white original.
    eyeA->material().color = Color{1.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(eyeA->GetBlendShapeWeight(2), 100.0f);
    EXPECT_EQ(eyeB->GetBlendShapeWeight(2), 0.0f);
    EXPECT_EQ(eyeB->material().color, Color::White());
    EXPECT_EQ(eyeA->sharedMaterial().color, Color::White());
    // The mesh is the part that stays common, so another instance does not bring another copy of
    // the vertices.
    EXPECT_EQ(eyeA->sharedMesh(), eyeB->sharedMesh());

    const auto* bodyB = test::FindPath(second, "Body")->GetComponent<SkinnedMeshRenderer>();
    // Bones are pointers, so instantiating must redirect them to the new hierarchy. Left as they
    // were, the second raptor's skin would follow the template's joints.
    for (const Transform* bone : bodyB->bones) {
        EXPECT_TRUE(bone->IsChildOf(second.transform()));
    }
}

TEST_F(ImportedRaptor, TheModelIsLoadedOnceAndSharedUntilTheFileChanges) {
    std::string error;
    const auto first = LoadModel(path, error);
    const auto again = LoadModel(path, error);
    ASSERT_NE(first, nullptr);
    // Compares pointers: the second call must return the same model, not an equal one.
    EXPECT_EQ(first, again);
    const auto* body = At("Body").GetComponent<SkinnedMeshRenderer>();
    // The import in SetUp used the cached model too, so the renderer's mesh is the very one found
    // through the Body node.
    EXPECT_EQ(body->sharedMesh(),
              first->meshes[static_cast<std::size_t>(first->nodes[first->FindNode("Body")].mesh)].mesh);

    const std::string copy = test::WriteScratch("raptor-copy.glb", test::ReadFileBytes(path));
    const auto fromCopy = LoadModel(copy, error);
    // Replaces the content under the same path, so a cache that went by the path alone would
    // return the raptor again.
    test::WriteScratch("raptor-copy.glb", test::ReadFileBytes(test::GeneratedModel("tyrannosaur")));
    const auto rewritten = LoadModel(copy, error);
    ASSERT_NE(rewritten, nullptr);
    EXPECT_NE(fromCopy, rewritten);
    // The name shows that the new content was really read, and not just that a second object was
    // made.
    EXPECT_EQ(rewritten->name, "Tyrannosaur");
}

TEST(ModelImport, AnAnimatorWithItsOwnStatesKeepsThem) {
    ObjectTemplate owner("templates/dino", "Dino");
    auto& animator = owner.root().AddComponent<Animator>();
    // State 5 with the clip "Walk" differs from the suggested list, so a list overwritten by the
    // importer would be noticed.
    animator.stateValues = {5};
    animator.stateClips = {"Walk"};
    ASSERT_EQ(ImportModel(test::GeneratedModel("raptor"), owner, owner.root()), "");
    // The existing component is filled in rather than joined by a second one. It receives all the
    // clips, even those its states do not use.
    EXPECT_EQ(owner.root().GetComponent<Animator>(), &animator);
    EXPECT_EQ(animator.stateValues, std::vector<std::int32_t>{5});
    EXPECT_EQ(animator.clips().size(), models::kStateClips.size());
}

TEST(ModelImport, AnAnimatorNamingAClipTheModelLacksIsRefusedAndNothingIsAdded) {
    ObjectTemplate owner("templates/dino", "Dino");
    auto& animator = owner.root().AddComponent<Animator>();
    animator.stateValues = {0};
    // The generated clips include no "Fly", so the state cannot be matched.
    animator.stateClips = {"Fly"};
    const std::string path = test::GeneratedModel("raptor");
    const std::string error = ImportModel(path, owner, owner.root());
    // The message has to give both the file and the clip, as either could be the one to correct.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("\"Fly\""), std::string::npos) << error;
    // The Animator was on the root beforehand, so an unchanged template still has exactly one
    // object.
    EXPECT_EQ(owner.objects().size(), 1u);
}

// Passes the root of one template together with another template as owner. The message names the
// owner, and neither of the two may gain an object.
TEST(ModelImport, TheTargetMustBelongToTheTemplate) {
    ObjectTemplate owner("templates/a", "A");
    ObjectTemplate other("templates/b", "B");
    const std::string error = ImportModel(test::GeneratedModel("raptor"), owner, other.root());
    EXPECT_NE(error.find("templates/a"), std::string::npos) << error;
    EXPECT_EQ(owner.objects().size(), 1u);
    EXPECT_EQ(other.objects().size(), 1u);
}

TEST(ModelImport, RegistersTheThreeComponentTypes) {
    ComponentRegistry registry;
    RegisterModelComponents(registry);
    for (const char* name : {"Animator", "SkinnedMeshRenderer", "MeshRenderer"}) {
        ASSERT_NE(registry.Find(name), nullptr) << name;
        // Both functions are needed: one makes a component by its type name, the other copies it
        // when a template is instantiated.
        EXPECT_NE(registry.Find(name)->create, nullptr);
        EXPECT_NE(registry.Find(name)->clone, nullptr);
    }
    // Spot checks that the fields were registered along with the types.
    EXPECT_NE(registry.Find("SkinnedMeshRenderer")->FindField("bones"), nullptr);
    EXPECT_NE(registry.Find("Animator")->FindField("stateValues"), nullptr);
}

} // namespace
} // namespace dino
