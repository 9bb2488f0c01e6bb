// The animator's parameter store and state machine, on hand-made clips, and the animation
// service that advances every animator of a scene once per frame.

#include <gtest/gtest.h>

#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/ObjectTemplate.h"
#include "platform/Scene.h"

namespace dino {
namespace {

// Clips without channels, having only a name, a length and a loop flag, are enough to drive the
// animator's states and clock. DescribeRig fills an animator with four states and three
// parameters; the state tests then set parameters and call Advance, while the service tests let
// scene frames do the advancing. Setting a parameter only stores it: switches, resets and clip
// time are worked out in the next step. Other tests check the parameter store by itself and the
// validation of inconsistent set-ups.
std::shared_ptr<const AnimationClip> MakeClip(std::string name, float duration, bool loop) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->duration = duration;
    clip->loop = loop;
    return clip;
}

// The rig's set-up in small: idle and walk loop, attack and death play once, walk follows
// animSpeed.
void DescribeRig(Animator& animator) {
    // These three lists are read together by index, so value 12 means the Walk clip at a rate
    // taken from animSpeed. Validate rejects lists of different lengths.
    animator.stateValues = {0, 1, 6, 12};
    animator.stateClips = {"Idle", "Attack", "Death", "Walk"};
    animator.stateSpeedParameters = {"", "", "", "animSpeed"};
    animator.parameterNames = {"State", "Reset", "animSpeed"};
    animator.parameterKinds = {AnimatorParameterKind::Int, AnimatorParameterKind::Trigger,
                               AnimatorParameterKind::Float};
    // Defaults are floats for every kind of parameter. animSpeed starts at 1 because 0 would hold
    // the walk still.
    animator.parameterDefaults = {0.0f, 0.0f, 1.0f};
    // The names must match those in stateClips; a state naming a clip that isn't here is reported
    // by Validate.
    animator.SetClips({MakeClip("Idle", 2.0f, true), MakeClip("Attack", 0.5f, false), MakeClip("Death", 1.0f, false),
                       MakeClip("Walk", 1.0f, true)});
}

class RigAnimator : public ::testing::Test {
protected:
    void SetUp() override {
        animator = &scene.CreateObject("Dino").AddComponent<Animator>();
        DescribeRig(*animator);
        // Needed after the set-up has been filled in: the tests rely on it for the default state
        // and the declared defaults.
        animator->Restart();
    }

    // Advances this one animator directly; no service is installed, so nothing else moves its
    // clock.
    void Step(float seconds) { animator->Advance(seconds); }

