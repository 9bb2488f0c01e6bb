// The loose sphere that culls moved renderers before their matrices are made must hold the box the
// exact test would use, or a renderer would vanish that the exact test draws.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/internal/render/RenderMath.h"

namespace dino::test {
namespace {

struct Placement {
    std::string name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    render::Box local;
};

TEST(PlacedSphereTest, HoldsEveryCornerOfTheWorldBoxOfAnyPlacement) {
    const std::vector<Placement> placements = {
        {"unturned", {1, 2, 3}, Quaternion::Identity(), {1, 1, 1}, {{0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}}},
        {"turned about up, box off its pivot",
         {10, 0, 40},
         Quaternion::AngleAxis(37.0f, Vector3::Up()),
         {1, 1, 1},
         {{2, 0.3f, -1}, {0.2f, 0.3f, 0.1f}}},
        {"turned on a slant, stretched",
         {-5, 3, 200},
         Quaternion::Euler({30, 45, 60}),
         {4, 0.5f, 2},
         {{0, 1, 0}, {1, 2, 0.25f}}},
        {"mirrored", {0, 0, 0}, Quaternion::Euler({10, 200, 5}), {-1, 2, -3}, {{1, 1, 1}, {0.5f, 0.1f, 2}}},
        {"a point", {7, 7, 7}, Quaternion::Euler({45, 45, 0}), {1, 1, 1}, {{0.5f, 0, 0}, {0, 0, 0}}},
        {"the worst diagonal", {0, 0, 0}, Quaternion::LookRotation({1, 1, 1}), {1, 1, 1}, {{0, 0, 0}, {1, 1, 1}}},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        const render::Sphere sphere =
            render::PlacedSphere(p.position, p.rotation, p.scale, p.local, p.local.extents.Length());
        const render::Box world = render::TransformBox(render::Compose(p.position, p.rotation, p.scale), p.local);
        for (const float sx : {-1.0f, 1.0f}) {
            for (const float sy : {-1.0f, 1.0f}) {
                for (const float sz : {-1.0f, 1.0f}) {
                    const Vector3 corner =
                        world.center + Vector3{sx * world.extents.x, sy * world.extents.y, sz * world.extents.z};
                    EXPECT_LE(Distance(corner, sphere.center), sphere.radius);
                }
            }
        }
        // ... and the sphere around that box, which the build tests before the box itself.
        EXPECT_LE(Distance(world.center, sphere.center) + world.extents.Length(), sphere.radius);
    }
}

} // namespace
} // namespace dino::test
