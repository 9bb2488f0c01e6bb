/*
 * Tests a terrain collider with rays, spheres and trigger boxes, comparing the results with
 * heights computed independently. Smooth planes and ramps give answers that can be worked out by
 * hand, while random bumps are compared with a HeightSampleGrid built from the same terrain. The
 * tests place the terrain by its minimum corner, fill it through Grid and then query the world.
 * Some also step the world and read the journal, to confirm that the physics library's own
 * heightfield lies where the queries find the ground.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "PhysicsFixture.h"
#include "platform/Terrain.h"
#include "platform/internal/physics/ShapeMath.h"

namespace dino::test {
namespace {

// 65 samples along a side make 64 cells, so sample indices equal metres from the corner.
constexpr std::int32_t kResolution = 65;
constexpr float kSide = 64.0f; // one metre per cell
constexpr float kTall = 10.0f;
// Centres the terrain on x = z = 0, covering -32 to 32. The raised y makes a forgotten vertical
// offset show up in the heights.
const Vector3 kCorner{-32.0f, 2.0f, -32.0f};

// Builds the samples row by row, with the column running along x and the row along z. Each value
// is a fraction of the terrain's height, so 0.5 means 5 metres with kTall. Swapping the loops
// would turn the ramp test's slope onto the other axis.
std::vector<float> Grid(const std::function<float(int column, int row)>& fraction) {
    std::vector<float> fractions;
    for (int row = 0; row < kResolution; ++row) {
        for (int column = 0; column < kResolution; ++column) {
            fractions.push_back(fraction(column, row));
        }
    }
    return fractions;
}

class TerrainGround : public PhysicsTest {
protected:
    TerrainGround() : ground(Object("ground", kCorner)) {
        ground.SetLayer(6);
        terrain = &ground.AddComponent<Terrain>();
        terrain->size = {kSide, kTall, kSide};
        // A plane rising toward +x and +z: triangles and the bilinear height agree on it.
        terrain->SetHeights(kResolution, Grid([](int column, int row) { return (column + row) / 128.0f; }));
        ground.AddComponent<TerrainCollider>();
    }
    // With one metre per cell, the offset from the corner can stand in for column and row. At (0,
    // 0) this gives 2 + 10 * 64 / 128 = 7.
    float PlaneHeight(float x, float z) const {
        return kCorner.y + kTall * ((x - kCorner.x) + (z - kCorner.z)) / 128.0f;
    }

    SceneObject& ground;
    Terrain* terrain = nullptr;
};

TEST_F(TerrainGround, RaysDownHitTheGroundWithItsSlopeAsNormal) {
    RaycastHit hit;
    // The expected height here is 2 + 10 * (37 + 39) / 128 = 7.9375, about 42 below the start.
    // That is why a reach of 30 falls short further down.
    ASSERT_TRUE(world.Raycast({5.0f, 50.0f, 7.0f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, ground.GetComponent<TerrainCollider>());
    EXPECT_NEAR(hit.point.y, PlaneHeight(5.0f, 7.0f), 1e-3f);
    EXPECT_NEAR(hit.point.y, terrain->SampleHeight(hit.point), 1e-3f);
    EXPECT_NEAR(hit.distance, 50.0f - hit.point.y, 1e-3f);
    // The plane climbs 10 / 128 per metre along both x and z, and an upward normal of a height
    // surface is (-dx, 1, -dz) before normalising.
    const Vector3 slope = Vector3{-kTall / 128.0f, 1.0f, -kTall / 128.0f}.Normalized();
    EXPECT_NEAR(Dot(hit.normal, slope), 1.0f, 1e-4f);

    EXPECT_FALSE(world.Raycast({5.0f, 50.0f, 7.0f}, {0, -1, 0}, hit, 30.0f)) << "out of reach";
    EXPECT_FALSE(
        world.Raycast({5.0f, 50.0f, 7.0f}, {0, -1, 0}, hit, std::numeric_limits<float>::infinity(), LayerMask::Of(0)));
    EXPECT_FALSE(world.Raycast({40.0f, 50.0f, 7.0f}, {0, -1, 0}, hit)) << "beside the terrain";
}

TEST_F(TerrainGround, TheGroundFollowsTheTerrainsPositionAndData) {
    // Moved without a step, so the cast itself must use the new position.
    ground.transform().SetPosition(kCorner + Vector3{0.0f, 5.0f, 0.0f});
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({0.0f, 50.0f, 0.0f}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, PlaneHeight(0.0f, 0.0f) + 5.0f, 1e-3f);

    terrain->SetHeights(kResolution, Grid([](int, int) { return 0.5f; }));
    world.PhysicsStep(scene);
    ASSERT_TRUE(world.Raycast({0.0f, 50.0f, 0.0f}, {0, -1, 0}, hit));
    // Corner 2, plus the move of 5, plus half of the full height, makes 12.
    EXPECT_NEAR(hit.point.y, kCorner.y + 5.0f + 0.5f * kTall, 1e-3f);
}

TEST_F(TerrainGround, SpheresTouchTheGroundOnlyWhenTheyReachIt) {
    const float ground0 = PlaneHeight(0.0f, 0.0f);
    // The plane tilts only a little, so 1.01 straight above the ground is still clear of it.
    EXPECT_TRUE(world.CheckSphere({0.0f, ground0 + 0.99f, 0.0f}, 1.0f));
    // The shortest distance to the plane is the vertical gap times the cosine of the tilt, about
    // 0.994. So 1.01 becomes about 1.004, just more than the radius.
    EXPECT_FALSE(world.CheckSphere({0.0f, ground0 + 1.01f, 0.0f}, 1.0f));
    EXPECT_FALSE(world.CheckSphere({0.0f, ground0 + 0.99f, 0.0f}, 1.0f, LayerMask::Of(0)));
    std::vector<Collider*> found;
    world.OverlapSphere({0.0f, ground0, 0.0f}, 0.1f, found);
    EXPECT_EQ(found, (std::vector<Collider*>{ground.GetComponent<TerrainCollider>()}));
}

TEST_F(PhysicsTest, SpheresBesideASteepRampTouchItsSide) {
    SceneObject& ground = Object("ground", kCorner);
    Terrain& terrain = ground.AddComponent<Terrain>();
    terrain.size = {kSide, kTall, kSide};
    // Flat up to column 32, then a one-metre ramp up to full height.
    terrain.SetHeights(kResolution, Grid([](int column, int) { return column <= 32 ? 0.0f : 1.0f; }));
    ground.AddComponent<TerrainCollider>();
    const float rampFoot = kCorner.x + 32.0f;
    // 1.5 above the flat ground (too high to touch it straight down) but 0.65 from the ramp.
    EXPECT_TRUE(world.CheckSphere({rampFoot - 0.5f, kCorner.y + 1.5f, 0.0f}, 1.0f));
    EXPECT_FALSE(world.CheckSphere({rampFoot - 2.0f, kCorner.y + 1.5f, 0.0f}, 1.0f));
    EXPECT_FALSE(world.CheckSphere({rampFoot - 0.5f, kCorner.y + 50.0f, 0.0f}, 1.0f));
}

// Ground with an independent random height at each sample, where the two triangles of a cell
// generally do not lie in one plane. A bilinear height would therefore differ from the real
// surface, so these tests compare with Surface. The fixed seeds repeat the same run with a given
// standard library.
class RoughGround : public PhysicsTest {
protected:
    RoughGround() : ground(Object("ground", kCorner)) {
        Terrain& terrain = ground.AddComponent<Terrain>();
        terrain.size = {kSide, kTall, kSide};
        std::mt19937 random(7);
        std::uniform_real_distribution<float> bumps(0.4f, 0.5f); // up to a metre between samples
        terrain.SetHeights(kResolution, Grid([&](int, int) { return bumps(random); }));
        ground.AddComponent<TerrainCollider>();
        // Taken after SetHeights, so that the grid describes the same samples as the collider.
        grid = HeightSampleGrid::From(terrain);
    }
    // The grid works in terrain coordinates, so the corner is subtracted going in and its height
    // added coming out. The point must lie over the terrain.
    float Surface(const Vector3& world) const {
        return kCorner.y + grid.SurfaceHeight(world.x - kCorner.x, world.z - kCorner.z);
    }

    SceneObject& ground;
    HeightSampleGrid grid;
    std::mt19937 random{3};
    std::uniform_real_distribution<float> across{0.0f, kSide};
};

TEST_F(RoughGround, RaysSpheresAndTheLibrarysContactsSeeTheSameTriangles) {
    // A tiny trigger on a body, so that touching the ground is reported. Its half height of 0.01
    // makes the contact a close test of where the surface is.
    SceneObject& probe = Object("probe");
    Body(probe);
    Box(probe, {0.02f, 0.02f, 0.02f}, true);
    Log(probe);
    for (int i = 0; i < 100; ++i) {
        const Vector3 above = kCorner + Vector3{across(random), 50.0f, across(random)};
        RaycastHit hit;
        ASSERT_TRUE(world.Raycast(above, {0, -1, 0}, hit));
        ASSERT_NEAR(hit.point.y, Surface(hit.point), 1e-3f) << "at " << hit.point.x << ", " << hit.point.z;
        EXPECT_TRUE(world.CheckSphere(hit.point + Vector3{0.0f, 0.04f, 0.0f}, 0.05f));
        // Neighbouring samples differ by at most a metre, so the slope is at most 1 along each
        // axis. The true distance is then at least 0.1 / sqrt(3), about 0.058, which still clears
        // the radius.
        EXPECT_FALSE(world.CheckSphere(hit.point + Vector3{0.0f, 0.1f, 0.0f}, 0.05f));
        // The library tests boxes against its own heightfield: it must stand where ours does.
        probe.transform().SetPosition(hit.point + Vector3{0.0f, 0.05f, 0.0f});
        // An exit event is allowed here, because the previous round left the probe in the ground.
        for (const std::string& event : Step()) {
            EXPECT_EQ(event.find("probe+"), std::string::npos) << "clear of the ground at " << i;
            EXPECT_EQ(event.find("probe="), std::string::npos) << "clear of the ground at " << i;
        }
        // Lifting the probe ended the old pair, so each round must report a new enter and not a
        // stay.
        probe.transform().SetPosition(hit.point);
        EXPECT_EQ(Step(), (Journal{"probe+ground"})) << "straddling the ground at " << i;
    }
}

TEST_F(RoughGround, SlantedRaysStopAtTheFirstCrossing) {
    std::uniform_real_distribution<float> lean(-1.0f, 1.0f);
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        // Starts 6 to 9 metres above the corner while the bumps peak at 5, so each ray begins
        // above ground.
        const Vector3 from =
            kCorner + Vector3{across(random), kTall * 0.5f + 1.0f + 3.0f * std::fabs(lean(random)), across(random)};
        const Vector3 direction = Vector3{lean(random), -0.3f + 0.2f * lean(random), lean(random)}.Normalized();
        RaycastHit hit;
        const bool found = world.Raycast(from, direction, hit, 80.0f);
        // Stops a centimetre short of the hit, since the ray is meant to reach the surface there.
        // Without a hit the whole reach is walked.
        const float checked = found ? hit.distance - 0.01f : 80.0f;
        if (found) {
            ++hits;
            ASSERT_NEAR(hit.point.y, Surface(hit.point), 2e-3f);
            EXPECT_LT(Dot(hit.normal, direction), 0.0f) << "the normal faces the ray";
        }
        // Every point of the ray before the hit (or all of it, when nothing was hit) is above ground.
        for (float t = 0.0f; t < checked; t += 0.05f) {
            const Vector3 p = from + direction * t;
            const Vector3 local = p - kCorner;
            // There is no surface to compare with outside the terrain's square, and a ray may
            // leave it.
            if (local.x >= 0.0f && local.x <= kSide && local.z >= 0.0f && local.z <= kSide) {
                ASSERT_GT(p.y, Surface(p) - 1e-3f) << "ray " << i << " went under the ground at " << t;
            }
        }
    }
    EXPECT_GT(hits, 150) << "most rays lean down into the ground";
}

TEST_F(RoughGround, RaysFromBelowHitTheUndersideAndLevelRaysHitTheSides) {
    RaycastHit hit;
    const Vector3 under = kCorner + Vector3{20.0f, -5.0f, 20.0f};
    ASSERT_TRUE(world.Raycast(under, {0, 1, 0}, hit));
    EXPECT_NEAR(hit.point.y, Surface(hit.point), 1e-3f);
    EXPECT_LT(hit.normal.y, 0.0f);
    // A level ray at a height the bumps reach meets one of them.
    const Vector3 level = kCorner + Vector3{-1.0f, kTall * 0.45f, 30.5f};
    ASSERT_TRUE(world.Raycast(level, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.point.y, kCorner.y + kTall * 0.45f, 1e-4f);
    EXPECT_NEAR(hit.point.y, Surface(hit.point), 2e-3f);
}

TEST_F(PhysicsTest, ATerrainColliderWaitsForItsTerrain) {
    SceneObject& ground = Object("ground", kCorner);
    // The collider is added before the terrain on purpose: it must stay unhittable until both a
    // Terrain and its heights exist, then begin to work without being added again.
    TerrainCollider& collider = ground.AddComponent<TerrainCollider>();
    RaycastHit hit;
    EXPECT_FALSE(world.Raycast({0.0f, 50.0f, 0.0f}, {0, -1, 0}, hit)) << "no Terrain yet";
    Terrain& terrain = ground.AddComponent<Terrain>();
    terrain.size = {kSide, kTall, kSide};
    EXPECT_FALSE(world.Raycast({0.0f, 50.0f, 0.0f}, {0, -1, 0}, hit)) << "no heights yet";
    terrain.SetHeights(kResolution, Grid([](int, int) { return 0.2f; }));
    ASSERT_TRUE(world.Raycast({0.0f, 50.0f, 0.0f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, &collider);
    EXPECT_NEAR(hit.point.y, kCorner.y + 2.0f, 1e-3f);
    const Bounds bounds = collider.bounds();
    EXPECT_NEAR(bounds.min().x, kCorner.x, 1e-4f);
    EXPECT_NEAR(bounds.max().z, kCorner.z + kSide, 1e-4f);
    EXPECT_NEAR(bounds.max().y, kCorner.y + 2.0f, 1e-4f);
}

TEST_F(PhysicsTest, AKinematicTriggerReportsTheGround) {
    SceneObject& ground = Object("ground", kCorner);
    Terrain& terrain = ground.AddComponent<Terrain>();
    terrain.size = {kSide, kTall, kSide};
    terrain.SetHeights(kResolution, Grid([](int, int) { return 0.0f; }));
    ground.AddComponent<TerrainCollider>();
    // The box is 1 high, so its bottom starts at 0.4 - 0.5 = -0.1 relative to the flat ground.
    SceneObject& range = Object("range", {0.0f, kCorner.y + 0.4f, 0.0f});
    Body(range);
    Box(range, {2.0f, 1.0f, 2.0f}, true);
    Log(range);
    EXPECT_EQ(Step(), (Journal{"range+ground"}));
    range.transform().Translate({0.0f, 0.2f, 0.0f}); // bottom at +0.1: clear of the ground
    EXPECT_EQ(Step(), (Journal{"range-ground"}));
}

} // namespace
} // namespace dino::test
