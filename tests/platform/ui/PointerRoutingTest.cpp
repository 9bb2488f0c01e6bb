/*
 * Checks which widget, if any, receives a pointer event, and what buttons, sliders and toggles do
 * with it. Handle returns true when the interface keeps the event and false when it is left to the
 * game, and that choice, made at the press, holds for the pointer until its release. Positions are
 * taken from widget rects, so a scene is laid out by LayOut or Build before it is aimed at. The
 * last tests look at the draw list instead: its size, its indices and the width of its glyphs.
 */
#include <gtest/gtest.h>

#include "CanvasTestSupport.h"

namespace dino::test {
namespace {

using Kind = InputEvent::Kind;

// The game's HUD at 1280 x 720 with its panels closed, and a count of attack-button clicks.
class HudPointers : public CanvasScene {
protected:
    void SetUp() override {
        LoadHud();
        Named("EndRunPanel").SetActive(false);
        Named("DeathPanel").SetActive(false);
        Named("AttackButtonLeft").GetComponent<Button>()->onClick.AddListener([this] { ++attacks; });
        // Build also lays the widgets out, so it has to come before the attack button's rect is
        // read.
        canvas->Build(1280, 720, 0.016f, drawn);
        attack = CentreOf(RectOf(Named("AttackButtonLeft")));
    }

