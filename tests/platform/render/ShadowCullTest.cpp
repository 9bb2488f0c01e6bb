#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "platform/Lighting.h"
#include "platform/internal/render/RenderMath.h"
#include "platform/internal/render/ShadowFit.h"
#include "tests/platform/render/RenderTestScene.h"

namespace dino::test {
namespace {

struct PassCase {
    const char* name;
    Vector3 position;
    bool drawn;  // in some batch at all
    bool inView; // in a batch the colour pass draws
    bool casts;  // in a batch the shadow pass draws
};

// Level 1 has a shadow map and reaches 60 m: the light's box is a sphere of about 50 m around a
// point 50 m ahead of the camera (a square view, 60° wide). The sun shines forward and down at
// 45°, so a cube just behind the camera throws its shadow into the view.
TEST_F(RenderTest, ShadowCastersAreCulledByTheLightsBoxAndTheViewSeparately) {
    SceneObject& sun = scene.CreateObject("Sun");
    sun.transform().SetRotation(Quaternion::Euler({45, 0, 0}));
    sun.AddComponent<DirectionalLight>().shadows = true;
    const PassCase cases[] = {
        {"near and ahead", {0, 0, 10}, true, true, true},
        {"far ahead, past the shadow distance", {0, 0, 200}, true, true, false},
        {"just behind the camera, its shadow in view", {0, 0, -3}, true, false, true},
        {"beside the camera, its shadow beside the view", {-12, 0, 2}, false, false, false},
        {"far behind", {0, 0, -200}, false, false, false},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRenderer& cube = AddCube(c.position);
        Build();
        ASSERT_TRUE(list.light.shadows);
        ASSERT_LT(list.light.direction.y, -0.6f);
        ASSERT_GT(list.light.direction.z, 0.6f);
        ASSERT_EQ(list.batches.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(!list.batches[0].shadowOnly, c.inView);
            EXPECT_EQ(list.batches[0].castsShadows, c.casts);
        }
        EXPECT_EQ(list.stats.drawCalls, c.inView ? 1 : 0);
        EXPECT_EQ(list.stats.shadowDrawCalls, c.casts ? 1 : 0);
        EXPECT_EQ(list.stats.shadowCulled, c.casts ? 0 : 1);
        scene.RemoveNow(cube.object());
    }
}

// Copies of one mesh share one batch whichever passes draw them, in runs each pass draws at once.
TEST_F(RenderTest, OneBatchHoldsTheRunsOfEachPassInOrder) {
    SceneObject& sun = scene.CreateObject("Sun");
    sun.transform().SetRotation(Quaternion::Euler({45, 0, 0}));
    sun.AddComponent<DirectionalLight>().shadows = true;
    AddCube({0, 0, -3});  // shadow only
    AddCube({0, 0, 200}); // view only
    AddCube({0, 0, 10});  // both
    AddCube({1, 0, 210}); // view only
    Build();
    ASSERT_EQ(list.batches.size(), 1u);
    const DrawBatch& batch = list.batches[0];
    ASSERT_EQ(batch.instances.size(), 4u);
    EXPECT_EQ(batch.shadowFirst, 2);
    EXPECT_EQ(batch.viewCount, 3);
    EXPECT_TRUE(batch.castsShadows);
    EXPECT_FALSE(batch.shadowOnly);
    const auto z = [&](int i) { return batch.instances[static_cast<std::size_t>(i)].world.m[14]; };
    EXPECT_FLOAT_EQ(z(0), 200.0f); // the view-only run keeps its order
    EXPECT_FLOAT_EQ(z(1), 210.0f);
    EXPECT_FLOAT_EQ(z(2), 10.0f);
    EXPECT_FLOAT_EQ(z(3), -3.0f);
    EXPECT_FLOAT_EQ(batch.nearestDistance, 9.5f); // of the copies in view only
    EXPECT_EQ(list.stats.drawCalls, 1);
    EXPECT_EQ(list.stats.shadowDrawCalls, 1);
}

TEST_F(RenderTest, WithoutAShadowMapNothingIsShadowOnly) {
    SceneObject& sun = scene.CreateObject("Sun");
    sun.transform().SetRotation(Quaternion::Euler({45, 0, 0}));
    sun.AddComponent<DirectionalLight>().shadows = true;
    Application::Of(scene)->quality().SetQualityLevel(0);
    AddCube({0, 0, 10});
    AddCube({0, 0, -3});
    Build();
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_FALSE(list.batches[0].shadowOnly);
    EXPECT_FALSE(list.batches[0].castsShadows);
    EXPECT_EQ(list.batches[0].instances.size(), 1u);
    EXPECT_EQ(list.stats.shadowDrawCalls, 0);
}

// A moved renderer is drawn where it is now, though its place is kept between builds.
TEST_F(RenderTest, AMovedRendererIsDrawnWhereItIsNow) {
    MeshRenderer& cube = AddCube({0, 0, 10});
    Build();
    ASSERT_EQ(InstanceCount(), 1);
    cube.transform().SetPosition({0, 0, -10});
    Build();
    EXPECT_EQ(InstanceCount(), 0);
    cube.object().transform().SetPosition({1, 2, 20});
    Build();
    ASSERT_EQ(InstanceCount(), 1);
    EXPECT_FLOAT_EQ(list.batches[0].instances[0].world.m[12], 1.0f);
    EXPECT_FLOAT_EQ(list.batches[0].instances[0].world.m[14], 20.0f);
    // A parent's move moves it too.
    SceneObject& parent = scene.CreateObject("Parent");
    cube.transform().SetParent(&parent.transform());
    parent.transform().SetPosition({0, 0, 5});
    Build();
    ASSERT_EQ(InstanceCount(), 1);
    EXPECT_FLOAT_EQ(list.batches[0].instances[0].world.m[14], 25.0f);
    // Another mesh on the same renderer is boxed afresh.
    cube.SetPrimitive(PrimitiveType::Sphere);
    Build();
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].mesh, PrimitiveMesh(PrimitiveType::Sphere).get());
}

