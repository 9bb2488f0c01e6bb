// The animation service posing real transforms: off by default, the playing clip written to the
// joints, cross-fades on state switches and resets, targets that are missing or removed, and
// blend-shape weights written only where a clip animates them.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "tests/platform/models/ModelsTestSupport.h"

namespace dino {
namespace {

// A small dinosaur built by hand, and later a generated one, are animated and their joints and
// blend-shape weights read back. The fixture's Build makes the rig, clips and animator; a test
// switches posing on, sets animator parameters and steps the service, which moves the clips on and
// writes the blended pose to the transforms. Parameters take effect at the next step, so each
// check follows one. Single-key channels hold their value at all times, which keeps the expected
// poses simple.
AnimationChannel Constant(std::string path, Vector3 v) {
    return {std::move(path), AnimatedProperty::Translation, CurveInterpolation::Linear, {0.0f}, {v.x, v.y, v.z}};
}

AnimationChannel Constant(std::string path, Quaternion q) {
    return {std::move(path), AnimatedProperty::Rotation, CurveInterpolation::Linear, {0.0f}, {q.x, q.y, q.z, q.w}};
}

std::shared_ptr<const AnimationClip> Clip(std::string name, float duration, bool loop,
                                          std::vector<AnimationChannel> channels) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->duration = duration;
    clip->loop = loop;
    clip->channels = std::move(channels);
    return clip;
}

// Each shape has one offset per vertex: the first lifts vertex 0 by 1, the second moves vertex 1
// along x. Having two shapes lets the tests check that weights land on the right index.
std::shared_ptr<const Mesh> TwoShapeMesh() {
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->indices = {0, 2, 1};
    mesh->subMeshes = {{0, 3}};
    mesh->blendShapes = {{"Young", {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}}, {}},
                         {"Old", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {}}};
    return mesh;
}

/// Sends the log to a file while it lives, so a test can count lines.
class LogCapture {
public:
    // The process id in the directory name keeps test processes running side by side out of each
    // other's log.
    LogCapture() : dir_(std::filesystem::temp_directory_path() / ("dino-posing-log-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        Log::SetQuiet(true);
        Log::OpenFile(dir_);
    }
    // The file is closed before its directory is deleted. Quiet mode ends up off, whatever it was
    // before the capture.
    ~LogCapture() {
        Log::CloseFile();
        Log::SetQuiet(false);
        std::filesystem::remove_all(dir_);
    }
    // Counts occurrences rather than lines: the search resumes one character after each hit, so a
    // line holding the text twice counts twice. The file is read afresh on each call, while the
    // log is still open.
    int Count(const std::string& needle) const {
        std::ifstream in(dir_ / "log.txt");
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        int count = 0;
        for (std::size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) {
            ++count;
        }
        return count;
    }

private:
    std::filesystem::path dir_;
};

// A rest turn about another axis than the clips use, so a spine left at rest can't be mistaken for
// one posed by idle or walk.
const Quaternion kSpineRest = Quaternion::AngleAxis(30.0f, Vector3::Right());
const Quaternion kQuarterTurn = Quaternion::AngleAxis(90.0f, Vector3::Up());

// Dino / Hips / Spine, with Hips / Body and Hips / Eye carrying blend shapes. Idle and Walk hold
// one pose each; Bite moves the hips up over half a second and plays once.
class Posing : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true); // the missing tail is logged
        Build();
    }
    void TearDown() override { Log::SetQuiet(false); }

    // A fresh dinosaur in the same scene; the fixture's pointers move to it.
    void Build() {
        service = &InstallAnimation(scene);
        SceneObject& dino = scene.CreateObject("Dino");
        hips = &scene.CreateObject("Hips", &dino.transform()).transform();
        // No clip puts the hips here, so (5, 5, 5) means untouched, and an x of 0 means that a
        // clip was written.
        hips->SetLocalPosition({5, 5, 5});
        spine = &scene.CreateObject("Spine", hips).transform();
        spine->SetLocalRotation(kSpineRest);
        body = &scene.CreateObject("Body", hips).AddComponent<SkinnedMeshRenderer>();
        body->SetMesh(TwoShapeMesh());
        eye = &scene.CreateObject("Eye", hips).AddComponent<SkinnedMeshRenderer>();
        eye->SetMesh(TwoShapeMesh());
        animator = &dino.AddComponent<Animator>();
        // The two lists go together by index: 0 plays Idle, 1 Walk and 2 Bite.
        animator->stateValues = {0, 1, 2};
        animator->stateClips = {"Idle", "Walk", "Bite"};
        animator->parameterNames = {"State", "Reset"};
        animator->parameterKinds = {AnimatorParameterKind::Int, AnimatorParameterKind::Trigger};
        // One key with two values, so two weights. The channel names only the body; no clip
        // mentions the eye.
        AnimationChannel weights{
            "Hips/Body", AnimatedProperty::BlendShapeWeights, CurveInterpolation::Linear, {0.0f}, {30.0f, 60.0f}};
        // Walk also targets Hips/Tail, which this rig doesn't have, and leaves out the body's
        // weights. Bite animates nothing but the hips. The tests for missing and left-out targets
        // depend on these gaps.
        animator->SetClips({
            Clip("Idle", 2.0f, true,
                 {Constant("Hips", Vector3{0, 1, 0}), Constant("Hips/Spine", Quaternion{}), weights}),
            Clip("Walk", 1.0f, true,
                 {Constant("Hips", Vector3{0, 2, 0}), Constant("Hips/Spine", kQuarterTurn),
                  Constant("Hips/Tail", Quaternion{})}),
            Clip("Bite", 0.5f, false,
                 {{"Hips",
                   AnimatedProperty::Translation,
                   CurveInterpolation::Linear,
                   {0.0f, 0.5f},
                   {0, 1, 0, 0, 3, 0}}}),
        });
        // Comes last, once states, parameters and clips are in place, so that the animator starts
        // in Idle.
        animator->Restart();
    }

    // Steps the animation service alone; removals put off to the end of a frame need RunFrame
    // instead.
    void Step(float seconds) { service->AnimationStep(scene, seconds); }

    void ExpectPose(float hipsY, const Quaternion& spineRotation) {
        EXPECT_NEAR(hips->localPosition().y, hipsY, 1e-4f);
        EXPECT_NEAR(hips->localPosition().x, 0.0f, 1e-6f);
        EXPECT_LT(Angle(spine->localRotation(), spineRotation), 0.01f);
    }

    // The scene owns everything the pointers below refer to. They go stale when their object is
    // removed, and Build points them at the newest dinosaur.
    Scene scene;
    AnimationService* service = nullptr;
    Animator* animator = nullptr;
    Transform* hips = nullptr;
    Transform* spine = nullptr;
    SkinnedMeshRenderer* body = nullptr;
    SkinnedMeshRenderer* eye = nullptr;
};

