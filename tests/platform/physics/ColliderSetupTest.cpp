/*
 * Checks how colliders are described, loaded, registered with a world and kept up to date. The
 * registry tests compare field names and feed bad values to the check that runs after loading. The
 * install tests cover a world that arrives after its colliders and colliders that have no world.
 * The remaining tests use the shared fixture, whose world exists from the start: they change an
 * object or collider, then ask the world by count, sphere check, overlap or ray, mostly without a
 * physics step in between.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "platform/ObjectTemplate.h"

namespace dino::test {
namespace {

TEST(PhysicsRegistry, NamesEveryTypeWithItsSceneDataFields) {
    ComponentRegistry registry;
    RegisterPhysicsComponents(registry);
    const std::vector<std::pair<const char*, std::vector<const char*>>> expected = {
        {"BoxCollider", {"isTrigger", "center", "size"}},
        {"SphereCollider", {"isTrigger", "center", "radius"}},
        {"CapsuleCollider", {"isTrigger", "center", "radius", "height", "direction"}},
        {"TerrainCollider", {"isTrigger", "center"}},
        {"Rigidbody",
         {"useGravity", "isKinematic", "freezePositionX", "freezePositionY", "freezePositionZ", "freezeRotationX",
          "freezeRotationY", "freezeRotationZ", "interpolation"}},
    };
    for (const auto& [name, fields] : expected) {
        SCOPED_TRACE(name);
        const ComponentType* type = registry.Find(name);
        // Fatal, because the loop below reads through this pointer.
        ASSERT_NE(type, nullptr);
        std::vector<std::string> actual;
        for (const FieldInfo& field : type->fields) {
            actual.push_back(field.name);
        }
        // Compares the names as strings, not as pointers, and in order, so a field that is moved
        // within its type's description fails as well as a missing one.
        EXPECT_EQ(actual, std::vector<std::string>(fields.begin(), fields.end()));
    }
}

TEST(PhysicsRegistry, LoadedValuesTheWorldCannotUseAreRefusedWithOneMessage) {
    struct Case {
        const char* name;
        std::function<void(ObjectTemplate&)> build;
        const char* expected; // a piece of the message; null: accepted
    };
    // Gives the raw address of a named field, so a case can store a value that a setter might
    // refuse. The address has no type, so each caller must cast it to exactly the type of the
    // field.
    const auto field = [](Component& component, const char* name) {
        return component.type().FindField(name)->Address(component);
    };
    const std::vector<Case> cases = {
        {"a plain box", [](ObjectTemplate& t) { t.root().AddComponent<BoxCollider>(); }, nullptr},
        {"a negative box size",
         [&](ObjectTemplate& t) {
             *static_cast<Vector3*>(field(t.root().AddComponent<BoxCollider>(), "size")) = {1, -1, 1};
         },
         "size must be finite numbers of 0 or more"},
        {"a negative radius",
         [&](ObjectTemplate& t) {
             *static_cast<float*>(field(t.root().AddComponent<SphereCollider>(), "radius")) = -0.5f;
         },
         "radius must be a finite number of 0 or more"},
        {"a capsule along a fourth axis",
         [&](ObjectTemplate& t) {
             *static_cast<std::int32_t*>(field(t.root().AddComponent<CapsuleCollider>(), "direction")) = 3;
         },
         "direction is 3, it must be 0 (x), 1 (y) or 2 (z)"},
        {"a centre that is not a number",
         [&](ObjectTemplate& t) {
             *static_cast<Vector3*>(field(t.root().AddComponent<TerrainCollider>(), "center")) = {
                 std::numeric_limits<float>::quiet_NaN(), 0, 0};
         },
         "center must be finite numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTemplate source("templates/item.json", "item");
        c.build(source);
        // Each build function adds its component last, so the back of the list is the one to
        // check, whatever else the root holds.
        Component& component = *source.root().components().back();
        const std::string message = component.type().afterLoad(component, {"assets", "templates/item.json"});
        if (c.expected == nullptr) {
            EXPECT_EQ(message, "");
        } else {
            // A refusal has to say what is wrong, in which template file and on which object, so
            // that the data can be found and corrected.
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            EXPECT_NE(message.find("templates/item.json"), std::string::npos) << message;
            EXPECT_NE(message.find("\"item\""), std::string::npos) << message;
        }
    }
}

TEST(PhysicsInstall, AWorldInstalledLaterTakesInTheCollidersAlreadyThere) {
    Scene scene;
    SceneObject& box = scene.CreateObject("box");
    box.AddComponent<BoxCollider>();
    SceneObject& hidden = scene.CreateObject("hidden");
    hidden.AddComponent<SphereCollider>();
    hidden.SetActive(false);
    PhysicsWorld& world = PhysicsWorld::Install(scene);
    EXPECT_EQ(&PhysicsWorld::Install(scene), &world) << "one world per scene";
    EXPECT_EQ(PhysicsWorld::Of(scene), &world);
    // The collider of the inactive object is counted too, although queries do not find it until
    // the object is active.
    EXPECT_EQ(world.colliderCount(), 2);
    EXPECT_TRUE(world.CheckSphere({}, 0.1f));
    // Moved while inactive, so that once shown the sphere must turn up at x = 5 and not at the
    // place it had when the world was installed.
    hidden.transform().SetPosition({5.0f, 0.0f, 0.0f});
    EXPECT_FALSE(world.CheckSphere({5.0f, 0.0f, 0.0f}, 0.1f));
    hidden.SetActive(true);
    EXPECT_TRUE(world.CheckSphere({5.0f, 0.0f, 0.0f}, 0.1f));
}

TEST(PhysicsInstall, ColliderChangesWithoutAWorldAreHarmless) {
    Scene scene;
    SphereCollider& sphere = scene.CreateObject("s").AddComponent<SphereCollider>();
    sphere.SetRadius(2.0f);
    sphere.SetTrigger(true);
    sphere.SetEnabled(false);
    EXPECT_EQ(PhysicsWorld::Of(scene), nullptr);
    // Bounds come from the collider itself, so they follow the new radius with no world and even
    // while the collider is disabled.
    EXPECT_NEAR(sphere.bounds().extents.x, 2.0f, 1e-6f);
}

TEST_F(PhysicsTest, TemplatesRegisterEachCopyButNotThemselves) {
    auto source = std::make_shared<ObjectTemplate>("test", "food");
    SphereCollider& prototype = source->root().AddComponent<SphereCollider>();
    prototype.SetRadius(0.75f);
    prototype.SetTrigger(true);
    SceneObject& a = scene.Instantiate(*source, {1.0f, 0.0f, 0.0f}, Quaternion::Identity());
    scene.Instantiate(*source, {-1.0f, 0.0f, 0.0f}, Quaternion::Identity());
    // Two copies make two colliders; a count of 3 would mean the prototype in the template had
    // registered itself.
    EXPECT_EQ(world.colliderCount(), 2);
    const auto* copy = a.GetComponent<SphereCollider>();
    EXPECT_TRUE(copy->isTrigger());
    EXPECT_EQ(copy->radius(), 0.75f);
    std::vector<Collider*> found;
    // The copies stand at x = 1 and x = -1 with radius 0.75, so each surface is 0.25 from the
    // origin and just touches this sphere. Touching counts as overlap, and triggers are found as
    // well.
    world.OverlapSphere({}, 0.25f, found);
    EXPECT_EQ(found.size(), 2u);
    scene.RemoveNow(a);
    EXPECT_EQ(world.colliderCount(), 1);
}

TEST_F(PhysicsTest, BoundsFollowTurnAndScale) {
    SceneObject& object = Object("box", {1.0f, 2.0f, 3.0f});
    object.transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
    object.transform().SetLocalScale({2.0f, 1.0f, 1.0f});
    BoxCollider& box = Box(object, {2.0f, 1.0f, 1.0f});
    // Scale comes before the turn: the size (2, 1, 1) becomes (4, 1, 1), with half sizes 2, 0.5
    // and 0.5. Turning 90 degrees about y then swaps x and z, which leaves 0.5 along x and 2 along
    // z.
    const Bounds bounds = box.bounds();
    EXPECT_NEAR(bounds.center.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.extents.x, 0.5f, 1e-5f);
    EXPECT_NEAR(bounds.extents.y, 0.5f, 1e-5f);
    EXPECT_NEAR(bounds.extents.z, 2.0f, 1e-5f);
}

TEST_F(PhysicsTest, BadRuntimeValuesKeepTheOldOnes) {
    SceneObject& object = Object("capsule");
    CapsuleCollider& capsule = object.AddComponent<CapsuleCollider>();
    // Only directions 0 to 2 name an axis, so 7 is ignored and the capsule stays along y; the NaN
    // radius likewise leaves 0.5.
    capsule.SetDirection(7);
    capsule.SetRadius(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(capsule.direction(), 1);
    EXPECT_EQ(capsule.radius(), 0.5f);
    EXPECT_TRUE(world.CheckSphere({0.0f, 0.95f, 0.0f}, 0.1f)) << "still a standing capsule";
    // The same offset sideways misses: the check reaches in to x = 0.85, outside the radius of
    // 0.5, which shows the capsule has not been laid along x.
    EXPECT_FALSE(world.CheckSphere({0.95f, 0.0f, 0.0f}, 0.1f));
}

TEST_F(PhysicsTest, AnObjectPlacedAtNoNumberCollidesWithNothingUntilMovedBack) {
    SceneObject& object = Object("lost");
    Sphere(object, 1.0f);
    object.transform().SetPosition({std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
    EXPECT_FALSE(world.CheckSphere({}, 5.0f));
    // The step has to get through with the unusable position still in place; the move afterwards
    // is enough to bring the collider back.
    world.PhysicsStep(scene);
    object.transform().SetPosition({});
    EXPECT_TRUE(world.CheckSphere({}, 0.5f));
}

TEST_F(PhysicsTest, CollidersOfAHugeScaleOrFarAwayStayOutUntilBroughtBack) {
    struct Case {
        const char* name;
        Vector3 scale;
        Vector3 position;
    };
    // The last case stretches a single axis, so the size limit has to look at each axis and not
    // just at a scale that is huge all over.
    for (const Case& c : {Case{"huge scale", {1e14f, 1e14f, 1e14f}, {}}, Case{"far away", {1, 1, 1}, {0, 0, 1e9f}},
                          Case{"just too big", {2.1e6f, 1, 1}, {}}}) {
        SCOPED_TRACE(c.name);
        // Two of them, as a level with copies of one broken object would have.
        std::vector<SceneObject*> made;
        for (int i = 0; i < 2; ++i) {
            SceneObject& object = Object("giant" + std::to_string(i));
            object.AddComponent<CapsuleCollider>();
            object.transform().SetLocalScale(c.scale);
            object.transform().SetPosition(c.position);
            made.push_back(&object);
        }
        world.PhysicsStep(scene);
        EXPECT_FALSE(world.CheckSphere({}, 1.0f));
        RaycastHit hit;
        // This ray runs along x through the space around the origin, so a giant that had stayed in
        // the world would be hit.
        EXPECT_FALSE(world.Raycast({-5, 0.5f, 0}, {1, 0, 0}, hit));
        for (SceneObject* object : made) {
            object->transform().SetLocalScale({1, 1, 1});
            object->transform().SetPosition({});
        }
        EXPECT_TRUE(world.CheckSphere({}, 0.5f)) << "back in the world once sized and placed sanely";
        // Empties the world for the next case; the pointers in made are not used after this.
        for (SceneObject* object : made) {
            scene.RemoveNow(*object);
        }
    }
}

} // namespace
} // namespace dino::test
