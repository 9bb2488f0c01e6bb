/*
 * Checks widgets that hang on world objects instead of a canvas: they are projected through the
 * camera and drawn into the same list as the rest of the interface. The fixture builds one enemy
 * with a bar and a label, and the helper moves it and rebuilds the frame. Nothing else in the
 * scene draws, so the vertices in the list are those of the two widgets.
 */
#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "platform/Camera.h"

namespace dino::test {
namespace {

// An enemy's health bar and level label floating over it, with no canvas above them, seen by a
// camera at the origin looking along +z.
class WorldWidgets : public CanvasScene {
protected:
    void SetUp() override {
        Load(nlohmann::json::array());
        scene.CreateObject("Eye").AddComponent<Camera>();
        enemy = &scene.CreateObject("Enemy");
        SceneObject& bar = scene.CreateObject("HealthBar", &enemy->transform());
        bar.AddComponent<Slider>().showHandle = false;
        bar.transform().SetLocalPosition({0.0f, 3.0f, 0.0f});
        scene.CreateObject("LevelLabel", &enemy->transform()).AddComponent<TextLabel>().SetText("7");
    }

    // Some callers need only the rebuilt list and ignore the count. Each Build has to start the
    // list afresh, or vertices from the last position would be counted again.
    std::size_t VerticesWithEnemyAt(Vector3 position) {
        enemy->transform().SetPosition(position);
        canvas->Build(1280, 720, 0.016f, drawn);
        return drawn.vertices.size();
    }

    SceneObject* enemy = nullptr;
};

TEST_F(WorldWidgets, AreDrawnInFrontOfTheCameraAndLeftOutBehindItOrTooFarAway) {
    canvas->SetWorldLabelDistance(60.0f);
    struct Case {
        const char* where;
        Vector3 position;
        bool drawn;
    };
    // The limit is 60, so 80 ahead is too far, while (6, 0, 20) is about 20.9 away and is drawn. A
    // false row needs both bar and label to be gone.
    const Case cases[] = {
        {"ahead", {0.0f, 0.0f, 12.0f}, true},
        {"behind", {0.0f, 0.0f, -12.0f}, false},
        {"past the label distance", {0.0f, 0.0f, 80.0f}, false},
        {"ahead to the side", {6.0f, 0.0f, 20.0f}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VerticesWithEnemyAt(c.position) > 0, c.drawn) << c.where;
    }
}

TEST_F(WorldWidgets, ShrinkWithDistanceAndSitOverTheirObject) {
    VerticesWithEnemyAt({0.0f, 0.0f, 10.0f});
    // The limits start reversed so that the first vertex replaces both.
    float nearMinX = 1e9f, nearMaxX = -1e9f;
    for (const UiVertex& v : drawn.vertices) {
        nearMinX = std::min(nearMinX, v.position.x);
        nearMaxX = std::max(nearMaxX, v.position.x);
    }
    VerticesWithEnemyAt({0.0f, 0.0f, 30.0f});
    float farMinX = 1e9f, farMaxX = -1e9f;
    for (const UiVertex& v : drawn.vertices) {
        farMinX = std::min(farMinX, v.position.x);
        farMaxX = std::max(farMaxX, v.position.x);
    }
    EXPECT_LT(farMaxX - farMinX, nearMaxX - nearMinX);
    // The enemy has x = 0, straight ahead of the camera, so its widgets centre on half the screen
    // width, 1280 / 2 = 640.
    EXPECT_NEAR((nearMinX + nearMaxX) * 0.5f, 640.0f, 2.0f) << "centred over an object straight ahead";
}

} // namespace
} // namespace dino::test