struct FitCase {
    const char* name;
    Vector3 forward;
    Vector3 light;
    float aspect;
};

DrawView ViewLooking(const Vector3& position, const Vector3& forward, float aspect) {
    DrawView view;
    view.position = position;
    view.forward = forward.Normalized();
    view.fieldOfView = 60.0f;
    view.aspect = aspect;
    view.nearPlane = 0.3f;
    view.farPlane = 400.0f;
    return view;
}

glm::vec4 Project(const Matrix4x4& matrix, const Vector3& p) {
    return render::ToGlm(matrix) * glm::vec4(p.x, p.y, p.z, 1.0f);
}

// Every corner of the view out to the shadow distance lands inside the light's box, for any way
// the camera looks and the sun shines; a point at four times the distance does not.
TEST(ShadowFitTest, TheLightsBoxCoversTheNearViewAndNoMore) {
    const FitCase cases[] = {
        {"level view, high sun", {0, 0, 1}, {0.3f, -1, 0.4f}, 16.0f / 9.0f},
        {"looking down, low sun", {0.2f, -0.6f, 1}, {1, -0.3f, 0.2f}, 16.0f / 9.0f},
        {"portrait view, sun straight down", {-1, -0.2f, 0.3f}, {0, -1, 0}, 9.0f / 16.0f},
        {"looking up into the sun", {0, 0.5f, 1}, {0, -0.5f, -1}, 1.0f},
    };
    constexpr float kDistance = 40.0f;
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawView view = ViewLooking({3, 2, -7}, c.forward, c.aspect);
        const Matrix4x4 shadow = render::FitShadowViewProjection(view, c.light.Normalized(), kDistance, 1024);
        const glm::vec3 f(view.forward.x, view.forward.y, view.forward.z);
        const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), f));
        const glm::vec3 up = glm::cross(f, right);
        const float tanY = std::tan(glm::radians(view.fieldOfView) * 0.5f);
        for (const float depth : {view.nearPlane, kDistance}) {
            for (const float sx : {-1.0f, 1.0f}) {
                for (const float sy : {-1.0f, 1.0f}) {
                    const glm::vec3 offset =
                        f * depth + right * (sx * depth * tanY * view.aspect) + up * (sy * depth * tanY);
                    const Vector3 corner = view.position + Vector3{offset.x, offset.y, offset.z};
                    const glm::vec4 clip = Project(shadow, corner);
                    EXPECT_LE(std::abs(clip.x), 1.0f) << depth;
                    EXPECT_LE(std::abs(clip.y), 1.0f) << depth;
                    EXPECT_LE(std::abs(clip.z), 1.0f) << depth;
                }
            }
        }
        const glm::vec4 far = Project(shadow, view.position + view.forward * (kDistance * 4.0f));
        EXPECT_GT(std::max({std::abs(far.x), std::abs(far.y), std::abs(far.z)}), 1.0f);
    }
}

// A small step of the camera moves the map by whole texels, so standing shadows do not crawl.
TEST(ShadowFitTest, TheBoxMovesInWholeTexels) {
    constexpr int kSize = 1024;
    const Vector3 light = Vector3{0.3f, -1, 0.4f}.Normalized();
    const Vector3 point{10, 0, 20};
    const Matrix4x4 before =
        render::FitShadowViewProjection(ViewLooking({0, 5, 0}, {0, -0.3f, 1}, 1.6f), light, 40.0f, kSize);
    const Matrix4x4 after =
        render::FitShadowViewProjection(ViewLooking({0.37f, 5, 0.21f}, {0, -0.3f, 1}, 1.6f), light, 40.0f, kSize);
    const glm::vec4 a = Project(before, point), b = Project(after, point);
    const float texelsX = (b.x - a.x) * kSize * 0.5f;
    const float texelsY = (b.y - a.y) * kSize * 0.5f;
    EXPECT_NEAR(texelsX, std::round(texelsX), 0.02f);
    EXPECT_NEAR(texelsY, std::round(texelsY), 0.02f);
    EXPECT_GT(std::abs(texelsX) + std::abs(texelsY), 0.5f); // it did move
}

} // namespace
} // namespace dino::test
