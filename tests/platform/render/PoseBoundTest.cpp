// The sphere of every pose a skinned renderer's clips can give it, which culls a dinosaur out of
// sight before any of its joints is placed: no pose of the clips, nor a cross-fade between them,
// may put a vertex outside it, and a build must never cull a renderer that a clip or game code
// has put into the view.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/AnimationPose.h"
#include "platform/Animator.h"
#include "platform/Transform.h"
#include "platform/internal/render/PoseBounds.h"
#include "platform/internal/render/RenderMath.h"
#include "tests/platform/render/RenderTestScene.h"

namespace dino::test {
namespace {

AnimationChannel Keys(std::string path, AnimatedProperty property, CurveInterpolation interpolation,
                      std::vector<float> times, std::vector<float> values) {
    return {std::move(path), property, interpolation, std::move(times), std::move(values)};
}

std::shared_ptr<const AnimationClip> Clip(std::string name, std::vector<AnimationChannel> channels) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->duration = 1.0f;
    clip->channels = std::move(channels);
    return clip;
}

// Clips that carry the body well past its bind pose: the hips travel 12 m forward and sink, the
// spine bends over and, on a cubic curve whose tangents overshoot its keys, swells to twice its
// size; a stepped clip throws the hips sideways.
std::vector<std::shared_ptr<const AnimationClip>> Clips() {
    const Quaternion bent = Quaternion::AngleAxis(120.0f, Vector3::Forward());
    return {
        Clip("Lunge", {Keys("Hips", AnimatedProperty::Translation, CurveInterpolation::Linear, {0, 0.5f, 1},
                            {0, 1, 0, 0, 0.4f, 12, 0, 1, 0}),
                       Keys("Hips/Spine", AnimatedProperty::Rotation, CurveInterpolation::Linear, {0, 1},
                            {0, 0, 0, 1, bent.x, bent.y, bent.z, bent.w}),
                       // in-tangent, value, out-tangent per key
                       Keys("Hips/Spine", AnimatedProperty::Scale, CurveInterpolation::CubicSpline, {0, 1},
                            {0, 0, 0, 1, 1, 1, 4, 4, 4, -4, -4, -4, 2, 2, 2, 0, 0, 0})}),
        Clip("Dodge", {Keys("Hips", AnimatedProperty::Translation, CurveInterpolation::Step, {0, 0.5f},
                            {0, 1, 0, -2, 1.2f, 0})}),
    };
}

// A rig as the model importer leaves it: the animator's object, a chain of two joints below it,
// a skinned body with a vertex on each joint and a blend shape, and an eye (drawn unskinned) on
// the spine.
struct Rig {
    SceneObject* root = nullptr;
    Animator* animator = nullptr;
    Transform* hips = nullptr;
    Transform* spine = nullptr;
    SkinnedMeshRenderer* body = nullptr;
    SkinnedMeshRenderer* eye = nullptr;
};

std::shared_ptr<Mesh> BodyMesh() {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Body";
    mesh->positions = {{0.3f, 1, 0}, {0, 2.5f, 0.2f}, {0, 2, -0.4f}};
    mesh->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh->indices = {0, 1, 2};
    mesh->subMeshes = {{0, 3}};
    mesh->boneIndices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    mesh->boneWeights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}};
    // The hips stand 1 m up in the bind pose, the spine 2 m up.
    mesh->bindPoses = {render::Compose({0, -1, 0}, Quaternion::Identity(), Vector3::One()),
                       render::Compose({0, -2, 0}, Quaternion::Identity(), Vector3::One())};
    mesh->blendShapes.push_back({"Young", {{0, 0, 0.5f}, {0, 0.3f, 0}, {0.2f, 0, 0}}, {}});
    return mesh;
}

std::shared_ptr<Mesh> EyeMesh() {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Eye";
    mesh->positions = {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}};
    mesh->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh->indices = {0, 1, 2};
    mesh->subMeshes = {{0, 3}};
    mesh->blendShapes.push_back({"Wide", {{0, 0, 0}, {0.05f, 0, 0}, {0, 0.05f, 0}}, {}});
    return mesh;
}

