#include <gtest/gtest.h>

#include "platform/Lighting.h"
#include "tests/platform/render/RenderTestScene.h"

namespace dino::test {
namespace {

struct CasterCase {
    const char* name;
    float scale;    // of the unit cube: 0.5 is food-sized (a bounding radius of 0.43 m), 3 tree-sized
    float distance; // ahead of the camera, metres
    bool casts;
};

// The level with the shadow map lets small things cast only within 20 m; everything here lies in
// the view and the light's box, so only size and distance decide.
TEST_F(RenderTest, SmallThingsCastOnlyWithinTheLevelsSmallCasterDistance) {
    std::vector<QualityLevelSettings> levels = Levels();
    levels[1].smallCasterDistance = 20.0f;
    InstallRenderWorld(scene, levels);
    SceneObject& sun = scene.CreateObject("Sun");
    sun.transform().SetRotation(Quaternion::Euler({45, 0, 0}));
    sun.AddComponent<DirectionalLight>().shadows = true;
    const CasterCase cases[] = {
        {"small and near", 0.5f, 10.0f, true},
        {"small, just inside the distance", 0.5f, 20.0f, true},
        {"small and past the distance", 0.5f, 30.0f, false},
        {"large and past the distance", 3.0f, 30.0f, true},
    };
    for (const CasterCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRenderer& cube = AddCube({0, 0, c.distance});
        cube.transform().SetLocalScale(Vector3::One() * c.scale);
        Build();
        ASSERT_TRUE(list.light.shadows);
        ASSERT_EQ(list.batches.size(), 1u);
        EXPECT_FALSE(list.batches[0].shadowOnly) << "still drawn in the view";
        EXPECT_EQ(list.batches[0].castsShadows, c.casts);
        scene.RemoveNow(cube.object());
    }
}

} // namespace
} // namespace dino::test