TEST_F(Posing, OffByDefaultTheJointsAndWeightsAreLeftAlone) {
    EXPECT_FALSE(service->posesJoints());
    const Quaternion spineBefore = spine->localRotation();
    // One step in Idle and one after a switch, so neither plain playback nor a state change may
    // touch the joints.
    Step(0.1f);
    animator->SetInteger("State", 1);
    Step(0.05f);
    EXPECT_EQ(animator->currentClipName(), "Walk");
    EXPECT_EQ(animator->playingClipCount(), 1); // no cross-fade runs unposed
    EXPECT_EQ(hips->localPosition(), (Vector3{5, 5, 5}));
    EXPECT_EQ(spine->localRotation(), spineBefore);
    EXPECT_EQ(body->GetBlendShapeWeight(0), 0.0f);
}

TEST_F(Posing, TheClipIsWrittenAndBlendShapesOnlyWhereAClipAnimatesThem) {
    service->SetPoseJoints(true);
    eye->SetBlendShapeWeight(0, 40.0f); // what a rig sets by itself
    Step(0.1f);
    ExpectPose(1.0f, Quaternion::Identity());
    EXPECT_EQ(body->GetBlendShapeWeight(0), 30.0f);
    EXPECT_EQ(body->GetBlendShapeWeight(1), 60.0f);
    EXPECT_EQ(eye->GetBlendShapeWeight(0), 40.0f);
}

TEST_F(Posing, AStateSwitchCrossFadesOverCrossFadeSeconds) {
    struct Case {
        float crossFadeSeconds;
        float halfwayHipsY; // after 0.075 s of the new state
        float halfwayTurn;  // degrees about y
    };
    // 0.075 s is half of 0.15 s, so the hips are halfway from 1 to 2 and the spine halfway to 90
    // degrees. With no fade time the walk counts fully at once.
    for (const Case c : {Case{0.15f, 1.5f, 45.0f}, Case{0.0f, 2.0f, 90.0f}}) {
        SCOPED_TRACE(c.crossFadeSeconds);
        // Gives each case an animator starting afresh in Idle. The earlier dinosaurs stay in the
        // scene.
        Build();
        animator->crossFadeSeconds = c.crossFadeSeconds;
        service->SetPoseJoints(true);
        Step(0.1f);
        animator->SetInteger("State", 1);
        Step(0.075f);
        EXPECT_EQ(animator->currentClipName(), "Walk");
        EXPECT_FLOAT_EQ(animator->currentClipTime(), 0.075f);
        ExpectPose(c.halfwayHipsY, Quaternion::AngleAxis(c.halfwayTurn, Vector3::Up()));
        // Walk has no weights for the body, so they fade out from idle's 60 towards 0: 30 halfway,
        // and 0 straight away without a fade.
        EXPECT_NEAR(body->GetBlendShapeWeight(1), c.crossFadeSeconds > 0.0f ? 30.0f : 0.0f, 1e-3f);
        // 0.175 s into the walk the 0.15 s fade is over, and idle has been dropped from the
        // playing clips.
        Step(0.1f);
        ExpectPose(2.0f, kQuarterTurn);
        EXPECT_EQ(animator->playingClipCount(), 1);
    }
}

