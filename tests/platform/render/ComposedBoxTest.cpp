// A mesh renderer's matrix and box are worked out together, in registers: they must be the very
// floats Compose and TransformBox give, or a renderer placed this way would be drawn and culled
// unlike one placed the other way.
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "platform/internal/render/ComposedBox.h"
#include "platform/internal/render/RenderMath.h"

namespace dino::test {
namespace {

struct Placement {
    const char* name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    render::Box local;
};

TEST(ComposedBoxTest, TheMatrixAndBoxAreTheOnesComposeAndTransformBoxGive) {
    const Placement placements[] = {
        {"unturned", {1, 2, 3}, Quaternion::Identity(), {1, 1, 1}, {{0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}}},
        {"turned and stretched",
         {-40.5f, 0.25f, 120.75f},
         Quaternion::Euler({10, 37, -5}),
         {0.6f, 1.4f, 2.2f},
         {{0.1f, -0.3f, 0.7f}, {1.2f, 0.4f, 0.9f}}},
        {"mirrored", {3, -1, 7}, Quaternion::Euler({0, 200, 80}), {-1, 1, 0.5f}, {{0, 0, 0}, {2, 1, 3}}},
        {"spun about a tilted axis, far out",
         {812.3f, 41.7f, -633.9f},
         (Quaternion::AngleAxis(123.0f, Vector3{1, 2, 3}.Normalized()) * Quaternion::Euler({5, 0, 0})).Normalized(),
         {0.6f, 0.6f, 0.6f},
         {{0.05f, 0.4f, -0.02f}, {0.33f, 0.41f, 0.29f}}},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        const render::ComposedBox together = render::ComposeWithBox(p.position, p.rotation, p.scale, p.local);
        const Matrix4x4 world = render::Compose(p.position, p.rotation, p.scale);
        const render::Box box = render::TransformBox(world, p.local);
        EXPECT_EQ(together.world, world);
        EXPECT_EQ(together.box.center, box.center);
        EXPECT_EQ(together.box.extents, box.extents);
    }
}

// Sums of terms far apart in size round differently when taken in another order: placements of
// every size, turned every way, so that any change of the arithmetic's order shows.
TEST(ComposedBoxTest, PlacementsOfEverySizeGiveTheSameFloats) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> exponent(-4.0f, 4.0f);
    const auto sized = [&] { return unit(random) * std::pow(10.0f, exponent(random)); };
    int differing = 0;
    for (int i = 0; i < 2000; ++i) {
        const Vector3 position{sized(), sized(), sized()};
        const Quaternion rotation = Quaternion{unit(random), unit(random), unit(random), unit(random)}.Normalized();
        const Vector3 scale{sized(), sized(), sized()};
        const render::Box local{{sized(), sized(), sized()}, {std::abs(sized()), std::abs(sized()), std::abs(sized())}};
        const render::ComposedBox together = render::ComposeWithBox(position, rotation, scale, local);
        const Matrix4x4 world = render::Compose(position, rotation, scale);
        const render::Box box = render::TransformBox(world, local);
        differing +=
            together.world == world && together.box.center == box.center && together.box.extents == box.extents ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace dino::test