    Scene scene;
    Animator* animator = nullptr;
};

TEST_F(RigAnimator, StartsInTheDefaultStateWithDeclaredDefaults) {
    EXPECT_EQ(animator->currentClipName(), "Idle");
    EXPECT_EQ(animator->currentState(), 0);
    EXPECT_EQ(animator->GetFloat("animSpeed"), 1.0f);
    EXPECT_TRUE(animator->HasParameter("Reset"));
    EXPECT_FALSE(animator->IsTriggerSet("Reset"));
}

TEST_F(RigAnimator, ChangingTheStateStartsItsClipOnTheNextStep) {
    animator->SetInteger("State", 12);
    EXPECT_EQ(animator->currentClipName(), "Idle"); // nothing moves before the next step
    Step(0.25f);
    EXPECT_EQ(animator->currentClipName(), "Walk");
    EXPECT_EQ(animator->currentState(), 12);
    // The switch comes before the time is added, so the new clip gets the whole 0.25 s of the
    // step.
    EXPECT_FLOAT_EQ(animator->currentClipTime(), 0.25f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.25f);
}

TEST_F(RigAnimator, ClipTimeFollowsSpeedAndTheStatesSpeedParameter) {
    struct Case {
        int state;
        float speed;
        float animSpeed;
        float expected; // clip time after 0.2 s
    };
    // Expected is 0.2 s × speed × animSpeed, with animSpeed counting only for the walk: 0.2 × 1 ×
    // 1.5 = 0.3 and 0.2 × 0.5 × 2 = 0.2. For idle, 0.2 × 2 = 0.4.
    const Case cases[] = {
        {12, 1.0f, 1.5f, 0.3f}, // walk follows animSpeed
        {12, 0.5f, 2.0f, 0.2f}, // and the animator's own speed
        {12, 1.0f, 0.0f, 0.0f}, // animSpeed 0 holds the walk
        {0, 1.0f, 2.0f, 0.2f},  // idle ignores animSpeed
        {0, 2.0f, 1.0f, 0.4f},
    };
    for (const Case& c : cases) {
        animator->speed = c.speed;
        animator->SetFloat("animSpeed", c.animSpeed);
        animator->SetInteger("State", c.state == 0 ? 1 : 0); // leave the state, so the next one starts at 0
        // A step of no time makes the detour state take effect without moving any clock. Without
        // it the walk would never be left between cases, and the second would start from the first
        // one's 0.3 s.
        Step(0.0f);
        animator->SetInteger("State", c.state);
        Step(0.2f);
        EXPECT_NEAR(animator->currentClipTime(), c.expected, 1e-6f) << "state " << c.state << " speed " << c.speed;
    }
}

TEST_F(RigAnimator, LoopsWrapAndOneShotsStopAtTheirEnd) {
    animator->SetInteger("State", 12);
    // 1.25 s in a looping 1 s clip wraps to 0.25. The attack below gets 0.8 s but lasts 0.5 and
    // doesn't loop, so it stays at its end.
    Step(1.25f);
    EXPECT_NEAR(animator->currentClipTime(), 0.25f, 1e-6f);
    animator->SetInteger("State", 1);
    Step(0.8f);
    EXPECT_EQ(animator->currentClipName(), "Attack");
    EXPECT_FLOAT_EQ(animator->currentClipTime(), 0.5f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.0f);
}

TEST_F(RigAnimator, ResetEveryFrameKeepsALoopPlaying) {
    // The player fires the reset trigger every frame with the state it wants.
    for (int frame = 0; frame < 5; ++frame) {
        animator->SetInteger("State", 12);
        animator->SetTrigger("Reset");
        Step(0.1f);
        // Each step uses the trigger up, even when the reset changes nothing.
        EXPECT_FALSE(animator->IsTriggerSet("Reset"));
    }
    EXPECT_EQ(animator->currentClipName(), "Walk");
    // Five steps of 0.1 s add up. Had each reset restarted the loop, the time would still be 0.1.
    EXPECT_NEAR(animator->currentClipTime(), 0.5f, 1e-5f);
}

TEST_F(RigAnimator, ResetReplaysAFinishedOneShotWhoseStateIsStillSet) {
    // An enemy bites again while "State" is still 1 from the last bite.
    animator->SetTrigger("Reset");
    animator->SetInteger("State", 1);
    Step(0.1f);
    // Takes the attack to 1.1 s, well past its 0.5 s end, so it counts as finished when the second
    // reset comes.
    Step(1.0f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.0f);
    animator->SetTrigger("Reset");
    // Setting 1 again is no change of state, so the replay comes from the reset alone. The clip
    // starts over at 0 and gets the step's 0.1 s.
    animator->SetInteger("State", 1);
    Step(0.1f);
    EXPECT_EQ(animator->currentClipName(), "Attack");
    EXPECT_NEAR(animator->currentClipTime(), 0.1f, 1e-6f);
}

TEST_F(RigAnimator, ResetDuringAOneShotIsUsedUpAndChangesNothing) {
    animator->SetInteger("State", 1);
    Step(0.2f);
    // The attack is at 0.2 of 0.5 s. A reset neither cuts a running one-shot short nor waits for
    // its end: the clock goes on to 0.2 + 0.1 = 0.3.
    animator->SetTrigger("Reset");
    Step(0.1f);
    EXPECT_FALSE(animator->IsTriggerSet("Reset"));
    EXPECT_EQ(animator->currentClipName(), "Attack");
    EXPECT_NEAR(animator->currentClipTime(), 0.3f, 1e-6f);
}

TEST_F(RigAnimator, AResetWithTheStateBackAtIdleReturnsToIdle) {
    animator->SetInteger("State", 6);
    Step(2.0f);
    EXPECT_EQ(animator->currentClipName(), "Death");
    // The trigger may be set before or after the state, since both are only looked at in the next
    // step.
    animator->SetTrigger("Reset");
    animator->SetInteger("State", 0);
    Step(0.1f);
    EXPECT_EQ(animator->currentClipName(), "Idle");
    EXPECT_NEAR(animator->currentClipTime(), 0.1f, 1e-6f);
}

TEST_F(RigAnimator, StateValuesWithoutAClipLeaveTheClipPlaying) {
    animator->SetInteger("State", 12);
    Step(0.3f);
    // No state has the value 3, so the walk keeps playing, 0.3 + 0.1 = 0.4 s, and currentState
    // goes on reporting 12 rather than the parameter's value.
    animator->SetInteger("State", 3);
    Step(0.1f);
    EXPECT_EQ(animator->currentClipName(), "Walk");
    EXPECT_EQ(animator->currentState(), 12);
    EXPECT_NEAR(animator->currentClipTime(), 0.4f, 1e-6f);
}

TEST(AnimatorParameters, EachKindKeepsItsValueByNameAndById) {
    Scene scene;
    auto& animator = scene.CreateObject("A").AddComponent<Animator>();
    // An id can be made before any animator has the parameter; reading it then gives 0. Name and
    // id lead to the same value, as the reads after the sets show.
    const AnimatorParameterId state = Animator::ParameterId("State");
    EXPECT_EQ(animator.GetInteger(state), 0);
    animator.SetInteger("State", 7);
    animator.SetFloat("animSpeed", 1.5f);
    animator.SetBool("grounded", true);
    animator.SetTrigger(Animator::ParameterId("Jump"));
    EXPECT_EQ(animator.GetInteger(state), 7);
    EXPECT_EQ(animator.GetInteger("State"), 7);
    EXPECT_EQ(animator.GetFloat(Animator::ParameterId("animSpeed")), 1.5f);
    EXPECT_TRUE(animator.GetBool("grounded"));
    EXPECT_TRUE(animator.IsTriggerSet("Jump"));
    animator.ResetTrigger("Jump");
    EXPECT_FALSE(animator.IsTriggerSet("Jump"));
    // Names are case-sensitive.
    EXPECT_NE(Animator::ParameterId("State"), Animator::ParameterId("state"));
}

TEST(AnimatorParameters, AParameterKeepsItsKind) {
    Log::SetQuiet(true);
    Scene scene;
    auto& animator = scene.CreateObject("A").AddComponent<Animator>();
    // This first set makes State an integer. Later sets of another kind are ignored, and reads of
    // another kind give 0 or false instead of converting the 4.
    animator.SetInteger("State", 4);
    animator.SetFloat("State", 9.0f);
    animator.SetTrigger("State");
    EXPECT_EQ(animator.GetInteger("State"), 4);
    EXPECT_EQ(animator.GetFloat("State"), 0.0f);
    EXPECT_FALSE(animator.IsTriggerSet("State"));
    EXPECT_FALSE(animator.GetBool("missing"));
    Log::SetQuiet(false);
}

TEST(AnimatorParameters, OnlyTheResetTriggerIsUsedUpByAStep) {
    Scene scene;
    auto& animator = scene.CreateObject("A").AddComponent<Animator>();
    DescribeRig(animator);
    animator.Restart();
    animator.SetTrigger("Reset");
    // Never declared in the rig, yet it can be set. It stays set after the step because Advance
    // uses up only the reset trigger.
    animator.SetTrigger("Other");
    animator.Advance(0.1f);
    EXPECT_FALSE(animator.IsTriggerSet("Reset"));
    EXPECT_TRUE(animator.IsTriggerSet("Other"));
}

TEST(AnimatorValidation, ExplainsWhatIsInconsistent) {
    struct Case {
        const char* name;
        void (*change)(Animator&);
        const char* says;
    };
    // Each case breaks one thing in a consistent rig. Setting stateValues[1] to 0, for instance,
    // repeats Idle's value, and the message has to name that value.
    const Case cases[] = {
        {"fine", [](Animator&) {}, ""},
        {"short clip list", [](Animator& a) { a.stateClips.pop_back(); }, "same length"},
        {"short speed list", [](Animator& a) { a.stateSpeedParameters = {"animSpeed"}; }, "same length"},
        {"state twice", [](Animator& a) { a.stateValues[1] = 0; }, "state value 0 is given twice"},
        {"unknown clip", [](Animator& a) { a.stateClips[2] = "Fly"; }, "\"Fly\""},
        {"short kinds", [](Animator& a) { a.parameterKinds.pop_back(); }, "same length"},
        {"parameter twice", [](Animator& a) { a.parameterNames[1] = "State"; }, "declared twice"},
    };
    for (const Case& c : cases) {
        // A fresh animator for each case, so changes don't add up. It needs no scene, because
        // Validate looks only at the animator's own lists and clips.
        Animator animator;
        DescribeRig(animator);
        c.change(animator);
        const std::string problem = animator.Validate();
        if (std::string(c.says).empty()) {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            // Only part of the message is compared, so the wording around it can change without
            // breaking the test.
            EXPECT_NE(problem.find(c.says), std::string::npos) << c.name << ": " << problem;
        }
    }
}

TEST(AnimatorValidation, RunsWhenSceneDataIsLoaded) {
    Animator animator;
    DescribeRig(animator);
    animator.stateClips[0] = "Sleep";
    const ComponentType& type = TypeOf<Animator>();
    // Checked first because the next line calls through it.
    ASSERT_NE(type.afterLoad, nullptr);
    // The load hook returns the problem as text, and the unknown clip name must appear in it.
    EXPECT_NE(type.afterLoad(animator, AssetContext{}).find("\"Sleep\""), std::string::npos);
}

class AnimationServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The animator is described once, on the template's root. Each Instantiate gives a
        // dinosaur with that set-up but its own parameters and clock, so the tests can drive two
        // independently.
        owner = std::make_unique<ObjectTemplate>("templates/dino", "Dino");
        DescribeRig(owner->root().AddComponent<Animator>());
    }

    std::unique_ptr<ObjectTemplate> owner;
    Scene scene;
};

