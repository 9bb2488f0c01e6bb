/*
 * Tests trigger enter, stay and exit events by moving colliders, stepping the world and comparing
 * the journal of what the logging behaviours heard. The first tests settle which pairs report and
 * where shapes meet. The next ones fix who hears an event and in what order, and the Overlap
 * fixture starts from a pair already touching to see what ends or keeps it. The later tests change
 * the world from inside a handler, and the last one drives whole frames. Order matters in nearly
 * all the comparisons, so the order in which objects are created is part of each setup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PhysicsFixture.h"
#include "platform/ObjectTemplate.h"

namespace dino::test {
namespace {

// Where the visitor stands on each step: far away, overlapping, overlapping, away, back again.
const std::vector<float> kVisit = {5.0f, 1.2f, 1.2f, 5.0f, 1.2f};
// An entry reads as listener, mark, other object, where + is enter, = is stay and - is exit. The
// sphere of radius 1 and the box of half width 0.5 meet at x = 1.5, so 1.2 overlaps and 5 does
// not. The lists hold one entry per position in kVisit and must keep its length, because the loop
// indexes them by step.
const std::vector<Journal> kReported = {{}, {"a+b", "b+a"}, {"a=b", "b=a"}, {"a-b", "b-a"}, {"a+b", "b+a"}};
const std::vector<Journal> kSilent(5);

struct Side {
    bool trigger = false;
    bool body = false;
    Layer layer = 0;
};

struct PairCase {
    const char* name;
    Side a;
    Side b;
    bool reports;
};

// A pair reports when at least one side is a trigger and at least one side has a body; these may
// be the same side or different ones. Bodies alone are not enough, and neither are two triggers
// without a body.
TEST(TriggerPairs, ReportOnlyWhenATriggerAndABodyMeetOnCollidingLayers) {
    const std::vector<PairCase> cases = {
        {"trigger with body, plain collider", {true, true}, {false, false}, true},
        {"trigger, plain collider with body", {true, false}, {false, true}, true},
        {"trigger, trigger with body", {true, false}, {true, true}, true},
        {"two triggers with bodies", {true, true}, {true, true}, true},
        {"trigger and plain collider, no body", {true, false}, {false, false}, false},
        {"two triggers, no body", {true, false}, {true, false}, false},
        {"two plain colliders with bodies", {false, true}, {false, true}, false},
        {"layers that do not collide", {true, true, 8}, {false, false, 9}, false},
        {"layers that collide with themselves", {true, true, 8}, {false, false, 8}, true},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        // Only the pair 8 and 9 is switched off. The last case puts both objects on 8 to show that
        // the layer still meets itself.
        stage.scene.SetLayersCollide(8, 9, false);
        SceneObject& a = stage.Object("a");
        SceneObject& b = stage.Object("b", {kVisit[0], 0.0f, 0.0f});
        a.SetLayer(c.a.layer);
        b.SetLayer(c.b.layer);
        stage.Sphere(a, 1.0f, c.a.trigger);
        stage.Box(b, {1.0f, 1.0f, 1.0f}, c.b.trigger);
        if (c.a.body) {
            stage.Body(a);
        }
        if (c.b.body) {
            stage.Body(b);
        }
        stage.Log(a);
        stage.Log(b);
        const std::vector<Journal>& expected = c.reports ? kReported : kSilent;
        for (std::size_t step = 0; step < kVisit.size(); ++step) {
            b.transform().SetPosition({kVisit[step], 0.0f, 0.0f});
            // Comparing each step separately also proves that the second overlapping step gives a
            // stay and not another enter.
            EXPECT_EQ(stage.Step(), expected[step]) << "step " << step;
        }
    }
}

TEST(TriggerPairs, EveryPairOfShapesMeetsWhereItsSurfacesDo) {
    struct Shape {
        int kind;          // 0 box, 1 sphere, 2 capsule
        // What the three numbers mean depends on the kind. For a capsule the third is the axis, 0
        // for x, 1 for y and 2 for z, stored as a float and cast back when the collider is built.
        Vector3 size;      // box size; capsule (radius, height, direction); sphere (radius)
        float turn = 0.0f; // degrees about y
    };
    struct Case {
        const char* name;
        Shape a;
        Shape b;
        float contact; // x of b's centre where the two surfaces meet
    };
    // The contact is the sum of both reaches along x. The standing capsule adds its radius, 1 +
    // 0.5; the lying one adds half its height, 1 + 1. A box 2 wide turned by 45 degrees points a
    // corner along x, which reaches sqrt(2). The capsule along z, turned by 90 degrees, lies along
    // x and so also adds 1.
    const std::vector<Case> cases = {
        {"box and box", {0, {2, 2, 2}}, {0, {1, 1, 1}}, 1.5f},
        {"box and standing capsule", {0, {2, 2, 2}}, {2, {0.5f, 3, 1}}, 1.5f},
        {"capsules crossing", {2, {0.5f, 2, 2}}, {2, {0.25f, 2, 0}}, 1.5f},
        {"sphere and lying capsule", {1, {1, 0, 0}}, {2, {0.25f, 2, 0}}, 2.0f},
        {"turned box corner and box", {0, {2, 2, 2}, 45.0f}, {0, {1, 1, 1}}, std::sqrt(2.0f) + 0.5f},
        {"box and turned capsule", {0, {2, 2, 2}}, {2, {0.25f, 2, 2}, 90.0f}, 2.0f},
    };
    const auto build = [](Stage& stage, SceneObject& object, const Shape& shape, bool isTrigger) {
        object.transform().SetEulerAngles({0.0f, shape.turn, 0.0f});
        if (shape.kind == 0) {
            stage.Box(object, shape.size, isTrigger);
        } else if (shape.kind == 1) {
            stage.Sphere(object, shape.size.x, isTrigger);
        } else {
            CapsuleCollider& capsule = object.AddComponent<CapsuleCollider>();
            capsule.SetRadius(shape.size.x);
            capsule.SetHeight(shape.size.y);
            capsule.SetDirection(static_cast<std::int32_t>(shape.size.z));
            capsule.SetTrigger(isTrigger);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        SceneObject& a = stage.Object("a");
        stage.Body(a);
        build(stage, a, c.a, true);
        stage.Log(a);
        // Starts 0.05 outside the contact and is then moved 0.05 inside it, so the surfaces are
        // located to within 0.05.
        SceneObject& b = stage.Object("b", {c.contact + 0.05f, 0.0f, 0.0f});
        build(stage, b, c.b, false);
        EXPECT_EQ(stage.Step(), Journal{}) << "just apart";
        b.transform().SetPosition({c.contact - 0.05f, 0.0f, 0.0f});
        EXPECT_EQ(stage.Step(), (Journal{"a+b"})) << "just overlapping";
        // The same pair seen from the other side: b is the trigger on a body.
        Stage swapped;
        // Here b is also created first, so both the roles and the creation order are reversed.
        SceneObject& b2 = swapped.Object("b", {c.contact + 0.05f, 0.0f, 0.0f});
        swapped.Body(b2);
        build(swapped, b2, c.b, true);
        swapped.Log(b2);
        SceneObject& a2 = swapped.Object("a");
        build(swapped, a2, c.a, false);
        EXPECT_EQ(swapped.Step(), Journal{}) << "just apart, swapped";
        b2.transform().SetPosition({c.contact - 0.05f, 0.0f, 0.0f});
        EXPECT_EQ(swapped.Step(), (Journal{"b+a"})) << "just overlapping, swapped";
    }
}

TEST_F(PhysicsTest, EventsReachTheBodysObjectTooAndTheArgumentIsTheOtherCollider) {
    // The player has a body but no collider; its only shape is the trigger on the child.
    SceneObject& player = Object("player");
    Body(player);
    Log(player);
    SceneObject& magnet = Object("magnet", {}, &player.transform());
    Sphere(magnet, 2.0f, true);
    Log(magnet);
    SceneObject& food = Object("food", {1.0f, 0.0f, 0.0f});
    Sphere(food, 0.5f, true);
    TriggerLog& foodLog = Log(food);
    Collider* seen = nullptr;
    foodLog.then = [&](Collider& other, char) { seen = &other; };

    // The collider's own object hears first, then the object with the body, then the other side.
    // The food has no body above it and therefore hears once.
    EXPECT_EQ(Step(), (Journal{"magnet+food", "player+food", "food+magnet"}));
    // The food is given the collider that touched it and not the player who carries the body.
    EXPECT_EQ(seen, magnet.GetComponent<SphereCollider>());
    EXPECT_EQ(magnet.GetComponent<Collider>()->attachedRigidbody(), player.GetComponent<Rigidbody>());
}

TEST_F(PhysicsTest, CollidersOfOneBodyDoNotTriggerEachOther) {
    SceneObject& dino = Object("dino");
    Body(dino);
    // The box reaches x = 1 and the enemy starts at 1.5, so only the magnet touches the enemy. The
    // dino's event comes through its body, and its overlap with the magnet adds nothing because
    // both belong to that body.
    Box(dino, {2.0f, 2.0f, 3.0f});
    Log(dino);
    SceneObject& magnet = Object("magnet", {}, &dino.transform());
    Sphere(magnet, 3.0f, true);
    Log(magnet);
    SceneObject& enemy = Object("enemy", {2.0f, 0.0f, 0.0f});
    Box(enemy, {1.0f, 1.0f, 1.0f});
    Log(enemy);

    EXPECT_EQ(Step(), (Journal{"magnet+enemy", "dino+enemy", "enemy+magnet"}));
}

TEST_F(PhysicsTest, EventsComeInCreationOrderOfThePairs) {
    SceneObject& magnet = Object("magnet");
    Body(magnet);
    // The magnet has no log, so each pair leaves a single entry and the order of the pairs can be
    // read directly.
    Sphere(magnet, 5.0f, true);
    std::vector<SceneObject*> food;
    // Created far to near, so neither distance nor position decides the order.
    for (int i = 0; i < 4; ++i) {
        SceneObject& item = Object("f" + std::to_string(i), {4.0f - static_cast<float>(i), 0.0f, 0.0f});
        Sphere(item, 0.5f, true);
        Log(item);
    }
    EXPECT_EQ(Step(), (Journal{"f0+magnet", "f1+magnet", "f2+magnet", "f3+magnet"}));
    EXPECT_EQ(Step(), (Journal{"f0=magnet", "f1=magnet", "f2=magnet", "f3=magnet"}));
}

// Starts with the enter events already delivered: the sphere reaches x = 1 and the box begins at
// 0.5. The step in the constructor uses those events up, so each test begins with a pair that
// would otherwise report a stay.
class Overlap : public PhysicsTest {
protected:
    // A kinematic trigger and a plain box already overlapping.
    Overlap() {
        SceneObject& t = Object("t");
        Body(t);
        trigger = &Sphere(t, 1.0f, true);
        Log(t);
        SceneObject& v = Object("v", {1.0f, 0.0f, 0.0f});
        visitor = &Box(v, {1.0f, 1.0f, 1.0f});
        Log(v);
        EXPECT_EQ(Step(), (Journal{"t+v", "v+t"}));
    }
    SceneObject& t() { return trigger->object(); }
    SceneObject& v() { return visitor->object(); }

    SphereCollider* trigger = nullptr;
    BoxCollider* visitor = nullptr;
};

TEST_F(Overlap, DisablingEndsThePairSilentlyAndEnablingEntersAgain) {
    visitor->SetEnabled(false);
    EXPECT_EQ(Step(), Journal{});
    // The second empty step shows that the exit is dropped and not merely delayed.
    EXPECT_EQ(Step(), Journal{});
    visitor->SetEnabled(true);
    EXPECT_EQ(Step(), (Journal{"t+v", "v+t"}));
}

TEST_F(Overlap, DeactivatingTheObjectEndsThePairSilently) {
    t().SetActive(false);
    EXPECT_EQ(Step(), Journal{});
    t().SetActive(true);
    EXPECT_EQ(Step(), (Journal{"t+v", "v+t"}));
}

TEST_F(Overlap, RemovingAColliderEndsThePairSilently) {
    scene.RemoveComponentNow(*visitor);
    EXPECT_EQ(Step(), Journal{});
    // The trigger's collider is the only one left.
    EXPECT_EQ(world.colliderCount(), 1);
}

TEST_F(Overlap, LosingTheTriggerFlagOrTheBodyExits) {
    // Both colliders stay enabled and overlapping here, and the pair only stops qualifying. That
    // gives an exit, unlike disabling or removing a collider, which ends the pair without one.
    trigger->SetTrigger(false);
    EXPECT_EQ(Step(), (Journal{"t-v", "v-t"}));
    trigger->SetTrigger(true);
    EXPECT_EQ(Step(), (Journal{"t+v", "v+t"}));
    scene.RemoveComponentNow(*t().GetComponent<Rigidbody>());
    EXPECT_EQ(Step(), (Journal{"t-v", "v-t"}));
    // The body goes on the other object this time, as either side may supply it.
    Body(v());
    EXPECT_EQ(Step(), (Journal{"t+v", "v+t"}));
}

TEST_F(Overlap, ALayerChangeOfObjectsThatNeverMoveIsSeen) {
    scene.SetLayersCollide(0, 5, false);
    // Nothing moves between the steps, so the layers have to be looked at again even for pairs at
    // rest.
    v().SetLayer(5);
    EXPECT_EQ(Step(), (Journal{"t-v", "v-t"}));
}

TEST_F(Overlap, MovingTheParentMovesTheCollider) {
    SceneObject& holder = Object("holder");
    // The holder is still at the origin, so attaching the box does not move it; only the next line
    // carries it out of reach.
    v().transform().SetParent(&holder.transform());
    holder.transform().SetPosition({10.0f, 0.0f, 0.0f});
    EXPECT_EQ(Step(), (Journal{"t-v", "v-t"}));
}

TEST_F(Overlap, GrowingTheObjectReachesFurther) {
    // At x = 3 the unit box begins at 2.5, well past the sphere's reach of 1.
    v().transform().SetPosition({3.0f, 0.0f, 0.0f});
    EXPECT_EQ(Step(), (Journal{"t-v", "v-t"}));
    v().transform().SetLocalScale({3.0f, 1.0f, 1.0f}); // the box now spans x 1.5 .. 4.5
    EXPECT_EQ(Step(), Journal{});
    v().transform().SetLocalScale({4.2f, 1.0f, 1.0f}); // x 0.9 .. 5.1: inside the sphere's reach
    EXPECT_EQ(Step(), (Journal{"t+v", "v+t"}));
}

TEST_F(Overlap, AHandlerDisablingTheOtherColliderStopsThatEventAtOnce) {
    SceneObject& holder = Object("holder");
    t().transform().SetParent(&holder.transform());
    // The body moves from the trigger's object to its parent between two steps. The pair belongs
    // to the colliders, so it goes on as a stay.
    scene.RemoveComponentNow(*t().GetComponent<Rigidbody>());
    Body(holder);
    Log(holder);
    EXPECT_EQ(Step(), (Journal{"t=v", "holder=v", "v=t"})) << "a new body keeps the pair; its object hears it";
    // The handler runs after its own event is in the journal, so that entry remains. The two
    // listeners still waiting must be skipped once the visitor is disabled.
    t().GetComponent<TriggerLog>()->then = [&](Collider&, char) { visitor->SetEnabled(false); };
    EXPECT_EQ(Step(), (Journal{"t=v"})) << "neither the body's object nor the visitor hears of it";
    EXPECT_EQ(Step(), Journal{});
}

TEST_F(PhysicsTest, RemovingCollidersFromAHandlerSkipsNoOtherEventAndRepeatsNone) {
    SceneObject& magnet = Object("magnet");
    Body(magnet);
    Sphere(magnet, 5.0f, true);
    TriggerLog& magnetLog = Log(magnet);
    std::vector<SceneObject*> food;
    for (int i = 0; i < 4; ++i) {
        SceneObject& item = Object("f" + std::to_string(i), {static_cast<float>(i), 0.0f, 0.0f});
        Sphere(item, 0.5f, true);
        food.push_back(&item);
    }
    // Eating f1 removes it and also f2 (as a pickup that clears a neighbour would); f2's event,
    // still waiting, must be dropped; f0 and f3 are delivered once each.
    magnetLog.then = [&](Collider& other, char) {
        if (&other.object() == food[1]) {
            scene.RemoveNow(*food[1]);
            scene.RemoveNow(*food[2]);
        }
    };
    EXPECT_EQ(Step(), (Journal{"magnet+f0", "magnet+f1", "magnet+f3"}));
    // The stays of f0 and f3 show that removing two pairs during delivery did not disturb the
    // records of the others.
    EXPECT_EQ(Step(), (Journal{"magnet=f0", "magnet=f3"}));
    // The magnet, f0 and f3 remain.
    EXPECT_EQ(world.colliderCount(), 3);
}

TEST_F(PhysicsTest, AHandlerMayRemoveItsOwnObjectAndSpawnANewOne) {
    SceneObject& magnet = Object("magnet");
    Body(magnet);
    Sphere(magnet, 5.0f, true);
    Log(magnet);
    auto foodTemplate = std::make_shared<ObjectTemplate>("test", "food");
    foodTemplate->root().AddComponent<SphereCollider>().SetTrigger(true);
    SceneObject& first = scene.Instantiate(*foodTemplate, {1.0f, 0.0f, 0.0f}, Quaternion::Identity());
    // The log is given the label itself, so the journal names the object the same way as the
    // magnet's entry does.
    TriggerLog& eaten = Log(first, "food");
    int spawned = 0;
    eaten.then = [&](Collider&, char mark) {
        // Acts on the enter only, so a single replacement is made.
        if (mark == '+') {
            scene.RemoveNow(first);
            scene.Instantiate(*foodTemplate, {2.0f, 0.0f, 0.0f}, Quaternion::Identity());
            ++spawned;
        }
    };
    EXPECT_EQ(Step(), (Journal{"magnet+food", "food+magnet"})) << "the magnet heard first; the food then went";
    EXPECT_EQ(spawned, 1);
    // The replacement carries no log, which leaves only the magnet's entry.
    EXPECT_EQ(Step(), (Journal{"magnet+food"})) << "the replacement enters on the next step";
}

TEST_F(PhysicsTest, AHandlerMayEnableCollidersAndQueryTheWorldItChanged) {
    SceneObject& magnet = Object("magnet");
    Body(magnet);
    Sphere(magnet, 5.0f, true);
    TriggerLog& magnetLog = Log(magnet);
    Sphere(Object("f0", {1.0f, 0.0f, 0.0f}), 0.5f, true);
    SceneObject& later = Object("f1", {2.0f, 0.0f, 0.0f});
    SphereCollider& waiting = Sphere(later, 0.5f, true);
    // Disabled before the first step, so only the handler brings it into the world.
    waiting.SetEnabled(false);
    bool seenMoved = false;
    magnetLog.then = [&](Collider&, char mark) {
        if (mark == '+') {
            waiting.SetEnabled(true);
            later.transform().SetPosition({3.0f, 0.0f, 0.0f});
            const auto holdsLater = [&](const Vector3& at) {
                std::vector<Collider*> found;
                world.OverlapSphere(at, 0.05f, found);
                return std::find(found.begin(), found.end(), &waiting) != found.end();
            };
            // At x = 3 with radius 0.5 the sphere covers 2.5 to 3.5, so 3.4 must find it and its
            // old centre at 2 must not. Checking both rules out a query that knows the collider
            // but still uses its old place.
            seenMoved = holdsLater({3.4f, 0.0f, 0.0f}) && !holdsLater({2.0f, 0.0f, 0.0f});
        }
    };
    EXPECT_EQ(Step(), (Journal{"magnet+f0"}));
    EXPECT_TRUE(seenMoved) << "a query from a handler sees the collider it just enabled and moved";
    // A collider enabled during delivery does not join the step in progress; its enter comes with
    // the next one.
    EXPECT_EQ(Step(), (Journal{"magnet=f0", "magnet+f1"}));
}

TEST_F(PhysicsTest, AThrowingHandlerDoesNotStopTheOthers) {
    SceneObject& magnet = Object("magnet");
    Body(magnet);
    Sphere(magnet, 5.0f, true);
    TriggerLog& magnetLog = Log(magnet);
    // Throws on each event, after the log has written its entry. Both entries must appear and the
    // exception must not come out of Step.
    magnetLog.then = [](Collider&, char) { throw std::runtime_error("broken handler"); };
    for (int i = 0; i < 2; ++i) {
        Sphere(Object("f" + std::to_string(i), {static_cast<float>(i), 0.0f, 0.0f}), 0.5f, true);
    }
    EXPECT_EQ(Step(), (Journal{"magnet+f0", "magnet+f1"}));
}

TEST_F(PhysicsTest, DisabledBehavioursHearNothing) {
    SceneObject& magnet = Object("magnet");
    Body(magnet);
    Sphere(magnet, 5.0f, true);
    // Only the listener is disabled. The collider and body still overlap the other sphere, so the
    // silence comes from the behaviour's state.
    Log(magnet).SetEnabled(false);
    Sphere(Object("f"), 0.5f, true);
    EXPECT_EQ(Step(), Journal{});
}

// Moves its object one unit toward -x in each physics step and notes that in the journal. The
// journal pointer starts null and must be set before the first frame, since the handler uses it
// without a check.
class Mover : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Mover>& type) { type.Name("Mover"); }
    Journal* journal = nullptr;

protected:
    void OnPhysicsStep() override {
        journal->push_back("move");
        transform().Translate({-1.0f, 0.0f, 0.0f});
    }
};

TEST_F(PhysicsTest, TheFrameLoopStepsTheWorldAfterThePhysicsStepHandlers) {
    SceneObject& magnet = Object("magnet", {3.2f, 0.0f, 0.0f});
    Body(magnet);
    Sphere(magnet, 1.0f, true);
    magnet.AddComponent<Mover>().journal = &journal;
    SceneObject& food = Object("food");
    Sphere(food, 0.5f, true);
    Log(food);
    // The two spheres reach 1 + 0.5 = 1.5 together. Each frame here makes one physics step, as the
    // single move in the journal shows.
    scene.RunFrame(0.02f); // the magnet moves to 2.2: out of reach
    EXPECT_EQ(journal, (Journal{"move"}));
    // RunFrame adds to the fixture's journal, so it is emptied by hand to see the second frame
    // alone.
    journal.clear();
    scene.RunFrame(0.02f); // 1.2: the step sees the move made just before it
    // Had the world been stepped before the handlers, it would still have seen the magnet at 2.2
    // and no enter would follow the move.
    EXPECT_EQ(journal, (Journal{"move", "food+magnet"}));
}

} // namespace
} // namespace dino::test
