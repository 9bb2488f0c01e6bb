/*
 * Pins down the order in which a scene's frame calls set-ups, physics steps, frame handlers,
 * routines, delayed calls and services. Recorders append each call to a journal that the test
 * owns; a test usually clears it after the preparation, runs frames of chosen length and compares
 * what was written. Behaviours are wired on a template before it is instantiated, because creation
 * handlers run before Instantiate returns. Frame lengths matter: a frame of zero seconds runs
 * set-ups and frame handlers but no physics step.
 */
#include <gtest/gtest.h>

#include "Recorder.h"

namespace dino::test {
namespace {

class Looper : public Recorder {
public:
    static void Describe(ComponentTypeBuilder<Looper>& type) { type.Name("Looper"); }

    // Each co_await hands control back to the loop. The first note is written as soon as the
    // routine starts, the second in the next frame that game time reaches, and the third once a
    // further 0.05 s of game time has passed.
    Routine Steps() {
        Note("routine-1");
        co_await WaitNextFrame{};
        Note("routine-2");
        co_await WaitSeconds{0.05f};
        Note("routine-3");
    }
    void StartSteps() { StartRoutine(Steps()); }
};

TEST(FrameLoop, RunsEachStepInItsOrder) {
    Journal journal;
    Scene scene;
    scene.AddService(std::make_unique<RecordingService>(journal));
    auto source = std::make_shared<ObjectTemplate>("test", "looper");
    Looper& prototype = source->root().AddComponent<Looper>();
    // Set on the prototype so that the copy already has it when its create and enabled handlers
    // run.
    prototype.journal = &journal;
    prototype.label = "a";

    Looper& a = *scene.Instantiate(*source).GetComponent<Looper>();
    EXPECT_EQ(journal, (Journal{"a:create", "a:enabled"})) << "creation runs before Instantiate returns";
    journal.clear();

    // Even a delay of zero waits for the next frame. It is scheduled before the routine, which is
    // why a:delayed comes before a:routine-2 in the table below.
    a.Invoke(&Looper::Later, 0.0f);
    a.StartSteps();
    journal.clear(); // the routine's first step ran at once

    scene.RunFrame(0.02f);
    // Due routines and delayed calls run in the order they were scheduled.
    const Journal first = {"a:setup",     "a:physics",          "service:physics", "a:frame",          "a:delayed",
                           "a:routine-2", "service:navigation", "a:after",         "service:animation"};
    EXPECT_EQ(journal, first);
    journal.clear();

    scene.RunFrame(0.02f); // 0.04 s: the 0.05 s wait that began at 0.02 s is not over yet
    EXPECT_EQ(journal, (Journal{"a:physics", "service:physics", "a:frame", "service:navigation", "a:after",
                                "service:animation"}));
    // Now at 0.06 s. The wait ends at 0.07 s, between this frame and the next, so rounding cannot
    // decide the outcome.
    scene.RunFrame(0.02f);
    EXPECT_EQ(std::find(journal.begin(), journal.end(), "a:routine-3"), journal.end());
    scene.RunFrame(0.02f); // 0.08 s
    EXPECT_NE(std::find(journal.begin(), journal.end(), "a:routine-3"), journal.end());
}

// The fixed step is 0.02 s. The one-second frame would give 50 steps, but cut to 0.333 s it gives
// 16, which use 0.32 s.
TEST(FrameLoop, PhysicsStepsFollowTheFixedStep) {
    struct Case {
        std::vector<float> frames;
        int expectedSteps;
    };
    const std::vector<Case> cases = {
        {{0.01f, 0.01f, 0.01f, 0.01f}, 2}, // accumulates across frames
        {{0.05f}, 2},                      // 0.01 s left over
        {{1.0f}, 16},                      // a long frame is cut to a third of a second
        {{0.0f, 0.0f}, 0},
    };
    for (const Case& c : cases) {
        Journal journal;
        Scene scene;
        scene.Instantiate(*RecorderTemplate(journal, {"p"}));
        for (float dt : c.frames) {
            scene.RunFrame(dt);
        }
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "p:physics"), c.expectedSteps);
    }
}

