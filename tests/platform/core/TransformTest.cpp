/*
 * Checks the basic arithmetic the platform rests on: how transforms combine with a parent, which
 * way directions and turns go, how random draws are bounded, and how real time becomes frame time.
 * The transform tests build a small scene, change a pose and compare world or local values within
 * a tolerance. The random and time tests need no scene and work on objects of their own.
 */
#include <gtest/gtest.h>

#include "platform/Random.h"
#include "platform/Scene.h"

namespace dino {
namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Transform, ReparentingKeepsOrMovesTheWorldPlacement) {
    Scene scene;
    SceneObject& parent = scene.CreateObject("parent");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    SceneObject& kept = scene.CreateObject("kept");
    kept.transform().SetPosition({1, 2, 3});
    SceneObject& moved = scene.CreateObject("moved");
    moved.transform().SetPosition({1, 2, 3});

    ASSERT_TRUE(kept.transform().SetParent(&parent.transform(), true));
    ExpectNear(kept.transform().position(), {1, 2, 3});
    // The parent's scale is 2, so a world scale of 1 means the child's local scale was halved to
    // make up for it.
    ExpectNear(kept.transform().lossyScale(), {1, 1, 1});

    ASSERT_TRUE(moved.transform().SetParent(&parent.transform(), false));
    ExpectNear(moved.transform().localPosition(), {1, 2, 3});
    // Local (1, 2, 3) scaled by 2 and turned 90° about +y: +z goes to +x, +x to −z.
    ExpectNear(moved.transform().position(), {10 + 6, 4, -2});

    // kept is already a child of parent, so this would close a loop. The call refuses by returning
    // false and leaves parent as a root.
    EXPECT_FALSE(parent.transform().SetParent(&kept.transform())) << "no cycles";
    EXPECT_EQ(parent.transform().parent(), nullptr);
}

TEST(Transform, DirectionsFollowTheLeftHandedConvention) {
    Scene scene;
    Transform& t = scene.CreateObject("t").transform();
    ExpectNear(t.forward(), {0, 0, 1});
    t.Rotate({0, 90, 0}); // a positive turn about +y turns +z toward +x
    ExpectNear(t.forward(), {1, 0, 0});
    // The same quarter turn takes +x to -z, while up, being the axis, stays put.
    ExpectNear(t.right(), {0, 0, -1});
    ExpectNear(t.up(), {0, 1, 0});

    t.SetPosition({0, 0, 0});
    // Asks for the direction directly behind the starting one; the pose left by the earlier turn
    // must not show in the result.
    t.LookAt({0, 0, -5});
    ExpectNear(t.forward(), {0, 0, -1});
    t.LookAt({3, 0, 0});
    ExpectNear(t.forward(), {1, 0, 0});
}

TEST(Transform, PointsRoundTripThroughLocalSpace) {
    Scene scene;
    Transform& t = scene.CreateObject("t").transform();
    t.SetPosition({3, -1, 7});
    t.SetEulerAngles({10, 35, -20});
    // An uneven scale with a turn about three axes: the round trip works out only if the inverse
    // undoes the steps in reverse order.
    t.SetLocalScale({1, 2, 0.5f});
    const Vector3 world{4, 5, 6};
    ExpectNear(t.TransformPoint(t.InverseTransformPoint(world)), world);
}

TEST(Transform, ParentMovesReachChildren) {
    Scene scene;
    SceneObject& parent = scene.CreateObject("parent");
    SceneObject& child = scene.CreateObject("child", &parent.transform());
    child.transform().SetLocalPosition({0, 1, 0});
    // Read before the parent moves. The child's local position does not change, yet its version
    // must.
    const auto before = child.transform().poseVersion();
    parent.transform().Translate({5, 0, 0});
    ExpectNear(child.transform().position(), {5, 1, 0});
    EXPECT_NE(child.transform().poseVersion(), before);
}

TEST(Random, DrawsFollowTheGameSemantics) {
    // A fixed seed makes the draws the same in every run.
    Random random(42);
    bool sawLow = false;
    for (int i = 0; i < 10000; ++i) {
        const int n = random.Range(3, 6);
        ASSERT_GE(n, 3);
        ASSERT_LT(n, 6) << "the upper bound of an integer draw is excluded";
        sawLow |= n == 3;
    }
    // The lower bound does come up, so the range is 3, 4 and 5.
    EXPECT_TRUE(sawLow);
    // An empty integer range gives its lower bound instead of failing.
    EXPECT_EQ(random.Range(5, 5), 5);
    for (int i = 0; i < 10000; ++i) {
        const float f = random.Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        // For floats the upper bound is allowed, unlike for integers.
        ASSERT_LE(f, 1.0f);
    }
    Random a(7);
    Random b(7);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(a.NextBits(), b.NextBits()) << "same seed, same sequence";
    }
}

TEST(Time, FrameTimeIsCutAndScaled) {
    struct Case {
        float real;
        float scale;
        float expected;
    };
    // Real time is limited first and scaled afterwards: a full second is cut to a third of one,
    // 0.02 at half speed gives 0.01, a scale of 0 stops time, and a negative step counts as 0.
    for (const Case& c : std::vector<Case>{{0.016f, 1.0f, 0.016f},
                                           {1.0f, 1.0f, 1.0f / 3.0f},
                                           {0.02f, 0.5f, 0.01f},
                                           {0.02f, 0.0f, 0.0f},
                                           {-1.0f, 1.0f, 0.0f}}) {
        Time time;
        time.SetTimeScale(c.scale);
        time.BeginFrame(c.real);
        EXPECT_NEAR(time.deltaTime(), c.expected, 1e-6f) << c.real << " x " << c.scale;
    }
}

} // namespace
} // namespace dino