TEST_F(AnimationServiceTest, AdvancesEveryAnimatorOncePerFrame) {
    InstallAnimation(scene);
    auto* walker = scene.Instantiate(*owner).GetComponent<Animator>();
    auto* idler = scene.Instantiate(*owner).GetComponent<Animator>();
    // The animators joined the service by being instantiated; nothing registers them by hand.
    ASSERT_EQ(scene.GetService<AnimationService>()->animators().size(), 2u);
    walker->SetInteger("State", 12);
    walker->SetFloat("animSpeed", 2.0f);
    scene.RunFrame(0.1f);
    scene.RunFrame(0.1f);
    EXPECT_EQ(walker->currentClipName(), "Walk");
    // Two frames of 0.1 s at animSpeed 2 make 0.4 s. Advancing twice per frame would give 0.8.
    EXPECT_NEAR(walker->currentClipTime(), 0.4f, 1e-5f);
    EXPECT_EQ(idler->currentClipName(), "Idle");
    EXPECT_NEAR(idler->currentClipTime(), 0.2f, 1e-5f);
    // The walker's 12 must not show up here: instances of one template don't share parameter
    // values.
    EXPECT_EQ(idler->GetInteger("State"), 0);
}

TEST_F(AnimationServiceTest, AnimatorsThatWereThereBeforeTheServiceAreFound) {
    // Created before any service exists, so the service has to look for animators already in the
    // scene when it is installed.
    auto* animator = scene.Instantiate(*owner).GetComponent<Animator>();
    // Installing again returns the same service. A second one would advance the clip twice, to 0.2
    // s instead of the 0.1 s checked below.
    EXPECT_EQ(&InstallAnimation(scene), &InstallAnimation(scene));
    scene.RunFrame(0.1f);
    EXPECT_NEAR(animator->currentClipTime(), 0.1f, 1e-5f);
}