// Lower priorities go first and equal ones keep their creation order: with 0, -1, 0 the middle one
// moves to the front while a still precedes c.
TEST(FrameLoop, SetUpsRunByPriorityThenCreationOrder) {
    struct Case {
        std::vector<std::string> labels;
        std::vector<int> priorities;
        Journal expected;
    };
    const std::vector<Case> cases = {
        {{"a", "b", "c"}, {0, 0, 0}, {"a:setup", "b:setup", "c:setup"}},
        {{"a", "b", "c"}, {0, -1, 0}, {"b:setup", "a:setup", "c:setup"}},
        {{"a", "b", "c"}, {2, 1, 0}, {"c:setup", "b:setup", "a:setup"}},
    };
    for (const Case& c : cases) {
        Journal journal;
        Scene scene;
        scene.Instantiate(*RecorderTemplate(journal, c.labels, c.priorities));
        journal.clear();
        // A frame of no length is enough to trigger the set-ups.
        scene.RunFrame(0.0f);
        Journal setUps;
        std::copy_if(journal.begin(), journal.end(), std::back_inserter(setUps),
                     [](const std::string& s) { return s.ends_with(":setup"); });
        EXPECT_EQ(setUps, c.expected);
    }
}

// A behaviour that creates another one during its set-up: that one sets up in the same pass.
class Spawner : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Spawner>& type) { type.Name("Spawner"); }
    std::shared_ptr<ObjectTemplate> child;

protected:
    // Adds a behaviour while the set-up pass is still under way, so the pass has to pick up
    // newcomers. The child must have been set on the template, since it is dereferenced here.
    void OnSetUp() override { scene().Instantiate(*child); }
};

TEST(FrameLoop, BehavioursCreatedDuringSetUpSetUpInTheSamePass) {
    Journal journal;
    Scene scene;
    auto spawnerTemplate = std::make_shared<ObjectTemplate>("test", "spawner");
    spawnerTemplate->root().AddComponent<Spawner>().child = RecorderTemplate(journal, {"late"});
    scene.Instantiate(*spawnerTemplate);
    scene.RunFrame(0.0f);
    EXPECT_EQ(journal, (Journal{"late:create", "late:enabled", "late:setup", "late:frame", "late:after"}));
}

TEST(FrameLoop, DisabledBehaviourSetsUpWhenFirstEnabled) {
    Journal journal;
    Scene scene;
    Recorder& r = *scene.Instantiate(*RecorderTemplate(journal, {"r"})).GetComponent<Recorder>();
    // Disabled before its first frame, so its set-up is still owed and must wait until it is
    // enabled.
    r.SetEnabled(false);
    journal.clear();
    scene.RunFrame(0.02f);
    EXPECT_EQ(journal, Journal{});
    r.SetEnabled(true);
    // Zero seconds keep a physics note out of the expected list; the enabled note comes from
    // SetEnabled itself.
    scene.RunFrame(0.0f);
    EXPECT_EQ(journal, (Journal{"r:enabled", "r:setup", "r:frame", "r:after"}));
}

TEST(FrameLoop, TimeScaleZeroFreezesGameTimeRoutinesCallsAndSteps) {
    Journal journal;
    Scene scene;
    auto source = std::make_shared<ObjectTemplate>("test", "looper");
    // The label keeps its default "r", which is why the counts below look for that prefix.
    source->root().AddComponent<Looper>().journal = &journal;
    Looper& a = *scene.Instantiate(*source).GetComponent<Looper>();
    scene.RunFrame(0.02f);
    a.StartSteps();
    a.Invoke(&Looper::Later, 0.01f);
    journal.clear();

    scene.time().SetTimeScale(0.0f);
    for (int i = 0; i < 10; ++i) {
        // The delayed call was due after 0.01 s, so the first of these frames would run it if game
        // time moved.
        scene.RunFrame(0.02f);
    }
    EXPECT_EQ(scene.time().deltaTime(), 0.0f);
    EXPECT_EQ(scene.time().unscaledDeltaTime(), 0.02f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:physics"), 0);
    // This part of the routine waits only for the next frame, yet frames at time scale zero do not
    // count as one.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:routine-2"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:delayed"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:frame"), 10) << "per-frame handlers still run";

    scene.time().SetTimeScale(1.0f);
    journal.clear();
    scene.RunFrame(0.02f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:routine-2"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:delayed"), 1);
}