Rig MakeRig(Scene& scene, const Vector3& at) {
    Rig rig;
    rig.root = &scene.CreateObject("Rig");
    rig.root->transform().SetPosition(at);
    rig.animator = &rig.root->AddComponent<Animator>();
    rig.animator->SetClips(Clips());
    rig.hips = &scene.CreateObject("Hips", &rig.root->transform()).transform();
    rig.hips->SetLocalPosition({0, 1, 0});
    rig.spine = &scene.CreateObject("Spine", rig.hips).transform();
    rig.spine->SetLocalPosition({0, 1, 0});
    SceneObject& bodyObject = scene.CreateObject("Body", &rig.root->transform());
    rig.body = &bodyObject.AddComponent<SkinnedMeshRenderer>();
    rig.body->bones = {rig.hips, rig.spine};
    rig.body->rootBone = rig.hips;
    rig.body->SetMesh(BodyMesh(), {}, {100.0f});
    SceneObject& eyeObject = scene.CreateObject("Eye", rig.spine);
    eyeObject.transform().SetLocalPosition({0.2f, 0.5f, 0.3f});
    rig.eye = &eyeObject.AddComponent<SkinnedMeshRenderer>();
    rig.eye->SetMesh(EyeMesh(), {}, {100.0f});
    return rig;
}

// The joints' rest values, which a clip that does not animate them leaves.
void Pose(const Rig& rig, const AnimationPose& pose) {
    rig.hips->SetLocalPosition({0, 1, 0});
    rig.spine->SetLocalRotation(Quaternion::Identity());
    rig.spine->SetLocalScale(Vector3::One());
    for (const PoseChannel& channel : pose.channels) {
        Transform* target = channel.targetPath == "Hips" ? rig.hips : rig.spine;
        if (channel.property == AnimatedProperty::Translation) {
            target->SetLocalPosition(channel.vector());
        } else if (channel.property == AnimatedProperty::Rotation) {
            target->SetLocalRotation(channel.rotation());
        } else if (channel.property == AnimatedProperty::Scale) {
            target->SetLocalScale(channel.vector());
        }
    }
}

// How far from the rig's origin the renderer's vertices are drawn now, the way the GPU places
// them: blend shapes first, then the joints' matrices weighted (or the renderer's own matrix).
float FarthestVertex(const Rig& rig, const SkinnedMeshRenderer& renderer) {
    const Mesh& mesh = *renderer.sharedMesh();
    float farthest = 0.0f;
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        Vector3 local = mesh.positions[v];
        for (std::size_t k = 0; k < mesh.blendShapes.size(); ++k) {
            local = local + mesh.blendShapes[k].positionDeltas[v] * (renderer.blendShapeWeights()[k] / 100.0f);
        }
        Vector3 world;
        if (mesh.isSkinned()) {
            for (std::size_t k = 0; k < 4; ++k) {
                const std::size_t joint = mesh.boneIndices[v][k];
                const Matrix4x4 skin =
                    render::Multiply(render::WorldMatrix(*renderer.bones[joint]), mesh.bindPoses[joint]);
                world = world + render::TransformPoint(skin, local) * mesh.boneWeights[v][k];
            }
        } else {
            world = render::TransformPoint(render::WorldMatrix(renderer.transform()), local);
        }
        farthest = std::max(farthest, Distance(world, rig.root->transform().position()));
    }
    return farthest;
}

TEST(PoseBound, HoldsEveryPoseAndCrossFadeOfTheClips) {
    Scene scene;
    const Rig rig = MakeRig(scene, {0, 0, 0});
    struct Case {
        std::string name;
        const SkinnedMeshRenderer* renderer;
        bool skinned;
    };
    for (const Case& c : {Case{"body", rig.body, true}, Case{"eye", rig.eye, false}}) {
        SCOPED_TRACE(c.name);
        render::PoseBound bound;
        ASSERT_TRUE(render::MeasurePoseBound(
            *c.renderer, c.skinned, render::MeasureMeshReach(*c.renderer->sharedMesh()), *rig.animator, bound));
        const float radius = bound.RadiusAt(c.renderer->blendWeightLimit());
        float farthest = 0.0f;
        const auto clips = Clips();
        for (int step = 0; step <= 40; ++step) {
            const float time = static_cast<float>(step) / 40.0f;
            const AnimationPose lunge = SampleClip(*clips[0], time);
            const AnimationPose dodge = SampleClip(*clips[1], time);
            for (const float fade : {0.0f, 0.3f, 0.7f, 1.0f}) {
                Pose(rig, BlendPoses(lunge, dodge, fade));
                const float now = FarthestVertex(rig, *c.renderer);
                EXPECT_LE(now, radius) << "at " << time << " s, fade " << fade;
                farthest = std::max(farthest, now);
            }
        }
        // Loose enough to hold everything, yet it still culls: within twice the farthest reach.
        EXPECT_LE(radius, 2.0f * farthest);
    }
}

TEST(PoseBound, IsRefusedForAJointOutsideTheAnimatorsObject) {
    Scene scene;
    const Rig rig = MakeRig(scene, {0, 0, 0});
    SceneObject& stray = scene.CreateObject("Stray");
    rig.body->bones[1] = &stray.transform();
    render::PoseBound bound;
    EXPECT_FALSE(render::MeasurePoseBound(*rig.body, true, render::MeasureMeshReach(*rig.body->sharedMesh()),
                                          *rig.animator, bound));
}