    int attacks = 0;
    Vector2 attack;
    // A point clear of interactive widgets while the panels are closed; presses here belong to the
    // game.
    const Vector2 openGround{640.0f, 400.0f};
};

TEST_F(HudPointers, OverUiIsTrueExactlyOverInteractiveWidgetsAndBlockingPanels) {
    struct Case {
        const char* where;
        Vector2 at;
        bool overUi;
    };
    // Bars, labels and the joystick area are visible yet count as open ground, so a touch on them
    // still steers. Points off the screen or with a NaN coordinate must answer false as well.
    const Case cases[] = {
        {"attack button", attack, true},
        {"pause button", CentreOf(RectOf(Named("EndRunOpenButton"))), true},
        {"open ground", openGround, false},
        {"experience bar (shows a value only)", CentreOf(RectOf(Named("ExperienceBar"))), false},
        {"score label", CentreOf(RectOf(Named("Score"))), false},
        {"joystick area", CentreOf(RectOf(Named("JoystickHolder"))), false},
        {"off the screen", {-50.0f, -50.0f}, false},
        {"not a number", {kNaN(), 10.0f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canvas->IsOverUi(c.at), c.overUi) << c.where;
    }
    Named("DeathPanel").SetActive(true);
    // Showing a panel changes what is under the point, so the layout is redone before the hit
    // test.
    canvas->LayOut(1280, 720);
    EXPECT_TRUE(canvas->IsOverUi(openGround)) << "the death panel covers the screen and blocks input";
}

TEST_F(HudPointers, APressReleasedOverTheSameButtonClicksIt) {
    EXPECT_TRUE(Tap(attack));
    EXPECT_EQ(attacks, 1);
}

TEST_F(HudPointers, APressThatStartsOnAButtonAndIsReleasedOffItDoesNotClick) {
    EXPECT_TRUE(canvas->Handle(Pointer(Kind::PointerDown, attack)));
    // The pointer stays with the button it pressed: the move and the release are consumed even
    // over open ground, but a click needs the release to be over the button too.
    EXPECT_TRUE(canvas->Handle(Pointer(Kind::PointerMove, openGround)));
    EXPECT_TRUE(canvas->Handle(Pointer(Kind::PointerUp, openGround)));
    EXPECT_EQ(attacks, 0);
}

TEST_F(HudPointers, ADragThatStartsOnTheJoystickAndMovesOverAButtonStaysWithTheJoystick) {
    EXPECT_FALSE(canvas->Handle(Pointer(Kind::PointerDown, openGround)));
    // The reverse also holds: a press the game received keeps its later events with the game, even
    // on top of a button.
    EXPECT_FALSE(canvas->Handle(Pointer(Kind::PointerMove, attack)));
    EXPECT_FALSE(canvas->Handle(Pointer(Kind::PointerUp, attack)));
    EXPECT_EQ(attacks, 0);
}

TEST_F(HudPointers, OneFingerSteersWhileAnotherPressesTheAttackButton) {
    // The last argument is the pointer id. Each id keeps its own owner, so finger 1 stays with the
    // game while finger 2 presses and releases the button in between.
    EXPECT_FALSE(canvas->Handle(Pointer(Kind::PointerDown, openGround, 1)));
    EXPECT_TRUE(canvas->Handle(Pointer(Kind::PointerDown, attack, 2)));
    EXPECT_FALSE(canvas->Handle(Pointer(Kind::PointerMove, {openGround.x + 30.0f, openGround.y}, 1)));
    EXPECT_TRUE(canvas->Handle(Pointer(Kind::PointerUp, attack, 2)));
    EXPECT_EQ(attacks, 1);
    EXPECT_FALSE(canvas->Handle(Pointer(Kind::PointerUp, openGround, 1)));
}

TEST_F(HudPointers, ACancelledTouchClicksNothing) {
    EXPECT_TRUE(canvas->Handle(Pointer(Kind::PointerDown, attack, 3)));
    // The cancel arrives over the button itself, so only the kind of event keeps it from counting
    // as a click.
    EXPECT_TRUE(canvas->Handle(Pointer(Kind::PointerCancel, attack, 3)));
    EXPECT_EQ(attacks, 0);
}

TEST_F(HudPointers, TheTopmostWidgetTakesThePressFirst) {
    // The end-run panel lies over the ground and the HUD; its buttons win over the panel itself.
    Named("EndRunPanel").SetActive(true);
    int resumed = 0;
    Named("ResumeButton").GetComponent<Button>()->onClick.AddListener([&] { ++resumed; });
    canvas->LayOut(1280, 720);
    EXPECT_TRUE(Tap(CentreOf(RectOf(Named("ResumeButton")))));
    EXPECT_EQ(resumed, 1);
    EXPECT_TRUE(Tap(CentreOf(RectOf(Named("Title"))))) << "the panel behind the title blocks the press";
}

TEST_F(HudPointers, TheWholeHudIsDrawnInAFewCalls) {
    Named("EndRunPanel").SetActive(true);
    canvas->Build(1280, 720, 0.016f, drawn);
    EXPECT_FALSE(drawn.empty());
    // Shapes and glyphs have to share commands for the whole HUD to fit in 8; a command for each
    // widget would soon exceed that.
    EXPECT_LE(drawn.commands.size(), 8u);
    EXPECT_NE(drawn.atlas, nullptr) << "the labels drew glyphs";
    // Indices come in threes, one triangle each, and must point into the vertex list. The ASSERT
    // stops at the first bad index instead of reporting thousands.
    EXPECT_EQ(drawn.indices.size() % 3, 0u);
    for (const std::uint32_t index : drawn.indices) {
        ASSERT_LT(index, drawn.vertices.size());
    }
}

TEST_F(CanvasScene, ASliderJumpsToAClickAndFollowsADrag) {
    Load(nlohmann::json::array({CanvasRoot(nlohmann::json::array(
        {Widget("Volume", {0.5f, 0.5f}, {0, 0}, {440, 40},
                {{{"type", "Slider"}, {"fields", {{"minValue", 0}, {"maxValue", 10}, {"showHandle", false}}}}})}))}));
    canvas->LayOut(1920, 1080);
    const ScreenRect track = RectOf(Named("Volume"));
    const float y = CentreOf(track).y;
    auto* slider = Named("Volume").GetComponent<Slider>();
    // The press alone sets the value: three quarters along a range of 0 to 10 is 7.5.
    EXPECT_TRUE(canvas->Handle(Pointer(Kind::PointerDown, {track.min.x + track.size.x * 0.75f, y})));
    EXPECT_NEAR(slider->value(), 7.5f, 1e-3f);
    // Once pressed, the slider follows x only. The pointer is 200 above the track here, and 0.2 of
    // its width still gives 2.
    EXPECT_TRUE(canvas->Handle(Pointer(Kind::PointerMove, {track.min.x + track.size.x * 0.2f, y + 200.0f})));
    EXPECT_NEAR(slider->value(), 2.0f, 1e-3f);
    // Far left of the track the value stops at minValue instead of going negative.
    EXPECT_TRUE(canvas->Handle(Pointer(Kind::PointerMove, {track.min.x - 500.0f, y})));
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    EXPECT_TRUE(canvas->Handle(Pointer(Kind::PointerUp, {track.min.x - 500.0f, y})));
}

TEST_F(CanvasScene, AToggleFlipsOnAClick) {
    Load(nlohmann::json::array({CanvasRoot(
        nlohmann::json::array({Widget("Switch", {0.5f, 0.5f}, {0, 0}, {120, 60}, {{{"type", "Toggle"}}})}))}));
    canvas->LayOut(1920, 1080);
    auto* toggle = Named("Switch").GetComponent<Toggle>();
    EXPECT_TRUE(Tap(CentreOf(RectOf(Named("Switch")))));
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(Tap(CentreOf(RectOf(Named("Switch")))));
    EXPECT_FALSE(toggle->isOn());
}

TEST_F(CanvasScene, ALongTextAndRemovedWidgetsNeverBreakAFrame) {
    Load(nlohmann::json::array({CanvasRoot(
        nlohmann::json::array({Widget("Long", {0.5f, 0.5f}, {0, 0}, {600, 80}, {{{"type", "TextLabel"}}}),
                               Widget("Press", {0.5f, 0.5f}, {0, 300}, {200, 80}, {{{"type", "Button"}}})}))}));
    // One quad for each of the 100000 letters would need 400000 vertices; the frame must stay
    // under 4 * 4096 = 16384.
    Named("Long").GetComponent<TextLabel>()->SetText(std::string(100000, 'w'));
    canvas->Build(1920, 1080, 0.016f, drawn);
    EXPECT_LT(drawn.vertices.size(), 4u * 4096u);
    const Vector2 press = CentreOf(RectOf(Named("Press")));
    EXPECT_TRUE(canvas->Handle(Pointer(Kind::PointerDown, press)));
    // The button disappears between press and release. The release is still consumed, and neither
    // it nor the next frame may touch the removed widget. The position was read earlier because
    // the object can no longer be looked up.
    scene.RemoveNow(Named("Press"));
    EXPECT_TRUE(canvas->Handle(Pointer(Kind::PointerUp, press)));
    canvas->Build(1920, 1080, 0.016f, drawn);
}

} // namespace
} // namespace dino::test

namespace dino::test {
namespace {

// Horizontal extent of all glyph vertices in the list, with shapes skipped. The start values are
// reversed, so a list without glyphs gives a large negative width.
float GlyphWidth(const UiDrawList& list) {
    float lo = 1e9f, hi = -1e9f;
    for (const UiVertex& v : list.vertices) {
        if (v.paint == UiPaint::Glyph) {
            lo = std::min(lo, v.position.x);
            hi = std::max(hi, v.position.x);
        }
    }
    return hi - lo;
}

TEST_F(CanvasScene, ALabelThatPulsesOnChangePopsForAMomentWhenItsTextChanges) {
    Load(nlohmann::json::array({CanvasRoot(nlohmann::json::array({Widget(
        "Score", {0.5f, 0.5f}, {0, 0}, {400, 100},
        {{{"type", "TextLabel"}, {"fields", {{"text", "10"}, {"fontSize", 60}, {"pulseOnChange", 0.5}}}}})}))}));
    canvas->Build(1920, 1080, 0.016f, drawn);
    const float resting = GlyphWidth(drawn);
    // A second frame with the same text shows that neither the first appearance of a label nor a
    // repeat counts as a change.
    canvas->Build(1920, 1080, 0.016f, drawn);
    EXPECT_FLOAT_EQ(GlyphWidth(drawn), resting) << "no pulse without a change";
    Named("Score").GetComponent<TextLabel>()->SetText("20");
    canvas->Build(1920, 1080, 0.016f, drawn); // the frame that shows the change starts the pulse
    // 0.13 seconds into the pulse the text must be over 20 percent wider than at rest.
    canvas->Build(1920, 1080, 0.13f, drawn);
    EXPECT_GT(GlyphWidth(drawn), resting * 1.2f);
    canvas->Build(1920, 1080, 0.5f, drawn);
    // The resting width was measured on "10" and this frame draws "20", so the two are compared
    // within 5 percent rather than exactly.
    EXPECT_NEAR(GlyphWidth(drawn), resting, resting * 0.05f);
}

} // namespace
} // namespace dino::test
