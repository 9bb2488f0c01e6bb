/*
 * Exercises the dinosaur rig through whole frames: age driving size, body blend and eye poses, the
 * debug keys, the animator state, and eye shapes fading toward their targets. RigStage builds the
 * rigs from a template and runs one frame before a test begins. Tests then call SetAge, press keys
 * or set fields, run more frames and read the results. Eye shapes move in physics steps while keys
 * act per frame, so the frame length and the order of the two affect the expected numbers.
 */
#include "Scripts/DinoControll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "RunStage.h"
#include "platform/Animator.h"
#include "platform/Keyboard.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"

namespace dino {
namespace {

using test::Species;

constexpr float kStep = 0.02f; // one physics step per frame

/// One dinosaur from the test template (adult scale 2, baby scale 0.5), set up.
struct RigStage {
    // The keyboard reference is set from the scene, so scene has to stay declared before it.
    explicit RigStage(const Species& species = {}, int count = 1) : keyboard(InstallKeyboard(scene)) {
        Log::SetQuiet(true);
        dinoTemplate = test::MakeDinosaurTemplate(species);
        for (int i = 0; i < count; ++i) {
            SceneObject& dino = scene.Instantiate(*dinoTemplate);
            rigs.push_back(dino.GetComponent<DinoControll>());
        }
        rig = rigs.front();
        anim = rig->object().GetComponent<Animator>();
        scene.RunFrame(kStep);
    }

    // Presses the keys, then runs one frame to act on them. A frame shorter than kStep can pass
    // without a physics step, which some tests depend on.
    void Press(std::initializer_list<Key> keys, float frame = kStep) {
        for (Key key : keys) {
            keyboard.Press(key);
        }
        scene.RunFrame(frame);
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            scene.RunFrame(kStep);
        }
    }
    Transform& Find(const char* name) const { return *rig->transform().FindChild(name); }
    float Scale() const { return rig->transform().localScale().x; }
    float BodyBlend() const { return rig->dinoRenderer->GetBlendShapeWeight(0); }
    float Eye(int shape) const { return rig->eyeLeft->GetBlendShapeWeight(shape); }

