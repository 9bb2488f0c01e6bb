// The grid culls cells of mesh renderers before any one of them is tested: a cell it culls must
// never hold a sphere the test of that sphere alone would keep, and a cell it finds inside the view
// never one the test would cull, however the spheres came and went.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "platform/DrawList.h"
#include "platform/Scene.h"
#include "platform/internal/render/CullGrid.h"
#include "platform/internal/render/RenderWorldState.h"
#include "platform/internal/render/SceneDraws.h"

namespace dino::test {
namespace {

struct Probe {
    Vector3 center;
    float radius = 1.0f;
    bool drawable = true;
};

// A view from `eye`, turned by `yaw` and `pitch` (degrees), reaching `reach` metres, with a sun
// casting along `light` when `shadows`.
struct View {
    Vector3 eye;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float reach = 120.0f;
    bool shadows = false;
    Vector3 light{0.3f, -0.8f, 0.5f};
};

glm::vec3 Glm(const Vector3& v) {
    return {v.x, v.y, v.z};
}

class CullGridTest : public ::testing::Test {
protected:
    render::BuildContext ContextFor(const View& view) {
        const Quaternion turn = Quaternion::Euler({view.pitch, view.yaw, 0.0f});
        const Vector3 forward = turn * Vector3::Forward();
        const glm::mat4 look = glm::lookAtLH(Glm(view.eye), Glm(view.eye + forward), glm::vec3(0, 1, 0));
        const glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 1000.0f);
        const Vector3 light = view.light.Normalized();
        const Vector3 sunAt = view.eye + forward * 30.0f - light * 100.0f;
        const glm::mat4 sunLook = glm::lookAtLH(Glm(sunAt), Glm(sunAt + light), glm::vec3(0, 0, 1));
        const glm::mat4 sunBox = glm::orthoLH_NO(-45.0f, 45.0f, -45.0f, 45.0f, 0.0f, 200.0f);
        return {scene,      state, list,         render::Frustum(projection * look), view.eye,
                view.reach, false, view.shadows, render::Frustum(sunBox * sunLook),  light,
                40.0f};
    }

    void Place(std::uint32_t slot) {
        const Probe& probe = probes[slot];
        grid.Place(slot, probe.drawable, probe.center, probe.radius);
    }

    // What the cells found of the slots in one view.
    struct Found {
        int culled = 0;       // slots culled by their cells
        int inside = 0;       // slots kept by their cells without a test of their own
        int shrunkInside = 0; // smaller spheres of those, found still inside
    };

    // A cell may cull a slot only when the slot's own sphere test would cull it, and keep it
    // untested only when the test would keep it.
    Found ExpectCellsAgreeWithTheSphereTest(const View& view) {
        const render::BuildContext context = ContextFor(view);
        grid.Test(context);
        Found found;
        for (std::uint32_t slot = 0; slot < probes.size(); ++slot) {
            const Probe& probe = probes[slot];
            EXPECT_EQ(grid.InCell(slot), probe.drawable) << "slot " << slot;
            if (!probe.drawable) {
                continue;
            }
            const render::CullGrid::Sight sight = grid.SightOf(slot);
            if (sight == render::CullGrid::Sight::Partly) {
                continue;
            }
            const bool culled = sight == render::CullGrid::Sight::Culled;
            found.culled += culled ? 1 : 0;
            found.inside += culled ? 0 : 1;
            EXPECT_EQ(render::SphereMayShow(context, probe.center, probe.radius), !culled)
                << "slot " << slot << " at " << probe.center.x << ", " << probe.center.y << ", " << probe.center.z
                << " radius " << probe.radius;
            // A pickup's box, made after the test, inside the sphere around its pivot.
            const Vector3 shrunk = probe.center + Vector3{probe.radius * 0.25f, 0.0f, 0.0f};
            if (grid.KeptInside(slot, shrunk, probe.radius * 0.5f)) {
                ++found.shrunkInside;
                EXPECT_TRUE(render::SphereMayShow(context, shrunk, probe.radius * 0.5f)) << "slot " << slot;
            }
        }
        return found;
    }

