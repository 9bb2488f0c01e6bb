/*
 * Drives a camera rig through whole frames of a real scene and reads its transform back, so the
 * checks cover when in the frame the rig acts as well as where it ends up. The fixture supplies
 * one target object and one rig object; a test sets offset, damping and targets first, then runs
 * frames, since the rig's transform reacts only when a frame runs. The lens tests at the end need
 * no scene: they work on bare rigs, through the setters and then through the check that follows
 * loading.
 */
#include "platform/camera/FollowCameraRig.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ObjectTemplate.h"
#include "platform/Scene.h"

namespace dino::test {
namespace {

// NaN equals nothing, not even itself, so a refused NaN can only be shown by the previous value
// still being in place.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Moves its object by a fixed step in every per-frame handler, as a walking dinosaur would.
class Walker : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Walker>& type) { type.Name("Walker"); }
    Vector3 step;

protected:
    // Runs among the per-frame handlers, so a rig that placed itself before or during them could
    // be one step behind.
    void OnFrame() override { transform().Translate(step); }
};

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance, const char* what = "") {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class FollowCameraRigTest : public ::testing::Test {
protected:
    FollowCameraRigTest()
        : target(scene.CreateObject("dinosaur")), rigObject(scene.CreateObject("rig")),
          rig(rigObject.AddComponent<FollowCameraRig>()) {}

    // Must stay the first member: the references below are initialised from it in declaration
    // order, and rig in turn needs rigObject.
    Scene scene;
    SceneObject& target;
    SceneObject& rigObject;
    FollowCameraRig& rig;
};

TEST_F(FollowCameraRigTest, WithoutATargetTheRigStaysWhereCodePutsIt) {
    rigObject.transform().SetPosition({1.0f, 2.0f, 3.0f});
    rigObject.transform().SetEulerAngles({30.0f, 0.0f, 0.0f});
    const Quaternion turned = rigObject.transform().rotation();
    for (int i = 0; i < 10; ++i) {
        scene.RunFrame(0.1f);
    }
    EXPECT_EQ(rigObject.transform().position(), (Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(rigObject.transform().rotation(), turned);
}

// Two steps put the target at (2, 0, 1), and adding the offset (0, 4, -6) gives (2, 4, -5). A rig
// that read the target before its second step would stand at (1, 4, -5.5) instead. The rig
// component was added before the walker, so creation order alone would not give the right answer.
TEST_F(FollowCameraRigTest, WithoutDampingItKeepsTheOffsetFromWhereTheTargetEndsTheFrame) {
    Walker& walker = target.AddComponent<Walker>();
    walker.step = {1.0f, 0.0f, 0.5f};
    rig.SetDamping(0.0f);
    rig.SetFollowOffset({0.0f, 4.0f, -6.0f});
    rig.SetFollow(&target.transform());

    scene.RunFrame(0.02f);
    scene.RunFrame(0.02f);
    ExpectNear(rigObject.transform().position(), Vector3{2.0f, 4.0f, -5.0f}, 1e-5f);
}

TEST_F(FollowCameraRigTest, DampingClosesTheGapTheSameWayAtAnyFrameRate) {
    struct Case {
        float frameSeconds;
        int frames;
    };
    // One second of following a target 10 m away with a 0.5 s damping: e^-2 of the gap is left.
    const Case cases[] = {{1.0f / 30.0f, 30}, {1.0f / 60.0f, 60}, {0.25f, 4}};
    // About 1.353 m. In the coarsest case each 0.25 s frame must leave e^-0.5, or 0.607, of the
    // gap, and four of them leave 0.135. Closing a plain dt / damping share per frame would leave
    // 0.5^4, or 0.0625, and so depend on the frame rate.
    const float expectedLeft = 10.0f * std::exp(-2.0f);
    for (const Case& c : cases) {
        // Each case needs its own world, because the rig's position carries over from frame to
        // frame.
        Scene world;
        SceneObject& goal = world.CreateObject("goal");
        goal.transform().SetPosition({10.0f, 0.0f, 0.0f});
        FollowCameraRig& follower = world.CreateObject("rig").AddComponent<FollowCameraRig>();
        follower.SetFollowOffset({});
        follower.SetDamping(0.5f);
        follower.SetFollow(&goal.transform());
        for (int i = 0; i < c.frames; ++i) {
            world.RunFrame(c.frameSeconds);
        }
        EXPECT_NEAR(10.0f - follower.transform().position().x, expectedLeft, 1e-3f) << c.frameSeconds;
    }
}

// The target is 10 m away and damping is left at its default. A scaled frame time of zero must
// close no part of the gap, hence the exact comparison with the origin.
TEST_F(FollowCameraRigTest, StandsStillWhileGameTimeIsStopped) {
    target.transform().SetPosition({10.0f, 0.0f, 0.0f});
    rig.SetFollow(&target.transform());
    scene.time().SetTimeScale(0.0f);
    scene.RunFrame(0.1f);
    EXPECT_EQ(rigObject.transform().position(), Vector3{});
}

// With no follow target the rig stays at the origin and only turns. The direction to (5, 0, 5) has
// length sqrt(50), so each part of the unit vector is 5 / sqrt(50) = sqrt(0.5).
TEST_F(FollowCameraRigTest, FacesItsLookAtTarget) {
    target.transform().SetPosition({5.0f, 0.0f, 5.0f});
    rig.SetLookAt(&target.transform());
    scene.RunFrame(0.02f);
    ExpectNear(rigObject.transform().forward(), Vector3{std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)}, 1e-5f);

    target.transform().SetPosition({0.0f, 0.0f, 0.0f}); // on top of the rig: keep the last rotation
    scene.RunFrame(0.02f);
    ExpectNear(rigObject.transform().forward(), Vector3{std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)}, 1e-5f);
}

TEST_F(FollowCameraRigTest, ARemovedTargetIsDroppedAndTheRigStaysPut) {
    target.transform().SetPosition({3.0f, 0.0f, 0.0f});
    rig.SetDamping(0.0f);
    rig.SetFollowOffset({});
    rig.SetFollow(&target.transform());
    rig.SetLookAt(&target.transform());
    scene.RunFrame(0.02f);
    // The rig must have arrived before the removal, or finding it at x = 3 later would not show
    // that it stayed put.
    ASSERT_EQ(rigObject.transform().position(), (Vector3{3.0f, 0.0f, 0.0f}));

    // The object is gone as soon as this returns, so the fixture's target reference must not be
    // used below.
    scene.RemoveNow(target);
    // The freed slot is taken by a newcomer elsewhere; the rig must not mistake it for its target.
    scene.CreateObject("newcomer").transform().SetPosition({-50.0f, 0.0f, 0.0f});
    // With no damping and no offset, a rig that took the newcomer for its target would jump to x =
    // -50 within one frame.
    scene.RunFrame(0.02f);
    scene.RunFrame(0.02f);
    EXPECT_EQ(rig.follow(), nullptr);
    EXPECT_EQ(rig.lookAt(), nullptr);
    EXPECT_EQ(rigObject.transform().position(), (Vector3{3.0f, 0.0f, 0.0f}));
}

TEST_F(FollowCameraRigTest, ATemplateCopyFollowsItsOwnCopyOfTheTarget) {
    ObjectTemplate source("test", "dino with camera");
    SceneObject& rigPart = source.CreateChild(source.root(), "rig");
    FollowCameraRig& prototype = rigPart.AddComponent<FollowCameraRig>();
    // This points at the template's own root. Instantiating has to redirect it to the root of each
    // copy, which two copies at different places make visible.
    prototype.SetFollow(&source.root().transform());
    prototype.SetFollowOffset({0.0f, 1.0f, 0.0f});
    prototype.SetDamping(0.0f);

    SceneObject& first = scene.Instantiate(source);
    SceneObject& second = scene.Instantiate(source);
    first.transform().SetPosition({5.0f, 0.0f, 0.0f});
    second.transform().SetPosition({-5.0f, 0.0f, 0.0f});
    // A rig under its own target moves with it; it must keep the offset in world space regardless.
    scene.RunFrame(0.02f);
    FollowCameraRig* firstRig = first.GetComponentInDescendants<FollowCameraRig>();
    FollowCameraRig* secondRig = second.GetComponentInDescendants<FollowCameraRig>();
    EXPECT_EQ(firstRig->follow(), &first.transform());
    EXPECT_EQ(secondRig->follow(), &second.transform());
    // The parent stands at x = 5 and the offset adds 1 in y. A world position written as a local
    // one would count the parent twice and give (10, 1, 0).
    ExpectNear(firstRig->transform().position(), Vector3{5.0f, 1.0f, 0.0f}, 1e-5f);
    ExpectNear(secondRig->transform().position(), Vector3{-5.0f, 1.0f, 0.0f}, 1e-5f);
}

TEST(FollowCameraRigLens, SettersKeepTheLensUsable) {
    FollowCameraRig rig;
    EXPECT_EQ(rig.fieldOfView(), 60.0f);
    rig.SetFieldOfView(200.0f);
    EXPECT_EQ(rig.fieldOfView(), 179.0f);
    // Comparisons with NaN are false, so a simple clamp could let it through; the setter has to
    // keep the 179 from the call before.
    rig.SetFieldOfView(kNaN);
    EXPECT_EQ(rig.fieldOfView(), 179.0f);
    rig.SetFieldOfView(0.0f);
    EXPECT_EQ(rig.fieldOfView(), 1.0f);

    struct Planes {
        float nearPlane;
        float farPlane;
        bool accepted;
    };
    const Planes cases[] = {
        {0.1f, 500.0f, true}, {0.0f, 10.0f, false}, {-1.0f, 10.0f, false},
        {5.0f, 5.0f, false},  {5.0f, 1.0f, false},  {0.1f, std::numeric_limits<float>::infinity(), false},
        {kNaN, 10.0f, false},
    };
    for (const Planes& c : cases) {
        FollowCameraRig lens;
        lens.SetClipPlanes(c.nearPlane, c.farPlane);
        // For the NaN pair this equality is false whatever the rig holds, so the checks of the
        // defaults below are what prove the refusal.
        EXPECT_EQ(lens.nearClipPlane() == c.nearPlane && lens.farClipPlane() == c.farPlane, c.accepted)
            << c.nearPlane << " to " << c.farPlane;
        if (!c.accepted) {
            // A refused pair changes neither plane, even where one of the two values would be fine
            // by itself.
            EXPECT_EQ(lens.nearClipPlane(), 0.3f);
            EXPECT_EQ(lens.farClipPlane(), 1000.0f);
        }
    }
    rig.SetDamping(-3.0f);
    EXPECT_EQ(rig.damping(), 0.0f);
    // One bad component refuses the whole vector: y and z keep their defaults of 5 and -8 instead
    // of becoming 0.
    rig.SetFollowOffset({kNaN, 0.0f, 0.0f});
    EXPECT_EQ(rig.followOffset(), (Vector3{0.0f, 5.0f, -8.0f}));
}

TEST(FollowCameraRigLens, LoadedLensesAreCheckedAtTheBoundary) {
    const ComponentType& type = TypeOf<FollowCameraRig>();
    // Writes through the field's address and so bypasses the setters and their limits. The field
    // must exist and be a float, as neither is checked here.
    const auto set = [&type](FollowCameraRig& rig, const char* field, float value) {
        *static_cast<float*>(type.FindField(field)->Address(rig)) = value;
    };
    FollowCameraRig inverted;
    set(inverted, "nearClipPlane", 100.0f);
    set(inverted, "farClipPlane", 10.0f);
    // Inverted planes are reported as an error, whereas the field of view below is corrected in
    // place, from 500 to 179.
    EXPECT_FALSE(type.afterLoad(inverted, AssetContext{}).empty());

    FollowCameraRig wide;
    set(wide, "fieldOfView", 500.0f);
    EXPECT_EQ(type.afterLoad(wide, AssetContext{}), "");
    EXPECT_EQ(wide.fieldOfView(), 179.0f);
}

} // namespace
} // namespace dino::test
