/*
 * Checks the arithmetic that turns anchors, pivot, position and size into a rect, first against a
 * given parent and then through a chain of scene objects. Anchors are fractions of the parent, and
 * size is added to the span between them, so equal anchors give a fixed size and separate ones
 * stretch. The y axis points up, with min as the lower left corner.
 */
#include "platform/Widgets.h"

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace dino::test {
namespace {

struct PlacementCase {
    const char* what;
    Vector2 anchorMin;
    Vector2 anchorMax;
    Vector2 pivot;
    Vector2 position;
    Vector2 size;
    ScreenRect expected;
};

TEST(RectPlacement, ResolvesInsideItsParent) {
    const ScreenRect parent{{100.0f, 50.0f}, {800.0f, 400.0f}};
    // In the first row the anchor point is 100 + 0.5 * 800 = 500 across and 50 + 0.5 * 400 = 250
    // up; taking off half the size gives (400, 200). In the stretched row the size is 800 - 20 by
    // 400 - 20, centred on the same point.
    const PlacementCase cases[] = {
        {"centred, fixed size",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.0f, 0.0f},
         {200.0f, 100.0f},
         {{400.0f, 200.0f}, {200.0f, 100.0f}}},
        {"bottom-left corner, offset in",
         {0.0f, 0.0f},
         {0.0f, 0.0f},
         {0.0f, 0.0f},
         {20.0f, 10.0f},
         {64.0f, 64.0f},
         {{120.0f, 60.0f}, {64.0f, 64.0f}}},
        {"top-right corner, pivot at its own top-right",
         {1.0f, 1.0f},
         {1.0f, 1.0f},
         {1.0f, 1.0f},
         {-8.0f, -8.0f},
         {50.0f, 30.0f},
         {{842.0f, 412.0f}, {50.0f, 30.0f}}},
        {"stretched with a 10 pixel margin",
         {0.0f, 0.0f},
         {1.0f, 1.0f},
         {0.5f, 0.5f},
         {0.0f, 0.0f},
         {-20.0f, -20.0f},
         {{110.0f, 60.0f}, {780.0f, 380.0f}}},
        {"stretched across the bottom, 40 high",
         {0.0f, 0.0f},
         {1.0f, 0.0f},
         {0.5f, 0.0f},
         {0.0f, 0.0f},
         {0.0f, 40.0f},
         {{100.0f, 50.0f}, {800.0f, 40.0f}}},
    };
    for (const PlacementCase& c : cases) {
        RectPlacement placement;
        placement.anchorMin = c.anchorMin;
        placement.anchorMax = c.anchorMax;
        placement.pivot = c.pivot;
        placement.position = c.position;
        placement.size = c.size;
        const ScreenRect rect = placement.Resolve(parent);
        EXPECT_EQ(rect.min, c.expected.min) << c.what;
        EXPECT_EQ(rect.size, c.expected.size) << c.what;
    }
}

TEST(RectPlacement, ScreenRectGoesThroughTheNearestPlacedAncestor) {
    Scene scene;
    SceneObject& hud = scene.CreateObject("hud");
    RectPlacement& bar = hud.AddComponent<RectPlacement>();
    bar.anchorMin = {0.0f, 1.0f};
    bar.anchorMax = {1.0f, 1.0f};
    bar.pivot = {0.5f, 1.0f};
    bar.size = {0.0f, 100.0f}; // a 100 pixel strip along the top
    // This object has no placement, so the label inside it must resolve against the strip above
    // it.
    SceneObject& group = scene.CreateObject("unplaced group", &hud.transform());
    SceneObject& score = scene.CreateObject("score", &group.transform());
    RectPlacement& label = score.AddComponent<RectPlacement>();
    label.anchorMin = label.anchorMax = label.pivot = {0.0f, 0.0f};
    label.position = {10.0f, 10.0f};
    label.size = {200.0f, 50.0f};

    const ScreenRect rect = label.ScreenRectOn({1280.0f, 720.0f});

    // The strip covers y 620 to 720 on a screen 720 high, so an offset of 10 from its lower left
    // corner gives (10, 630).
    EXPECT_EQ(rect.min, (Vector2{10.0f, 630.0f}));
    EXPECT_EQ(rect.size, (Vector2{200.0f, 50.0f}));
    // The label's upper right corner is (10 + 200, 630 + 50) = (210, 680).
    EXPECT_TRUE(rect.Contains({210.0f, 680.0f})) << "edges count as inside";
    EXPECT_FALSE(rect.Contains({210.1f, 680.0f}));
    EXPECT_FALSE(rect.Contains({100.0f, 629.0f}));
}

TEST(RectPlacement, LoadingRefusesNonFiniteNumbers) {
    const ComponentType& type = TypeOf<RectPlacement>();
    RectPlacement placement;
    // A placement with default values must load without an error, which shows that the refusal
    // below comes from the infinite size.
    EXPECT_EQ(type.afterLoad(placement, {}), "");
    placement.size.y = kInfinity;
    EXPECT_NE(type.afterLoad(placement, {}), "");
}

} // namespace
} // namespace dino::test
