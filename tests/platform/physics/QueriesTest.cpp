/*
 * Checks ray casts, sphere overlaps and sphere checks against boxes, spheres and capsules whose
 * surfaces can be worked out by hand. The two fixtures lay out fixed scenes in their constructors,
 * and the tests query them straight away, without stepping the world first, so the queries
 * themselves must pick up new, moved, disabled or inactive colliders. Table-driven tests walk a
 * list of cases, and where each case needs a world of its own they build a new Stage. The last
 * test covers refused arguments and reads the log file back to count the messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "PhysicsFixture.h"
#include "platform/Log.h"

namespace dino::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Leaves room for float rounding but stays well below the 0.1 steps that separate a hit from a
// miss in the tables.
constexpr float kNear = 1e-3f;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = kNear) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Three colliders in a row along +z: the trigger sphere fills z 2.5 to 3.5, the near box 4.5 to
// 5.5 and the far box 9.5 to 10.5. The sphere has a layer of its own so that a mask can look past
// it. It must be created first, because a test below fetches it as the first object with the
// shared tag.
class Rays : public PhysicsTest {
protected:
    Rays() {
        SceneObject& t = Object("trigger", {0.0f, 0.0f, 3.0f});
        t.SetLayer(2);
        Sphere(t, 0.5f, true);
        SceneObject& n = Object("near", {0.0f, 0.0f, 5.0f});
        n.SetLayer(1);
        Box(n, {1.0f, 1.0f, 1.0f});
        SceneObject& f = Object("far", {0.0f, 0.0f, 10.0f});
        f.SetLayer(1);
        Box(f, {1.0f, 1.0f, 1.0f});
    }
};

TEST_F(Rays, HitTheNearestColliderOnTheMaskWithinReach) {
    struct Case {
        const char* name;
        Vector3 origin;
        Vector3 direction;
        float maxDistance;
        LayerMask mask;
        const char* expected; // null: no hit
        float distance;
    };
    // Expected distances run from the origin to the first face on the mask: 3 - 0.5 = 2.5 for the
    // sphere, 5 - 0.5 = 4.5 for the near box. A ray starting inside a collider passes over it, so
    // from z = 5 the far box is 9.5 - 5 = 4.5 away. The last case runs at x = 0.6, just outside
    // the boxes' half width of 0.5.
    const std::vector<Case> cases = {
        {"triggers are hit", {}, {0, 0, 1}, kInf, {}, "trigger", 2.5f},
        {"the direction's length does not matter", {}, {0, 0, 7}, kInf, {}, "trigger", 2.5f},
        {"the mask skips the trigger's layer", {}, {0, 0, 1}, kInf, LayerMask::Of(1), "near", 4.5f},
        {"reach ends before the hit", {}, {0, 0, 1}, 4.4f, LayerMask::Of(1), nullptr, 0.0f},
        {"reach just covers the hit", {}, {0, 0, 1}, 4.6f, LayerMask::Of(1), "near", 4.5f},
        {"a ray leaves the collider it starts in", {0, 0, 5}, {0, 0, 1}, kInf, LayerMask::Of(1), "far", 4.5f},
        {"a ray starting inside a sphere leaves it", {0, 0, 3}, {0, 0, 1}, kInf, {}, "near", 1.5f},
        {"an empty mask hits nothing", {}, {0, 0, 1}, kInf, LayerMask{0}, nullptr, 0.0f},
        {"looking away hits nothing", {}, {0, 0, -1}, kInf, {}, nullptr, 0.0f},
        {"passing beside hits nothing", {0.6f, 0, 0}, {0, 0, 1}, kInf, LayerMask::Of(1), nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool found = world.Raycast(c.origin, c.direction, hit, c.maxDistance, c.mask);
        ASSERT_EQ(found, c.expected != nullptr);
        if (found) {
            EXPECT_EQ(hit.collider->object().name(), c.expected);
            EXPECT_NEAR(hit.distance, c.distance, kNear);
            // The direction is normalised here, so the case with length 7 proves that distance is
            // in world units and not in multiples of the direction.
            ExpectNear(hit.point, c.origin + c.direction.Normalized() * c.distance);
            // One normal serves for the whole table because each hit is on a face, or the sphere's
            // pole, that looks back along -z.
            ExpectNear(hit.normal, {0.0f, 0.0f, -1.0f});
        }
    }
}

TEST_F(Rays, DisabledCollidersAndInactiveObjectsAreNotHit) {
    SceneObject& first = *scene.FindWithTag(Tag()); // "trigger"
    first.SetActive(false);
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->object().name(), "near");
    // The hit still holds the near box from the cast above. Disabling it must count for the very
    // next ray, with no step in between.
    hit.collider->SetEnabled(false);
    ASSERT_TRUE(world.Raycast({}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->object().name(), "far");
}

TEST_F(Rays, SeeMovesMadeSinceTheLastStep) {
    SceneObject& mover = Object("mover", {0.0f, 0.0f, 50.0f});
    Box(mover, {1.0f, 1.0f, 1.0f});
    // The box goes from z = 50 to z = 1, so its front face is at 0.5. A query still using the old
    // place would report the trigger at 2.5 instead.
    mover.transform().SetPosition({0.0f, 0.0f, 1.0f});
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->object().name(), "mover");
    EXPECT_NEAR(hit.distance, 0.5f, kNear);
}

TEST_F(PhysicsTest, ShapesFollowTheObjectsScaleRotationAndCentre) {
    struct Case {
        const char* name;
        Vector3 from;
        Vector3 direction;
        float distance; // negative: no hit
    };
    // A box 4 x 1 x 1 whose centre sits 2 ahead along its own x, turned +90 degrees about y.
    SceneObject& turned = Object("turned");
    turned.transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
    Box(turned, {4.0f, 1.0f, 1.0f}).SetCenter({2.0f, 0.0f, 0.0f});
    // The centre and axes are taken from the transform, so the cases hold whichever way a positive
    // turn about y carries the x axis.
    const Vector3 middle = turned.transform().TransformPoint({2.0f, 0.0f, 0.0f});
    const Vector3 along = turned.transform().right();
    ASSERT_NEAR(std::fabs(along.z), 1.0f, kNear) << "a quarter turn about y brings x onto z";
    const Vector3 across = Cross(Vector3::Up(), along); // horizontal, at right angles to the box
    // The rays start 10 away from the middle. Across the box the half width is 0.5, giving 9.5;
    // along it the half length is 2, giving 8. The offsets 1.9 and 2.1 fall on either side of that
    // half length.
    const std::vector<Case> cases = {
        {"across the middle", middle - across * 10.0f, across, 9.5f},
        {"across near the far end", middle + along * 1.9f - across * 10.0f, across, 9.5f},
        {"across beyond the end", middle + along * 2.1f - across * 10.0f, across, -1.0f},
        {"along its length", middle - along * 10.0f, along, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool found = world.Raycast(c.from, c.direction, hit);
        ASSERT_EQ(found, c.distance >= 0.0f);
        if (found) {
            EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
        }
    }
}

TEST(ScaledShapes, ScaleStretchesEachKindAsDocumented) {
    struct Case {
        const char* name;
        int kind; // 0 box 1 x 1 x 1, 1 sphere radius 1, 2 capsule radius 0.5 height 2 along x
        Vector3 scale;
        Vector3 parentScale;
        Vector3 from;
        Vector3 direction;
        float distance;
    };
    // Half extents give the distances: a box scaled by 3 in y reaches 1.5, so 10 - 1.5 = 8.5. The
    // capsule at scale (2, 3, 1) has half length 2 and radius 0.5 * 3 = 1.5, so its cap centre is
    // at x = 0.5. At x = 1.5 the ray is 1 off that centre and meets the cap at height sqrt(1.5 *
    // 1.5 - 1) = sqrt(1.25). At (0.5, 2, 2) the height of 1 is less than twice the radius of 1,
    // which leaves a sphere of radius 1.
    const std::vector<Case> cases = {
        {"box x", 0, {2, 3, 4}, {1, 1, 1}, {10, 0, 0}, {-1, 0, 0}, 9.0f},
        {"box y", 0, {2, 3, 4}, {1, 1, 1}, {0, 10, 0}, {0, -1, 0}, 8.5f},
        {"box z", 0, {2, 3, 4}, {1, 1, 1}, {0, 0, -10}, {0, 0, 1}, 8.0f},
        {"box, negative scale", 0, {-2, 1, 1}, {1, 1, 1}, {10, 0, 0}, {-1, 0, 0}, 9.0f},
        {"box under a scaled parent", 0, {1, 1, 1}, {2, 2, 2}, {10, 0, 0}, {-1, 0, 0}, 9.0f},
        {"sphere takes the largest axis", 1, {1, 3, 2}, {1, 1, 1}, {10, 0, 0}, {-1, 0, 0}, 7.0f},
        {"capsule length follows its axis", 2, {2, 3, 1}, {1, 1, 1}, {10, 0, 0}, {-1, 0, 0}, 8.0f},
        {"capsule radius the larger cross axis", 2, {2, 3, 1}, {1, 1, 1}, {0, 10, 0}, {0, -1, 0}, 8.5f},
        {"capsule cap is round", 2, {2, 3, 1}, {1, 1, 1}, {1.5f, 10, 0}, {0, -1, 0}, 10.0f - std::sqrt(1.25f)},
        {"capsule shorter than its caps is a sphere", 2, {0.5f, 2, 2}, {1, 1, 1}, {10, 0, 0}, {-1, 0, 0}, 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case; shapes left over from earlier cases would sit at the same
        // origin and could answer the ray first.
        Stage stage;
        SceneObject& parent = stage.Object("parent");
        parent.transform().SetLocalScale(c.parentScale);
        SceneObject& object = stage.Object("shape", {}, &parent.transform());
        object.transform().SetLocalScale(c.scale);
        if (c.kind == 0) {
            stage.Box(object, {1, 1, 1});
        } else if (c.kind == 1) {
            stage.Sphere(object, 1.0f);
        } else {
            CapsuleCollider& capsule = object.AddComponent<CapsuleCollider>();
            capsule.SetDirection(0);
            capsule.SetRadius(0.5f);
            capsule.SetHeight(2.0f);
        }
        RaycastHit hit;
        ASSERT_TRUE(stage.world.Raycast(c.from, c.direction, hit));
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
        // The overlap tests agree with the ray: a small sphere just short of the hit is clear of
        // the shape, one just past it touches.
        const Vector3 unit = c.direction.Normalized();
        // On a flat face the first sphere has a gap of 0.1 - 0.05 = 0.05 and the second sinks in
        // by 0.01. On the sloping cap the true distance is about 0.75 of the distance along the
        // ray, so 0.1 becomes 0.075, which is still clear of the 0.05 radius.
        EXPECT_FALSE(stage.world.CheckSphere(c.from + unit * (c.distance - 0.1f), 0.05f));
        EXPECT_TRUE(stage.world.CheckSphere(c.from + unit * (c.distance - 0.04f), 0.05f));
    }
}

// The box, capsule and sphere are created in that order, with the sphere at the origin last, so a
// list sorted by distance would differ from one in creation order. The box is a trigger on layer
// 3; the other two stay on the default layer.
class Spheres : public PhysicsTest {
protected:
    Spheres() {
        SceneObject& box = Object("box", {2.5f, 0.0f, 0.0f});
        box.SetLayer(3);
        Box(box, {1.0f, 1.0f, 1.0f}, true);
        CapsuleCollider& capsule = Object("capsule", {0.0f, 0.0f, 3.0f}).AddComponent<CapsuleCollider>();
        capsule.SetRadius(0.5f);
        Sphere(Object("sphere"), 1.0f);
    }
    std::vector<std::string> Overlap(const Vector3& centre, float radius, LayerMask mask = {}) {
        // If the query appended instead, the null would still be there and the loop below would
        // dereference it.
        std::vector<Collider*> found{nullptr}; // the query clears what was there
        world.OverlapSphere(centre, radius, found, mask);
        std::vector<std::string> names;
        for (Collider* collider : found) {
            names.push_back(collider->object().name());
        }
        // Each overlap in these tests also checks the yes-or-no query, which must agree with
        // whether the list is empty.
        EXPECT_EQ(world.CheckSphere(centre, radius, mask), !names.empty());
        return names;
    }
};

TEST_F(Spheres, OverlapsListTouchingCollidersInCreationOrder) {
    using Names = std::vector<std::string>;
    // The sphere reaches from x = 0.9 to 2.1, past the unit sphere's side at 1 and the box's face
    // at 2.
    EXPECT_EQ(Overlap({1.5f, 0.0f, 0.0f}, 0.6f), (Names{"box", "sphere"})) << "triggers count";
    EXPECT_EQ(Overlap({1.5f, 0.0f, 0.0f}, 0.6f, LayerMask::Of(0)), (Names{"sphere"}));
    // 1.75 + 0.75 = 2.5 is exactly the capsule's near side and 1.75 - 0.75 = 1 the sphere's. These
    // values are exact in binary, so the equality is reliable; a radius of 0.74 leaves 0.01 on
    // both sides.
    EXPECT_EQ(Overlap({0.0f, 0.0f, 1.75f}, 0.75f), (Names{"capsule", "sphere"})) << "touching counts";
    EXPECT_EQ(Overlap({0.0f, 0.0f, 1.75f}, 0.74f), Names{});
    EXPECT_EQ(Overlap({0.0f, 1.1f, 3.0f}, 0.2f), (Names{"capsule"})) << "the capsule's top cap";
    EXPECT_EQ(Overlap({0.0f, 1.3f, 3.0f}, 0.2f), Names{});
    EXPECT_EQ(Overlap({0.0f, 0.0f, 0.0f}, 0.0f), (Names{"sphere"})) << "a point inside";
}

TEST_F(Spheres, OverlapsAreExactAtBoxCorners) {
    // Within the box's bounds but clear of its corner at (3, 0.5, *): 0.42 away.
    EXPECT_TRUE(Overlap({3.3f, 0.8f, 0.0f}, 0.4f).empty());
    EXPECT_EQ(Overlap({3.3f, 0.8f, 0.0f}, 0.45f), (std::vector<std::string>{"box"}));
}

TEST_F(Spheres, DisabledCollidersAreNotFound) {
    scene.FindWithTag(Tag())->GetComponent<Collider>()->SetEnabled(false); // the box
    EXPECT_EQ(Overlap({1.5f, 0.0f, 0.0f}, 0.6f), (std::vector<std::string>{"sphere"}));
}

TEST_F(PhysicsTest, BadQueryArgumentsFindNothingAndSaySoOnce) {
    Sphere(Object("s"), 1.0f);
    const auto dir = std::filesystem::temp_directory_path() / "dinogrove-physics-log";
    std::filesystem::create_directories(dir);
    // The log has to be open before the first refused query, or the single message would not reach
    // the file.
    ASSERT_TRUE(Log::OpenFile(dir));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RaycastHit hit;
    // A marker value that shows whether a refused cast writes to its output. The casts from x = -5
    // would hit the sphere if their other arguments were valid, so a false result comes from the
    // refusal.
    hit.distance = 42.0f;
    EXPECT_FALSE(world.Raycast({nan, 0, 0}, {1, 0, 0}, hit));
    EXPECT_FALSE(world.Raycast({-5, 0, 0}, {}, hit));
    EXPECT_FALSE(world.Raycast({-5, 0, 0}, {1, 0, 0}, hit, -1.0f));
    EXPECT_FALSE(world.Raycast({-5, 0, 0}, {1, 0, 0}, hit, nan));
    EXPECT_EQ(hit.distance, 42.0f) << "a miss leaves the hit alone";
    EXPECT_FALSE(world.CheckSphere({}, -1.0f));
    // An infinite radius is refused, although an infinite reach is valid for a ray.
    EXPECT_FALSE(world.CheckSphere({}, kInf));
    std::vector<Collider*> found;
    world.OverlapSphere({nan, 0, 0}, 1.0f, found);
    EXPECT_TRUE(found.empty());
    // Closed before reading so that buffered text is on disk.
    Log::CloseFile();
    std::ifstream file(dir / "log.txt");
    int lines = 0;
    for (std::string line; std::getline(file, line);) {
        lines += line.find("Collision query refused") != std::string::npos ? 1 : 0;
    }
    // Seven queries were refused above: four casts, two checks and one overlap. Together they
    // leave one line.
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(world.CheckSphere({}, 0.5f)) << "good queries still work afterwards";
}

} // namespace
} // namespace dino::test
