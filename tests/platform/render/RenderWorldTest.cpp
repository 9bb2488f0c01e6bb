/*
 * Checks what a build of the render world puts in the draw list: which renderers survive culling,
 * how they are grouped and ordered, and how the list follows changes to renderers, camera and
 * quality level. Most tests add cubes to the fixture's scene, call Build and read the one list
 * that each build fills again, so a change shows only after the next Build. The last two tests use
 * scenes of their own, to cover a render world installed late and a camera lookup with no render
 * world at all.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/Lighting.h"
#include "tests/platform/render/RenderTestScene.h"

namespace dino::test {
namespace {

struct CullCase {
    const char* name;
    Vector3 position;
    // True if some part of the cube should be drawn, even when its centre lies outside the view.
    bool visible;
};

// The view is 60° wide and high; at 10 m its right edge is at x = 5.77. The level in force draws
// to 300 m; level 0 (switched to in the last cases) to 50 m.
TEST_F(RenderTest, CullsAgainstTheViewAndTheDrawDistance) {
    // The cubes reach 0.5 m from their centres. At x = 6.0 the left face is at 5.5, inside the
    // edge at 5.77. At x = 6.6 it is at 6.1, outside even at the cube's far face, where the edge
    // is at 6.06; a sphere around the cube would still touch the view there, so this case needs
    // the box test.
    const CullCase cases[] = {
        {"ahead", {0, 0, 10}, true},
        {"just inside the right edge", {6.0f, 0, 10}, true},
        {"just outside the right edge", {6.6f, 0, 10}, false},
        {"just outside the top edge", {0, 6.6f, 10}, false},
        {"behind the camera", {0, 0, -3}, false},
        {"within the draw distance", {0, 0, 290}, true},
        {"beyond the draw distance", {0, 0, 302}, false},
    };
    for (const CullCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRenderer& cube = AddCube(c.position);
        Build();
        EXPECT_EQ(InstanceCount(), c.visible ? 1 : 0);
        EXPECT_EQ(list.stats.considered, 1);
        EXPECT_EQ(list.stats.culled, c.visible ? 0 : 1);
        // Each cube goes before the next is added, so that the counts of one considered and at
        // most one culled speak for a single case.
        scene.RemoveNow(cube.object());
    }
    Application::Of(scene)->quality().SetQualityLevel(0);
    AddCube({0, 0, 49});
    // The near face is at 51.5 m, so the whole cube is past the 50 m limit, not just its centre.
    AddCube({0, 0, 52});
    Build();
    EXPECT_EQ(InstanceCount(), 1);
    EXPECT_EQ(list.stats.culled, 1);
}

TEST_F(RenderTest, RenderersSharingAMeshBecomeOneBatchWhateverTheirColours) {
    // Twenty columns from x = -10 to 9 and 25 rows from z = 20 to 44. The view is about 11.5 m
    // wide to each side at 20 m, so no cube is culled and the count of 500 is exact.
    for (int i = 0; i < 500; ++i) {
        const float shade = static_cast<float>(i % 7) / 7.0f;
        AddCube({static_cast<float>(i % 20) - 10.0f, 0, 20.0f + static_cast<float>(i / 20)}, {shade, 1, 1, 1});
    }
    Build();
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].instances.size(), 500u);
    EXPECT_EQ(list.stats.drawCalls, 1);
    // Each instance carries its own renderer's colour (the damage flash travels this way).
    EXPECT_EQ(list.batches[0].instances[1].color.r, 1.0f / 7.0f);

    // Added last but nearest, so its place in the list cannot come from the order of creation.
    SceneObject& ball = scene.CreateObject("Ball");
    ball.transform().SetPosition({0, 0, 5});
    ball.AddComponent<MeshRenderer>().SetPrimitive(PrimitiveType::Sphere);
    Build();
    ASSERT_EQ(list.batches.size(), 2u);
    // Front to back: the ball at 5 m comes before the cubes from 10 m on.
    EXPECT_EQ(list.batches[0].mesh, PrimitiveMesh(PrimitiveType::Sphere).get());
    EXPECT_EQ(list.batches[1].instances.size(), 500u);
}

TEST_F(RenderTest, AChangedMaterialColourReachesTheNextList) {
    MeshRenderer& cube = AddCube({0, 0, 10}, Color::White());
    // Building once in white first means that a colour kept from an earlier build would fail the
    // check below.
    Build();
    cube.material().color = {1, 0, 0, 1};
    Build();
    ASSERT_EQ(InstanceCount(), 1);
    EXPECT_EQ(list.batches[0].instances[0].color, (Color{1, 0, 0, 1}));
}

TEST_F(RenderTest, ASteadyFrameKeepsTheListsMemory) {
    for (int i = 0; i < 50; ++i) {
        AddCube({0, 0, 10.0f + static_cast<float>(i)});
    }
    // The first two builds let the buffers grow to the size they need; from then on the instances
    // must stay at the same address.
    Build();
    Build();
    const DrawInstance* first = list.batches.at(0).instances.data();
    Build();
    EXPECT_EQ(list.batches.at(0).instances.data(), first);
}

TEST_F(RenderTest, ARendererRemovedMidRunIsGoneFromTheNextList) {
    MeshRenderer& kept = AddCube({0, 0, 10});
    MeshRenderer& removed = AddCube({1, 0, 10});
    MeshRenderer& stripped = AddCube({-1, 0, 10});
    Build();
    EXPECT_EQ(InstanceCount(), 3);
    // One renderer goes with its whole object, the other leaves its object behind in the scene;
    // the registry must drop both. Neither reference may be used after the frame below.
    scene.RemoveNow(removed.object());
    scene.RemoveComponentNow(stripped);
    scene.RunFrame(0.02f); // releases their memory
    Build();
    EXPECT_EQ(InstanceCount(), 1);
    EXPECT_EQ(RendererRegistry::Of(scene)->meshRenderers().size(), 1u);
    EXPECT_EQ(RendererRegistry::Of(scene)->meshRenderers()[0], &kept);
}

TEST_F(RenderTest, NoMainCameraDrawsNothing) {
    AddCube({0, 0, 10});
    camera->isMainCamera = false;
    Build();
    EXPECT_FALSE(list.hasCamera);
    EXPECT_TRUE(list.batches.empty());

    // The flag is set again first, so the missing camera now rests on the inactive object alone.
    camera->isMainCamera = true;
    camera->object().SetActive(false);
    Build();
    EXPECT_FALSE(list.hasCamera);

    camera->object().SetActive(true);
    Build();
    EXPECT_TRUE(list.hasCamera);
    EXPECT_EQ(InstanceCount(), 1);
}

TEST_F(RenderTest, SwitchingTheQualityLevelChangesTheNextList) {
    SceneObject& sun = scene.CreateObject("Sun");
    sun.AddComponent<DirectionalLight>().shadows = true;
    Build();
    EXPECT_EQ(list.quality, Levels()[1]);
    EXPECT_TRUE(list.light.shadows);

    // The light still asks for shadows, but level 0 has a shadow map size of 0, and that alone
    // turns them off in the list.
    Application::Of(scene)->quality().SetQualityLevel(0);
    Build();
    EXPECT_EQ(list.quality, Levels()[0]);
    EXPECT_FALSE(list.light.shadows);
}

TEST_F(RenderTest, TheViewLooksAlongTheCamerasForwardAxis) {
    camera->transform().SetPosition({1, 2, 3});
    Build();
    ASSERT_TRUE(list.hasCamera);
    // A point straight ahead lands at the centre of clip space, inside the depth range.
    const auto& m = list.view.viewProjection.m;
    // Ten metres ahead of the camera, which is not turned and so looks along +z. The matrix is
    // stored by columns, with the translation in m[12] to m[14].
    const Vector3 p{1, 2, 13};
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    EXPECT_NEAR(x / w, 0.0f, 1e-5f);
    EXPECT_NEAR(y / w, 0.0f, 1e-5f);
    EXPECT_GT(z / w, -1.0f);
    EXPECT_LT(z / w, 1.0f);
    // A point behind the camera could pass the divided checks with both signs flipped; a positive
    // w rules that out.
    EXPECT_GT(w, 0.0f);
}

TEST_F(RenderTest, InstallingIntoAFilledSceneTakesInWhatIsThere) {
    Scene other;
    SceneObject& eye = other.CreateObject("Eye");
    eye.AddComponent<Camera>();
    SceneObject& cube = other.CreateObject("Cube");
    cube.transform().SetPosition({0, 0, 10});
    cube.AddComponent<MeshRenderer>().SetPrimitive(PrimitiveType::Cube);
    EXPECT_EQ(RendererRegistry::Of(other), nullptr); // nothing registers without a renderer
    // The camera and the cube were there before the registry, so installing has to collect them.
    // The list of quality levels is empty, and the build must cope with that as well.
    RenderWorld& late = InstallRenderWorld(other, {});
    DrawList drawn;
    late.Build(other, 1.5f, drawn);
    EXPECT_TRUE(drawn.hasCamera);
    ASSERT_EQ(drawn.batches.size(), 1u);
    EXPECT_EQ(drawn.batches[0].instances.size(), 1u);
}

TEST(CameraMainTest, FindsTheFirstLiveMainCameraWithoutARenderWorld) {
    Scene scene;
    EXPECT_EQ(Camera::Main(scene), nullptr);
    // The two cameras that must be skipped, one without the flag and one disabled, come before the
    // right one, so simply taking the first camera would fail. The last camera is left as created,
    // which is enough to count as main.
    Camera& side = scene.CreateObject("Side").AddComponent<Camera>();
    side.isMainCamera = false;
    Camera& off = scene.CreateObject("Off").AddComponent<Camera>();
    off.SetEnabled(false);
    Camera& main = scene.CreateObject("Main").AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(scene), &main);
}

} // namespace
} // namespace dino::test