TEST(FrameLoop, DelayedCallsCanBeCancelledAndQueried) {
    Journal journal;
    Scene scene;
    auto source = std::make_shared<ObjectTemplate>("test", "looper");
    source->root().AddComponent<Looper>().journal = &journal;
    Looper& a = *scene.Instantiate(*source).GetComponent<Looper>();
    a.Invoke(&Looper::Later, 0.1f);
    EXPECT_TRUE(a.IsInvoking(&Looper::Later));
    a.CancelInvoke(&Looper::Later);
    EXPECT_FALSE(a.IsInvoking(&Looper::Later));
    // Ten frames make 0.2 s, twice the delay, so a call that was still scheduled would have shown
    // up.
    for (int i = 0; i < 10; ++i) {
        scene.RunFrame(0.02f);
    }
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:delayed"), 0);
}

// Every ending gets a fresh scene with a routine that would finish after about 0.05 s and a call
// due at 0.1 s.
TEST(FrameLoop, RoutinesAndDelayedCallsDieWithTheirBehaviour) {
    enum class Ending { RemoveNow, RemoveAtEndOfFrame, Deactivate };
    for (Ending ending : {Ending::RemoveNow, Ending::RemoveAtEndOfFrame, Ending::Deactivate}) {
        Journal journal;
        Scene scene;
        auto source = std::make_shared<ObjectTemplate>("test", "looper");
        source->root().AddComponent<Looper>().journal = &journal;
        SceneObject& object = scene.Instantiate(*source);
        Looper& a = *object.GetComponent<Looper>();
        scene.RunFrame(0.02f);
        a.StartSteps();
        a.Invoke(&Looper::Later, 0.1f);
        switch (ending) {
        case Ending::RemoveNow:
            scene.RemoveNow(object);
            break;
        case Ending::RemoveAtEndOfFrame:
            // The object lives through one more frame of 0.02 s, too short for the delayed call or
            // the routine's last part to fall due.
            scene.Remove(object);
            break;
        case Ending::Deactivate:
            object.SetActive(false);
            break;
        }
        journal.clear();
        // Runs 0.4 s, well past both due times. The object may be gone by now, so neither it nor
        // its behaviour is touched again.
        for (int i = 0; i < 20; ++i) {
            scene.RunFrame(0.02f);
        }
        // (A removal at the end of the frame still lets this frame's step run.)
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:routine-3"), 0) << static_cast<int>(ending);
        // Deactivating stops routines only; a delayed call still happens.
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:delayed"), ending == Ending::Deactivate ? 1 : 0);
    }
}

class Thrower : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Thrower>& type) { type.Name("Thrower"); }
    int frames = 0;

protected:
    void OnFrame() override {
        // Counted before the throw, so the total of 2 proves that a behaviour that threw is called
        // again in the next frame.
        ++frames;
        throw std::runtime_error("boom");
    }
};

TEST(FrameLoop, AThrowingHandlerIsLoggedAndTheLoopGoesOn) {
    Journal journal;
    Scene scene;
    auto source = std::make_shared<ObjectTemplate>("test", "thrower");
    source->root().AddComponent<Thrower>();
    Thrower& thrower = *scene.Instantiate(*source).GetComponent<Thrower>();
    // Created after the thrower, so its notes show that an exception does not cut off the handlers
    // that follow.
    scene.Instantiate(*RecorderTemplate(journal, {"after-thrower"}));
    scene.RunFrame(0.0f);
    scene.RunFrame(0.0f);
    EXPECT_EQ(thrower.frames, 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "after-thrower:frame"), 2);
}

} // namespace
} // namespace dino::test