TEST_F(Posing, AResetCrossFadesBackToTheDefaultFromWhereTheClipEnded) {
    service->SetPoseJoints(true);
    animator->SetInteger("State", 2);
    // Longer than the fade, so idle has no share left when the bite's end is checked.
    Step(0.2f);
    Step(0.5f); // the bite is over: hips at 3, and the spine (which it leaves out) at rest
    ExpectPose(3.0f, kSpineRest);
    animator->SetInteger("State", 5); // names no state: the bite stays
    // Had the state still been 2, the reset would have replayed the finished bite. With a value
    // that names no state it goes to the default, Idle, and halfway through the fade the hips are
    // at (3 + 1) / 2 = 2.
    animator->SetTrigger("Reset");
    Step(0.075f);
    EXPECT_EQ(animator->currentClipName(), "Idle");
    ExpectPose(2.0f, Lerp(kSpineRest, Quaternion::Identity(), 0.5f));
}

TEST_F(Posing, SwitchesFasterThanTheFadeStayBoundedAndEndOnTheLastClip) {
    service->SetPoseJoints(true);
    // A switch every 0.01 s against a 0.15 s fade: if each one added a clip until its fade ended,
    // about fifteen would pile up. At most four may play.
    for (int frame = 0; frame < 40; ++frame) {
        animator->SetInteger("State", frame % 2);
        Step(0.01f);
        EXPECT_LE(animator->playingClipCount(), 4);
        float total = 0.0f;
        for (int i = 0; i < animator->playingClipCount(); ++i) {
            total += animator->playingClip(i).weight;
        }
        // However clips are dropped to keep that limit, the remaining weights must still add up to
        // 1, or the pose would shrink or overshoot.
        EXPECT_NEAR(total, 1.0f, 1e-4f);
    }
    Step(0.2f);
    ExpectPose(2.0f, kQuarterTurn); // frame 39 chose the walk
}

TEST_F(Posing, AMissingTargetIsIgnoredWithOneLogLine) {
    // Opened before the first step, since the single line about the missing tail is written when
    // the walk is first posed.
    LogCapture log;
    service->SetPoseJoints(true);
    animator->SetInteger("State", 1);
    // Ten steps pose the walk ten times, so a message per step would show up as more than one hit.
    for (int frame = 0; frame < 10; ++frame) {
        Step(0.05f);
    }
    ExpectPose(2.0f, kQuarterTurn);
    EXPECT_EQ(log.Count("Hips/Tail"), 1);
}

TEST_F(Posing, RemovedTargetsAreLeftOutWithoutCrashing) {
    service->SetPoseJoints(true);
    Step(0.1f);
    animator->SetInteger("State", 1);
    Step(0.05f);
    scene.RemoveNow(spine->object()); // mid-fade
    Step(0.05f);
    // 0.1 s into the 0.15 s fade the hips are two thirds of the way from 1 to 2, about 1.667:
    // losing the spine must not disturb the other joints.
    EXPECT_NEAR(hips->localPosition().y, 1.0f + 0.1f / 0.15f, 1e-4f);
    scene.RemoveNow(body->object());
    scene.Remove(hips->object()); // at the end of the frame, with everything that is left
    scene.RunFrame(0.02f);
    Step(0.05f);
    scene.RunFrame(0.02f);
    // The animator sits on the root, which is never removed, so its pointer is still valid and the
    // clip plays on without any joints.
    EXPECT_EQ(animator->currentClipName(), "Walk");
}

TEST(PosingAGeneratedDinosaur, EveryClipFindsItsJointsAndTheWalkSwingsTheLegs) {
    LogCapture log;
    std::string error;
    const auto owner = test::ImportIntoTemplate(test::GeneratedModel("raptor"), error);
    // Stops here if the import failed, before the template is dereferenced.
    ASSERT_EQ(error, "");
    Scene scene;
    InstallAnimation(scene).SetPoseJoints(true);
    SceneObject& dino = scene.Instantiate(*owner);
    Transform& leg = test::FindPath(dino, "Hips/HindLegLeft")->transform();
    auto* eye = test::FindPath(dino, "Hips/Spine/Neck/Head/EyeLeft")->GetComponent<SkinnedMeshRenderer>();
    // Taken before the first frame, while no clip has moved the leg.
    const Quaternion rest = leg.localRotation();
    eye->SetBlendShapeWeight(1, 70.0f); // the rig's choice of eye shape
    auto& animator = *dino.GetComponent<Animator>();
    animator.SetInteger("State", 12);
    // The largest angle over a whole second is kept, because a swinging leg passes through its
    // rest pose and a single look at the end could miss the movement.
    float widest = 0.0f;
    for (int frame = 0; frame < 60; ++frame) {
        // Unlike the fixture's Step, this runs whole frames, and the service installed in the
        // scene does the posing from there.
        scene.RunFrame(1.0f / 60.0f);
        widest = std::max(widest, Angle(leg.localRotation(), rest));
    }
    EXPECT_EQ(animator.currentClipName(), "Walk");
    EXPECT_GT(widest, 10.0f);
    EXPECT_EQ(eye->GetBlendShapeWeight(1), 70.0f);
    EXPECT_EQ(log.Count("Animator on"), 0);
}

} // namespace
} // namespace dino