TEST_F(AnimationServiceTest, DisabledOrInactiveAnimatorsHold) {
    InstallAnimation(scene);
    auto* disabled = scene.Instantiate(*owner).GetComponent<Animator>();
    SceneObject& hidden = scene.Instantiate(*owner);
    // Two ways to hold an animator: switching off the component itself, or deactivating the object
    // it sits on.
    disabled->SetEnabled(false);
    hidden.SetActive(false);
    scene.RunFrame(0.1f);
    EXPECT_EQ(disabled->currentClipTime(), 0.0f);
    EXPECT_EQ(hidden.GetComponent<Animator>()->currentClipTime(), 0.0f);
}

TEST_F(AnimationServiceTest, RemovedAnimatorsLeaveTheService) {
    InstallAnimation(scene);
    SceneObject& gone = scene.Instantiate(*owner);
    SceneObject& later = scene.Instantiate(*owner);
    scene.RemoveNow(gone);
    scene.Remove(later);
    // RemoveNow has already taken its animator out, while Remove waits for the end of the frame,
    // so one is left here and none after the next RunFrame.
    EXPECT_EQ(scene.GetService<AnimationService>()->animators().size(), 1u);
    scene.RunFrame(0.1f);
    EXPECT_TRUE(scene.GetService<AnimationService>()->animators().empty());
    // One more frame, to show that the service runs with no animators left.
    scene.RunFrame(0.1f);
}

} // namespace
} // namespace dino