    Scene scene;
    RenderWorldState state;
    DrawList list;
    render::CullGrid grid;
    std::vector<Probe> probes;
};

// A field over many cells, changed round after round as a grove changes: pickups shrinking to
// their box and growing back to the sphere around their pivot, things moved a little or far
// across the field, switched off and on, slots dropped at the end and filled again, a few spheres
// far out or not finite. After each round, views from all over the field, with and without the
// sun's shadows, each with the bounds grown as they came and made tight.
TEST_F(CullGridTest, ACellCullsOrKeepsItsSpheresOnlyAsTheSphereTestWould) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-300.0f, 300.0f);
    std::uniform_real_distribution<float> height(-5.0f, 25.0f);
    std::uniform_real_distribution<float> size(0.2f, 3.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto scatter = [&] {
        Probe probe{{across(random), height(random), across(random)}, size(random)};
        if (unit(random) < 0.02f) {
            probe.radius = 20.0f + 60.0f * unit(random); // a rock face, a big pickup's swing
        }
        return probe;
    };
    probes.resize(3000);
    for (Probe& probe : probes) {
        probe = scatter();
    }
    probes[17].center = {2.0e4f, 0.0f, 0.0f};
    probes[18].center = {std::nanf(""), 0.0f, 0.0f};
    probes[19].radius = std::numeric_limits<float>::infinity();
    grid.Resize(probes.size());
    for (std::uint32_t slot = 0; slot < probes.size(); ++slot) {
        Place(slot);
    }
    Found total;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        for (std::uint32_t slot = 20; slot < probes.size(); ++slot) {
            Probe& probe = probes[slot];
            const float pick = unit(random);
            if (pick < 0.05f) {
                probe.center = probe.center + Vector3{unit(random) - 0.5f, 0.0f, unit(random) - 0.5f} * 6.0f;
            } else if (pick < 0.08f) {
                probe = scatter();
            } else if (pick < 0.10f) {
                probe.radius *= unit(random) < 0.5f ? 0.5f : 1.8f;
            } else if (pick < 0.12f) {
                probe.drawable = !probe.drawable;
            } else {
                continue;
            }
            Place(slot);
        }
        if (round % 5 == 4) {
            // The last slots leave (a removal shortens the list) and newcomers fill them.
            grid.Resize(probes.size() - 200);
            grid.Resize(probes.size());
            for (std::uint32_t slot = static_cast<std::uint32_t>(probes.size()) - 200; slot < probes.size(); ++slot) {
                probes[slot] = scatter();
                Place(slot);
            }
        }
        for (const bool tight : {false, true}) {
            if (tight) {
                grid.Tighten([&](std::uint32_t slot) {
                    return render::Sphere{probes[slot].center, probes[slot].radius};
                });
            }
            for (int look = 0; look < 6; ++look) {
                View view;
                view.eye = {across(random) * 0.5f, 2.0f + 10.0f * unit(random), across(random) * 0.5f};
                view.yaw = 360.0f * unit(random);
                view.pitch = 40.0f * unit(random) - 20.0f;
                view.reach = 60.0f + 200.0f * unit(random);
                view.shadows = look % 2 == 1;
                const Found found = ExpectCellsAgreeWithTheSphereTest(view);
                total.culled += found.culled;
                total.inside += found.inside;
                total.shrunkInside += found.shrunkInside;
            }
        }
    }
    EXPECT_GT(total.culled, 0) << "no view culled any cell: the checks above checked nothing";
    EXPECT_GT(total.inside, 0) << "no cell lay inside any view: the checks above checked nothing";
    EXPECT_GT(total.shrunkInside, 0);
}

// A cell found inside the view, then grown by a sphere placed into it after the test, is no longer
// taken as inside: what the test found held for the box it tested.
TEST_F(CullGridTest, ACellGrownAfterTheTestNoLongerKeepsSpheresUntested) {
    probes = {{{0.5f, 0.0f, 30.5f}, 0.5f}, {{0.5f, 0.0f, 30.5f}, 40.0f, false}};
    grid.Resize(probes.size());
    Place(0);
    Place(1);
    View view;
    ASSERT_EQ(ExpectCellsAgreeWithTheSphereTest(view).inside, 1);
    ASSERT_TRUE(grid.KeptInside(0, probes[0].center, probes[0].radius));
    probes[1].drawable = true; // reaches out of the view, in the same cell
    Place(1);
    EXPECT_FALSE(grid.KeptInside(0, probes[0].center, probes[0].radius));
    EXPECT_FALSE(grid.KeptInside(1, probes[1].center, probes[1].radius));
}

// Far from the origin the tests round by more than the grid's margin: every sphere is tested.
TEST_F(CullGridTest, ACameraFarOutCullsNoCell) {
    probes = {{{2.0e4f, 0.0f, 2.0e4f + 500.0f}, 1.0f}, {{2.0e4f, 0.0f, 2.0e4f - 500.0f}, 1.0f}};
    grid.Resize(probes.size());
    Place(0);
    Place(1);
    View view;
    view.eye = {2.0e4f, 2.0f, 2.0e4f};
    const Found found = ExpectCellsAgreeWithTheSphereTest(view);
    EXPECT_EQ(found.culled, 0);
    EXPECT_EQ(found.inside, 0);
}

} // namespace
} // namespace dino::test
