/*
 * Lays out the game's HUD at several screen shapes and checks that its widgets stay on screen,
 * stay apart and scale as the canvas settings ask. Each check changes a setting or a component,
 * lays the canvas out again and then reads the rectangles, which describe only the latest lay-out.
 * Two further tests use small hand-made canvases for the safe area and for rectangles with a
 * broken size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CanvasTestSupport.h"

namespace dino::test {
namespace {

// The comparisons are strict, so rectangles that only share an edge do not overlap.
bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.min.x < b.min.x + b.size.x && b.min.x < a.min.x + a.size.x && a.min.y < b.min.y + b.size.y &&
           b.min.y < a.min.y + a.size.y;
}

// The slack absorbs float rounding for widgets placed exactly at an edge. A NaN in the rectangle
// makes a comparison false and so counts as outside.
bool Inside(const ScreenRect& rect, float width, float height) {
    const float slack = 0.01f;
    return rect.min.x >= -slack && rect.min.y >= -slack && rect.min.x + rect.size.x <= width + slack &&
           rect.min.y + rect.size.y <= height + slack;
}

struct Screen {
    const char* name;
    std::int32_t width;
    std::int32_t height;
};

// The first entry must stay the 1920 x 1080 reference, because the overlap test takes kScreens[0]
// as its baseline.
const Screen kScreens[] = {
    {"16:9", 1920, 1080},
    {"19.5:9 phone held sideways", 2340, 1080},
    {"4:3", 1440, 1080},
    {"1280 x 720 window", 1280, 720},
    {"resized to 800 x 600", 800, 600},
};

// The HUD's own widgets: every child of the HUD but the full panels the game opens over it.
class HudLayout : public CanvasScene {
protected:
    void SetUp() override {
        LoadHud();
        // The panels are switched off before the widgets are collected, so the activeSelf check
        // below leaves them out.
        for (const char* panel : {"EndRunPanel", "DeathPanel"}) {
            Named(panel).SetActive(false);
        }
        for (Transform* child : Named("HUD").transform().children()) {
            if (child->object().activeSelf()) {
                widgets.push_back(&child->object());
            }
        }
        // An empty or short list would let the loops in the tests pass without checking much.
        ASSERT_GE(widgets.size(), 8u);
    }

    // Rectangle i belongs to widgets[i], an order the tests use to name the widget that failed and
    // to compare the same pair across screens.
    std::vector<ScreenRect> RectsOn(const Screen& screen) {
        canvas->LayOut(screen.width, screen.height);
        std::vector<ScreenRect> rects;
        for (const SceneObject* widget : widgets) {
            rects.push_back(RectOf(*widget));
        }
        return rects;
    }

    std::vector<SceneObject*> widgets;
};

TEST_F(HudLayout, NoWidgetLeavesTheScreenAtAnyShape) {
    for (const Screen& screen : kScreens) {
        const std::vector<ScreenRect> rects = RectsOn(screen);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            EXPECT_TRUE(Inside(rects[i], static_cast<float>(screen.width), static_cast<float>(screen.height)))
                << widgets[i]->name() << " leaves the screen at " << screen.name;
        }
    }
}

TEST_F(HudLayout, WidgetsApartAtTheReferenceSizeStayApartAtEveryShape) {
    const std::vector<ScreenRect> reference = RectsOn(kScreens[0]);
    for (const Screen& screen : kScreens) {
        const std::vector<ScreenRect> rects = RectsOn(screen);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // Pairs that already overlap at the reference size are skipped, so only overlaps
                // caused by another shape count.
                if (!Overlap(reference[i], reference[j])) {
                    EXPECT_FALSE(Overlap(rects[i], rects[j]))
                        << widgets[i]->name() << " and " << widgets[j]->name() << " overlap at " << screen.name;
                }
            }
        }
    }
}

TEST_F(HudLayout, OpenPanelsAndTheirContentsStayOnScreenAtEveryShape) {
    for (const char* panel : {"EndRunPanel", "DeathPanel"}) {
        Named(panel).SetActive(true);
    }
    for (const Screen& screen : kScreens) {
        canvas->LayOut(screen.width, screen.height);
        // Goes through all laid-out nodes, not just the collected widgets, so whatever sits inside
        // the open panels is checked too.
        for (const ui::LaidOutNode& node : canvas->nodes()) {
            EXPECT_TRUE(Inside(node.rect, static_cast<float>(screen.width), static_cast<float>(screen.height)))
                << node.object->name() << " leaves the screen at " << screen.name;
        }
    }
}

TEST_F(HudLayout, TheReferenceResolutionIsDrawnAtItsAuthoredSize) {
    canvas->LayOut(1920, 1080);
    const ScreenRect score = RectOf(Named("Score"));
    EXPECT_FLOAT_EQ(score.size.x, 300.0f);
    EXPECT_FLOAT_EQ(score.size.y, 80.0f);
    // Y grows upwards, so this puts the label's centre 60 pixels below the top edge.
    EXPECT_FLOAT_EQ(score.min.y + score.size.y * 0.5f, 1080.0f - 60.0f);
}

TEST_F(HudLayout, TheInterfaceScaleMultipliesTheCanvasScaleWithinItsBounds) {
    struct Case {
        float uiScale;
        float factor;
    };
    // Scales are held between 0.75 and 1.5, so 3.0 acts as 1.5 and 0.1 as 0.75, while NaN counts
    // as 1.
    const Case cases[] = {{1.0f, 1.0f}, {1.5f, 1.5f}, {0.75f, 0.75f}, {3.0f, 1.5f}, {0.1f, 0.75f}, {kNaN(), 1.0f}};
    canvas->SetUiScale(1.0f);
    canvas->LayOut(1280, 720);
    const float plain = RectOf(Named("Score")).size.x;
    for (const Case& c : cases) {
        canvas->SetUiScale(c.uiScale);
        canvas->LayOut(1280, 720);
        EXPECT_NEAR(RectOf(Named("Score")).size.x, plain * c.factor, 0.01f) << c.uiScale;
    }
}

TEST_F(HudLayout, MatchingWidthOrHeightFollowsTheChosenSide) {
    auto* root = Named("HUD").GetComponent<Canvas>();
    ASSERT_NE(root, nullptr);
    struct Case {
        float match;
        float expectedScale; // 2340 x 1080 against 1920 x 1080
    };
    // Zero follows the width: 2340 / 1920 is 1.21875, which makes the 300 pixel label 365.625
    // wide. One follows the height, which is unchanged. Halfway is the geometric mean of the two,
    // about 1.104, and not their average.
    const Case cases[] = {{0.0f, 2340.0f / 1920.0f}, {1.0f, 1.0f}, {0.5f, std::sqrt(2340.0f / 1920.0f)}};
    for (const Case& c : cases) {
        root->matchWidthOrHeight = c.match;
        canvas->LayOut(2340, 1080);
        EXPECT_NEAR(RectOf(Named("Score")).size.x, 300.0f * c.expectedScale, 0.01f) << c.match;
    }
}

TEST(CanvasFrame, TheSafeAreaKeepsTheCanvasOutOfTheInsets) {
    Scene scene;
    auto& canvas = scene.CreateObject("Root").AddComponent<Canvas>();
    CanvasSettings settings;
    settings.safeLeft = 120.0f;
    settings.safeBottom = 30.0f;
    settings.safeRight = -5.0f; // nonsense counts as no inset
    const ui::CanvasFrame frame = ui::FrameFor(canvas, {2340.0f, 1080.0f}, settings);
    EXPECT_FLOAT_EQ(frame.area.min.x, 120.0f);
    EXPECT_FLOAT_EQ(frame.area.min.y, 30.0f);
    // 2340 less the 120 on the left. Taking the right inset of -5 at its word would give 2225.
    EXPECT_FLOAT_EQ(frame.area.size.x, 2220.0f);
    EXPECT_FLOAT_EQ(frame.area.size.y, 1050.0f);
}

TEST_F(CanvasScene, ARectangleWithANegativeOrNaNSizeIsLeftOutWithItsChildrenAndTheRestIsDrawn) {
    Load(nlohmann::json::array({CanvasRoot(nlohmann::json::array(
        {Widget("Broken", {0.5f, 0.5f}, {0, 0}, {100, 100}, {{{"type", "Panel"}}},
                nlohmann::json::array({Widget("Inner", {0.5f, 0.5f}, {0, 0}, {10, 10}, {{{"type", "Panel"}}})})),
         Widget("Fine", {0.5f, 0.5f}, {300, 0}, {100, 100}, {{{"type", "Panel"}}})}))}));
    auto* broken = Named("Broken").GetComponent<RectPlacement>();
    // NaN needs its own case because a "less than zero" test is false for it.
    for (const Vector2 size : {Vector2{-40.0f, 10.0f}, Vector2{kNaN(), 10.0f}}) {
        broken->size = size;
        // Build is used here and not LayOut because it also fills the draw list that is checked
        // below.
        canvas->Build(1920, 1080, 0.016f, drawn);
        EXPECT_FALSE(LaidOut(Named("Broken")));
        EXPECT_FALSE(LaidOut(Named("Inner")));
        EXPECT_TRUE(LaidOut(Named("Fine")));
        EXPECT_FALSE(drawn.empty());
    }
    // A valid size brings the rectangle back, so being left out must not outlast the frame in
    // which the size was wrong.
    broken->size = {100.0f, 100.0f};
    canvas->Build(1920, 1080, 0.016f, drawn);
    EXPECT_TRUE(LaidOut(Named("Broken")));
}

} // namespace
} // namespace dino::test