// Each case of a table starts from a scene of its own, so the fixture can stand alone too.
class PoseCullScene : public RenderTest {
public:
    using RenderTest::camera;
    using RenderTest::scene;

    void TestBody() override {}

    bool Drawn(const SkinnedMeshRenderer& renderer) {
        Build();
        return std::any_of(list.skinned.begin(), list.skinned.end(),
                           [&](const SkinnedDraw& draw) { return draw.rendererSerial == renderer.serial(); });
    }
};

using PoseCullTest = PoseCullScene;

// The camera looks along +z from 2 m up; the rig stands behind it. Each case moves a part into
// the view the way a clip or game code would, after a build has measured the bounds; the rig
// stands so far behind that a bound that missed the move would cull what it moved.
TEST_F(PoseCullTest, ARendererMovedIntoTheViewAfterItsBoundWasMeasuredIsDrawn) {
    struct Case {
        std::string name;
        float rigAt; // along z
        void (*move)(const Rig&);
        bool bodyDrawn;
        bool eyeDrawn;
    };
    const std::vector<Case> cases = {
        {"nothing moved", -10.0f, [](const Rig&) {}, false, false},
        {"a clip carries the hips forward", -10.0f,
         [](const Rig& rig) {
             rig.hips->SetLocalPosition({0, 0.4f, 12});
         },
         true, true},
        {"the whole rig walks forward", -10.0f,
         [](const Rig& rig) {
             rig.root->transform().SetPosition({0, 0, 12});
         },
         true, true},
        {"the animator is given a clip that reaches farther, and plays it", -30.0f,
         [](const Rig& rig) {
             rig.animator->SetClips({Clip("Leap", {Keys("Hips", AnimatedProperty::Translation,
                                                        CurveInterpolation::Linear, {0}, {0, 0.4f, 40})})});
             rig.hips->SetLocalPosition({0, 0.4f, 40});
         },
         true, true},
        {"game code moves the eye forward", -30.0f,
         [](const Rig& rig) {
             rig.eye->transform().SetLocalPosition({0, 0, 42});
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoseCullScene fresh;
        fresh.camera->transform().SetPosition({0, 2, 0});
        const Rig rig = MakeRig(fresh.scene, {0, 0, c.rigAt});
        ASSERT_FALSE(fresh.Drawn(*rig.body));
        ASSERT_FALSE(fresh.Drawn(*rig.eye));
        c.move(rig);
        EXPECT_EQ(fresh.Drawn(*rig.body), c.bodyDrawn);
        EXPECT_EQ(fresh.Drawn(*rig.eye), c.eyeDrawn);
    }
}

// A rig removed whole, with the renderers' objects and the joints going at once, and one whose
// renderer alone leaves: the registry stops hearing their transforms without asking components
// that may be half gone, and the next build draws neither.
TEST_F(PoseCullTest, RigsRemovedWholeOrInPartLeaveNothingBehind) {
    const Rig whole = MakeRig(scene, {0, 0, 10});
    const Rig part = MakeRig(scene, {2, 0, 10});
    ASSERT_TRUE(Drawn(*whole.body));
    const std::uint64_t partEye = part.eye->serial();
    scene.RemoveNow(*whole.root);
    scene.RemoveComponentNow(*part.eye);
    part.spine->SetLocalPosition({0, 1.5f, 0}); // its transform is not heard any more
    Build();
    EXPECT_EQ(list.skinned.size(), 1u); // the part's body
    EXPECT_TRUE(std::none_of(list.skinned.begin(), list.skinned.end(),
                             [&](const SkinnedDraw& draw) { return draw.rendererSerial == partEye; }));
}

// A renderer whose object also had a mesh renderer, which the registry heard the transform for:
// once that one leaves, the renderer's own moves must still be heard.
TEST_F(PoseCullTest, ARenderersOwnMovesAreHeardAfterAMeshRendererOfItsObjectLeaves) {
    camera->transform().SetPosition({0, 2, 0});
    const Rig rig = MakeRig(scene, {0, 0, -30});
    SceneObject& patch = scene.CreateObject("Patch", rig.spine);
    MeshRenderer& cube = patch.AddComponent<MeshRenderer>();
    cube.SetPrimitive(PrimitiveType::Cube, Color::White());
    SkinnedMeshRenderer& marking = patch.AddComponent<SkinnedMeshRenderer>();
    marking.SetMesh(EyeMesh());
    ASSERT_FALSE(Drawn(marking));
    scene.RemoveComponentNow(cube);
    ASSERT_FALSE(Drawn(marking));
    patch.transform().SetLocalPosition({0, 0, 42});
    EXPECT_TRUE(Drawn(marking));
}

} // namespace
} // namespace dino::test