    Scene scene;
    Keyboard& keyboard;
    std::unique_ptr<ObjectTemplate> dinoTemplate;
    std::vector<DinoControll*> rigs;
    DinoControll* rig = nullptr;
    Animator* anim = nullptr;
};

// Angles are compared in degrees with a looser tolerance than positions and scales.
void ExpectSamePose(const Transform& eye, const Transform& marker) {
    EXPECT_NEAR(Distance(eye.position(), marker.position()), 0.0f, 1e-5f);
    EXPECT_NEAR(Distance(eye.localScale(), marker.localScale()), 0.0f, 1e-5f);
    EXPECT_NEAR(Angle(eye.rotation(), marker.rotation()), 0.0f, 1e-2f);
}

// The lower bound of 1.0 is the adult scale 2 times the baby scale 0.5. The rig still has scale 2
// afterwards, so set-up reads the bounds without resizing.
TEST(DinoControll, SetUpTakesTheScaleBoundsFromTheTemplateAndLeavesTheSizeAlone) {
    RigStage stage;
    EXPECT_EQ(stage.rig->dinoMinMaxScale, (Vector2{1.0f, 2.0f}));
    EXPECT_FLOAT_EQ(stage.Scale(), 2.0f);
    EXPECT_EQ(stage.rig->_blendShapesCount, 4);
    EXPECT_EQ(stage.rig->_eyeBlendShapesTargets, std::vector<float>(4, 0.0f));
}

// Between the limits, scale is 1 + age / 10 and the young blend is 100 - 10 * age, so age 5 gives
// 1.5 and 50. Ages below 0 or above 10 behave like the nearest limit.
TEST(DinoControll, SetAgeClampsToZeroToTenAndSetsSizeAndBodyBlend) {
    struct Case {
        std::int32_t age;
        float scale;
        float youngBlend;
    };
    const Case cases[] = {{-3, 1.0f, 100.0f}, {0, 1.0f, 100.0f}, {1, 1.1f, 90.0f}, {5, 1.5f, 50.0f},
                          {10, 2.0f, 0.0f},   {12, 2.0f, 0.0f},  {25, 2.0f, 0.0f}};
    RigStage stage;
    for (const Case& c : cases) {
        stage.rig->SetAge(c.age);
        EXPECT_NEAR(stage.Scale(), c.scale, 1e-5f) << "age " << c.age;
        EXPECT_NEAR(stage.rig->transform().localScale().z, c.scale, 1e-5f) << "age " << c.age;
        EXPECT_NEAR(stage.BodyBlend(), c.youngBlend, 1e-3f) << "age " << c.age;
    }
}

// Ages -3 and 25 lie outside the range, so this also shows that the eyes do not overshoot their
// markers.
TEST(DinoControll, TheYoungestAndTheAdultHaveTheirEyesOnTheirMarkers) {
    RigStage stage;
    stage.rig->SetAge(-3);
    ExpectSamePose(stage.rig->eyeLeft->transform(), stage.Find("YoungLeft"));
    ExpectSamePose(stage.rig->eyeRight->transform(), stage.Find("YoungRight"));
    stage.rig->SetAge(25);
    ExpectSamePose(stage.rig->eyeLeft->transform(), stage.Find("OldLeft"));
    ExpectSamePose(stage.rig->eyeRight->transform(), stage.Find("OldRight"));
}

TEST(DinoControll, HalfGrownEyesSitHalfwayBetweenTheirMarkers) {
    RigStage stage;
    stage.rig->SetAge(5);
    const Transform& young = stage.Find("YoungLeft");
    const Transform& old = stage.Find("OldLeft");
    const Transform& eye = stage.rig->eyeLeft->transform();
    EXPECT_NEAR(Distance(eye.position(), (young.position() + old.position()) * 0.5f), 0.0f, 1e-5f);
    // The 1.3 here and the 10 degrees below follow from the marker poses in the test template and
    // change with them.
    EXPECT_NEAR(eye.localScale().x, 1.3f, 1e-5f);
    EXPECT_NEAR(Angle(eye.rotation(), young.rotation()), 10.0f, 1e-2f);
}

TEST(DinoControll, DebugKeysQAndEStepTheAgeOneYearAtATime) {
    RigStage stage;
    stage.Press({Key::E}); // already adult: nothing grows
    EXPECT_FLOAT_EQ(stage.rig->DinoAge, 10.0f);
    EXPECT_FLOAT_EQ(stage.BodyBlend(), 0.0f);
    stage.Press({Key::Q});
    EXPECT_FLOAT_EQ(stage.rig->DinoAge, 9.0f);
    EXPECT_NEAR(stage.Scale(), 1.9f, 1e-5f);
    // Twelve presses from age 9 would reach -3; the age has to stop at 0. The E press afterwards
    // then gives age 1 and a blend of 90, which shows that no surplus presses were remembered.
    for (int i = 0; i < 12; ++i) {
        stage.Press({Key::Q});
    }
    EXPECT_FLOAT_EQ(stage.rig->DinoAge, 0.0f);
    EXPECT_NEAR(stage.Scale(), 1.0f, 1e-5f);
    stage.Press({Key::E});
    EXPECT_NEAR(stage.BodyBlend(), 90.0f, 1e-3f);
}

// State 13 is passed over in both directions: 12 goes up to 14, and 14 goes down to 12. Pressing A
// in state 0 does nothing.
TEST(DinoControll, DebugKeysDAndAStepThroughTheStatesSkippingThirteen) {
    struct Case {
        std::int32_t from;
        Key key;
        std::int32_t to;
        bool plays; // whether State is set
    };
    const Case cases[] = {
        {12, Key::D, 14, true}, {14, Key::A, 12, true}, {11, Key::D, 12, true}, {0, Key::D, 1, true},
        {1, Key::A, 0, true},   {0, Key::A, 0, false},  {16, Key::D, 17, true},
    };
    for (const Case& c : cases) {
        RigStage stage;
        stage.rig->dinoState = c.from;
        // A marker value no case produces, so an untouched parameter can be told from one that was
        // written.
        stage.anim->SetInteger(AnimatorParameters::State, 55);
        stage.Press({c.key});
        EXPECT_EQ(stage.rig->dinoState, c.to) << c.from;
        EXPECT_EQ(stage.anim->GetInteger(AnimatorParameters::State), c.plays ? c.to : 55) << c.from;
    }
}

// The wrap changes only dinoState; the animator keeps 17 until the next key press, which then
// plays state 1. Going below zero wraps the other way, from -1 to 16.
TEST(DinoControll, StateSeventeenWrapsToZeroOnTheNextFrame) {
    RigStage stage;
    stage.rig->dinoState = 16;
    stage.Press({Key::D});
    stage.Steps(1);
    EXPECT_EQ(stage.rig->dinoState, 0);
    EXPECT_EQ(stage.anim->GetInteger(AnimatorParameters::State), 17);
    stage.Press({Key::D});
    EXPECT_EQ(stage.anim->GetInteger(AnimatorParameters::State), 1);

    stage.rig->dinoState = -1;
    stage.Steps(1);
    EXPECT_EQ(stage.rig->dinoState, 16);
}

TEST(DinoControll, LeavingIdleOrASpecialStateFiresNoReset) {
    struct Case {
        std::int32_t current;
        bool reset;
    };
    const Case cases[] = {{0, false}, {1, true}, {12, true}, {96, true}, {97, false}, {98, false}, {99, false}};
    for (const Case& c : cases) {
        RigStage stage;
        stage.anim->SetInteger(AnimatorParameters::State, c.current);
        // Clears the trigger first, so that only the key press can set it.
        stage.anim->ResetTrigger(AnimatorParameters::Reset);
        stage.Press({Key::Digit1});
        EXPECT_EQ(stage.anim->IsTriggerSet(AnimatorParameters::Reset), c.reset) << c.current;
        EXPECT_EQ(stage.anim->GetInteger(AnimatorParameters::State), 98);
        stage.Press({Key::Digit2});
        EXPECT_EQ(stage.anim->GetInteger(AnimatorParameters::State), 99);
    }
}

// The rigs share one scene keyboard, so a single press has to reach all three.
TEST(DinoControll, DebugKeysActOnEveryRigAtOnce) {
    RigStage stage({}, 3);
    stage.Press({Key::D});
    for (const DinoControll* rig : stage.rigs) {
        EXPECT_EQ(rig->dinoState, 1);
        EXPECT_EQ(rig->object().GetComponent<Animator>()->GetInteger(AnimatorParameters::State), 1);
    }
}

// The share k of the remaining distance covered per step is 0.02 times the speed, at most 1. Speed
// 10 gives k = 0.2, so the weight goes 20, 36, 48.8, 59.04.
TEST(DinoControll, EyeShapesBlendTowardTheirTargetByStepLengthTimesSpeed) {
    struct Case {
        float speed;
        float k;
    };
    const Case cases[] = {{10.0f, 0.2f}, {25.0f, 0.5f}, {100.0f, 1.0f} /* 2, limited to 1 */};
    for (const Case& c : cases) {
        RigStage stage;
        stage.rig->eyeShapeChangingSpeed = c.speed;
        stage.Press({Key::C}); // shape 1; the frame's step ran before the key
        EXPECT_EQ(stage.rig->eyeShape, 1);
        float expected = 0.0f;
        for (int step = 0; step < 4; ++step) {
            stage.Steps(1);
            expected += (100.0f - expected) * c.k;
            EXPECT_NEAR(stage.Eye(1), expected, 1e-3f) << c.speed << " step " << step;
            EXPECT_FLOAT_EQ(stage.rig->eyeRight->GetBlendShapeWeight(1), stage.Eye(1));
            EXPECT_FLOAT_EQ(stage.Eye(2), 0.0f);
        }
    }
}

TEST(DinoControll, KeyCPastTheLastShapeSelectsShapeZeroWhichFadesEveryExpression) {
    RigStage stage;
    stage.rig->eyeShape = 2;
    stage.Press({Key::C});
    // At a fifth of the gap per step, 40 steps leave the weight within about 0.02 of 100.
    stage.Steps(40);
    ASSERT_GT(stage.Eye(3), 99.0f);
    stage.Press({Key::C});
    EXPECT_EQ(stage.rig->eyeShape, 0);
    EXPECT_EQ(stage.rig->_eyeBlendShapesTargets, std::vector<float>(4, 0.0f));
    const float before = stage.Eye(3);
    stage.Steps(1);
    // With all targets at zero, one step removes a fifth of the weight and leaves 0.8 of it.
    EXPECT_NEAR(stage.Eye(3), before * 0.8f, 1e-3f);
    EXPECT_FLOAT_EQ(stage.Eye(0), 0.0f);
}

// Two frames of 0.004 s add up to less than one 0.02 s step. The target of shape 1 is still 100
// when shape 2 is selected, and both shapes then rise together.
TEST(DinoControll, TwoChangesWithinOneStepCanLeaveTwoShapesRaised) {
    RigStage stage;
    stage.Press({Key::C}, 0.004f); // no physics step in either of these frames
    stage.Press({Key::C}, 0.004f);
    EXPECT_EQ(stage.rig->eyeShape, 2);
    EXPECT_EQ(stage.rig->_eyeBlendShapesTargets, (std::vector<float>{0.0f, 100.0f, 100.0f, 0.0f}));
    stage.Steps(20);
    EXPECT_GT(stage.Eye(1), 90.0f);
    EXPECT_GT(stage.Eye(2), 90.0f);
}

// C goes from the last shape to 0 and Z from 0 to the last. With no shapes the last index is -1,
// which both keys then keep.
TEST(DinoControll, KeysCAndZWrapTheEyeShapeIndex) {
    struct Case {
        int shapes;
        std::int32_t from;
        Key key;
        std::int32_t to;
    };
    const Case cases[] = {
        {4, 0, Key::C, 1},  {4, 3, Key::C, 0},   {4, 0, Key::Z, 3},   {4, 2, Key::Z, 1},
        {0, 0, Key::Z, -1}, {0, -1, Key::C, -1}, {0, -1, Key::Z, -1}, {1, 0, Key::C, 0},
    };
    for (const Case& c : cases) {
        Species species;
        species.eyeShapes = c.shapes;
        RigStage stage(species);
        stage.rig->eyeShape = c.from;
        stage.Press({c.key});
        EXPECT_EQ(stage.rig->eyeShape, c.to) << c.shapes << " shapes, from " << c.from;
        EXPECT_EQ(stage.rig->_eyeBlendShapesTargets.size(), static_cast<std::size_t>(c.shapes));
    }
}

// The steps after the key press must cope with a selected index of -1 and an empty target list,
// and must leave the body blend alone.
TEST(DinoControll, ARigWithoutEyeShapesIgnoresTheSelectedMinusOne) {
    Species species;
    species.eyeShapes = 0;
    RigStage stage(species);
    stage.Press({Key::Z});
    ASSERT_EQ(stage.rig->eyeShape, -1);
    stage.Steps(3);
    EXPECT_TRUE(stage.rig->_eyeBlendShapesTargets.empty());
    EXPECT_FLOAT_EQ(stage.BodyBlend(), 0.0f);
}

} // namespace
} // namespace dino
