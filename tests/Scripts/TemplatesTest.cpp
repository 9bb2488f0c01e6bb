/*
 * Loads the game's built templates through the real project settings and asset library, and checks
 * the parts that the game code relies on. Each test makes a Templates helper, stops if the
 * settings failed to load, then loads templates by path and inspects their root objects, tags,
 * layers, colliders and component fields. One test goes further and puts power-ups into a physics
 * scene to see whether they reach a small dinosaur. The expected numbers mirror the asset data, so
 * a change to a template may need a matching change here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/Enemy.h"
#include "Scripts/Food.h"
#include "Scripts/GameSetup.h"
#include "Scripts/PowerUp.h"
#include "Scripts/SFXController.h"
#include "platform/AssetLibrary.h"
#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/ObjectTemplate.h"
#include "platform/Physics.h"
#include "platform/ProjectSettings.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace dino {
namespace {

// The built assets: the templates name generated models that only exist there.
const std::filesystem::path kAssets = std::filesystem::path(DINOGROVE_BINARY_DIR) / "assets";

// Paths are relative to the asset root and have no file extension. A template missing from this
// list is not covered by the load-everything test.
const char* const kGameTemplates[] = {
    "food/Food",           "food/FoodLv2", "food/FoodLv3", "powerups/SpeedUp", "powerups/Heal", "powerups/LevelUp",
    "trees/BroadleafTree", "trees/Pine",   "trees/Rock",   "trees/Bush",       "enemy/Enemy",   "audio/SFXController",
};

/// The project settings and a library over the built assets, as the game loads them.
struct Templates {
    // Component types are registered before any template is loaded, since templates name their
    // components. A failure to load the settings is kept in the loaded flag, because a constructor
    // cannot end the test; each test asserts on the flag first.
    Templates() {
        RegisterAllComponents(registry);
        loaded = LoadProjectSettings(kAssets, settings, problems);
        library = std::make_unique<AssetLibrary>(kAssets, registry, settings);
        library->SetModelImporter(GameModelImporter());
    }

    /// The template at `path`; a problem fails the calling test with the loader's messages.
    std::shared_ptr<const ObjectTemplate> Load(const std::string& path) {
        // Messages go into a list of their own, so each call reports just its own problems. The
        // local result hides the member of the same name, which tells about the project settings.
        std::vector<std::string> found;
        std::shared_ptr<const ObjectTemplate> loaded = library->LoadTemplate(path, found);
        for (const std::string& problem : found) {
            // This records a failure without stopping, so all messages appear; callers still have
            // to check the pointer before using it.
            ADD_FAILURE() << problem;
        }
        return loaded;
    }

    Layer LayerNamed(const char* name) const { return settings.LayerNamed(name); }

    ComponentRegistry registry;
    ProjectSettings settings;
    std::vector<std::string> problems;
    bool loaded = false;
    // Declared last, so it is destroyed before the registry and settings it was built from.
    std::unique_ptr<AssetLibrary> library;
};

// --- Everything loads ------------------------------------------------------------------------------

TEST(Templates, ProjectSettingsLoadWithTheGameLayers) {
    Templates templates;
    ASSERT_TRUE(templates.loaded) << ::testing::PrintToString(templates.problems);
    // Layers are stored as numbers, so moving a name to another number would change what existing
    // masks and objects refer to.
    EXPECT_EQ(templates.LayerNamed("Default"), 0);
    EXPECT_EQ(templates.LayerNamed("UI"), 5);
    EXPECT_EQ(templates.LayerNamed("Player"), 8);
    EXPECT_EQ(templates.LayerNamed("Ground"), 9);
    EXPECT_EQ(templates.LayerNamed("PlayerTriggers"), 10);
    EXPECT_EQ(templates.LayerNamed("Pickups"), 11);
    EXPECT_EQ(templates.LayerNamed("Enemies"), 12);
}

TEST(Templates, EveryGameTemplateLoadsWithoutProblems) {
    Templates templates;
    ASSERT_TRUE(templates.loaded);
    for (const char* path : kGameTemplates) {
        // Adds the path to each failure message in the loop, including those raised inside Load.
        SCOPED_TRACE(path);
        EXPECT_NE(templates.Load(path), nullptr);
    }
}

// The pairs the game's trigger volumes need: magnet and mouth with food, the dinosaur's box with
// power-ups, the attack box with the enemies' boxes.
TEST(Templates, TheLayersOfEveryPickupAndFightPairCollide) {
    Templates templates;
    ASSERT_TRUE(templates.loaded);
    const Layer playerTriggers = templates.LayerNamed("PlayerTriggers");
    const Layer pickups = templates.LayerNamed("Pickups");
    EXPECT_TRUE(templates.settings.LayersCollide(playerTriggers, pickups));
    EXPECT_TRUE(templates.settings.LayersCollide(templates.LayerNamed("Player"), pickups));
    EXPECT_TRUE(templates.settings.LayersCollide(playerTriggers, templates.LayerNamed("Enemies")));
}

// --- Food ------------------------------------------------------------------------------------------

TEST(Templates, EachFoodIsAFoodTaggedPickupTriggerWorthItsLevel) {
    Templates templates;
    ASSERT_TRUE(templates.loaded);
    const struct {
        const char* path;
        GameController::PointsAction points;
    } cases[] = {
        {"food/Food", GameController::PointsAction::FoodPickup},
        {"food/FoodLv2", GameController::PointsAction::FoodLv2Pickup},
        {"food/FoodLv3", GameController::PointsAction::FoodLv3Pickup},
    };
    // Collects the meshes seen so far; each new one is compared by address, so two levels fail
    // when they share one mesh object.
    std::vector<const Mesh*> looks;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::shared_ptr<const ObjectTemplate> food = templates.Load(c.path);
        ASSERT_NE(food, nullptr);
        const SceneObject& root = food->root();
        EXPECT_EQ(root.tag().name(), "Food");
        EXPECT_EQ(root.layer(), templates.LayerNamed("Pickups"));
        ASSERT_NE(root.GetComponent<Food>(), nullptr);
        // The points action decides what the pickup is worth, so a swapped value would give a food
        // the reward of another level.
        EXPECT_EQ(root.GetComponent<Food>()->foodPoints, c.points);
        const SphereCollider* trigger = root.GetComponent<SphereCollider>();
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(trigger->isTrigger());
        EXPECT_FLOAT_EQ(trigger->radius(), 0.5f);
        // Static until the magnet pulls it: a body would make every food item report to every other.
        EXPECT_EQ(root.GetComponentInDescendants<Rigidbody>(true), nullptr);
        // Each level has a model of its own (shape and colour are the props generator's business).
        const MeshRenderer* look = root.GetComponentInDescendants<MeshRenderer>(true);
        // The renderer may sit below the root, so the search covers descendants, and both the
        // component and its mesh are asserted before they are used.
        ASSERT_NE(look, nullptr);
        ASSERT_NE(look->sharedMesh(), nullptr);
        for (const Mesh* other : looks) {
            EXPECT_NE(other, look->sharedMesh().get()) << "two food levels share a model";
        }
        looks.push_back(look->sharedMesh().get());
    }
}

// --- Power-ups -------------------------------------------------------------------------------------

TEST(Templates, EachPowerUpCarriesTheTypeItsListIndexNames) {
    Templates templates;
    ASSERT_TRUE(templates.loaded);
    // The run controller's list is SpeedUp, Heal, LevelUp: a replacement is taken by type value.
    const struct {
        const char* path;
        std::int32_t type;
    } cases[] = {{"powerups/SpeedUp", 0}, {"powerups/Heal", 1}, {"powerups/LevelUp", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::shared_ptr<const ObjectTemplate> powerUp = templates.Load(c.path);
        ASSERT_NE(powerUp, nullptr);
        const SceneObject& root = powerUp->root();
        EXPECT_EQ(root.tag().name(), "Untagged");
        EXPECT_EQ(root.layer(), templates.LayerNamed("Pickups"));
        ASSERT_NE(root.GetComponent<PowerUp>(), nullptr);
        // The enum is compared as a number because the list index has to match it: Heal must be 1,
        // the second entry.
        EXPECT_EQ(static_cast<std::int32_t>(root.GetComponent<PowerUp>()->type), c.type);
        // Looked up by the base type, so the template may use any collider shape as long as it is
        // a trigger.
        const Collider* trigger = root.GetComponent<Collider>();
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(trigger->isTrigger());
        EXPECT_NE(root.GetComponentInDescendants<MeshRenderer>(true), nullptr);
    }
}

/// Notes every collider that enters a trigger pair with its object.
class TouchLog : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<TouchLog>& type) { type.Name("TouchLog"); }

    // Holds names, not pointers, so the result can be compared directly with the name of the
    // template's root.
    std::vector<std::string> entered;

protected:
    void OnTriggerEntered(Collider& other) override { entered.push_back(other.object().name()); }
};

// A power-up floats at y = 3.5; the youngest dinosaur is half size, so its 2-high box reaches
// only 1 above the ground, which lies 0.15 to 1.2 high over the play area.
TEST(Templates, APowerUpReachesTheYoungestDinosaurStandingBelowIt) {
    Templates templates;
    ASSERT_TRUE(templates.loaded);
    Log::SetQuiet(true);
    // The lowest and highest ground are tried. At 0.15 the box top is at 1.15, so the power-up's
    // trigger must reach down 2.35 from its height of 3.5; at 1.2 the top is at 2.2 and 1.3 is
    // enough.
    for (const float ground : {0.15f, 1.2f}) {
        SCOPED_TRACE(ground);
        for (const char* path : {"powerups/SpeedUp", "powerups/Heal", "powerups/LevelUp"}) {
            SCOPED_TRACE(path);
            const std::shared_ptr<const ObjectTemplate> powerUp = templates.Load(path);
            ASSERT_NE(powerUp, nullptr);
            // A fresh scene for each pair of ground and path keeps earlier power-ups out of the
            // log.
            Scene scene;
            // The layer settings must be in the scene before the step, as they decide whether the
            // Player and Pickups layers meet at all.
            templates.settings.Apply(scene);
            PhysicsWorld& world = PhysicsWorld::Install(scene);
            scene.Instantiate(*powerUp, {60.0f, 3.5f, 40.0f}, Quaternion::Identity());

            // Untagged, so the power-up itself ignores the touch and needs no run controller.
            SceneObject& dino = scene.CreateObject("Dino");
            dino.SetLayer(templates.LayerNamed("Player"));
            dino.transform().SetPosition({60.0f, ground, 40.0f});
            // Scales the box as well: its 2 units of height, centred at 1, become a span from 0 to
            // 1 above the object's position.
            dino.transform().SetLocalScale({0.5f, 0.5f, 0.5f});
            BoxCollider& box = dino.AddComponent<BoxCollider>();
            box.SetSize({2.0f, 2.0f, 3.0f});
            box.SetCenter({0.0f, 1.0f, 0.0f});
            // Kinematic, so gravity does not move the dinosaur away from the height under test.
            dino.AddComponent<Rigidbody>().isKinematic = true;
            TouchLog& log = dino.AddComponent<TouchLog>();

            world.PhysicsStep(scene);
            // Comparing the whole list requires exactly one entry: none means the trigger is too
            // small, and two would mean a second collider on the power-up also touched the
            // dinosaur.
            EXPECT_EQ(log.entered, std::vector<std::string>{powerUp->root().name()});
        }
    }
}

// --- Trees -----------------------------------------------------------------------------------------

TEST(Templates, TreePrototypesCarryTheObstaclesTheNavigationBakeUses) {
    Templates templates;
    ASSERT_TRUE(templates.loaded);
    // A row's radius counts for capsules and its size for boxes; the value for the other shape is
    // a filler that is not compared.
    const struct {
        const char* path;
        const char* rootName;
        bool hasObstacle;
        NavigationObstacleShape shape;
        float radius;
        Vector3 size;
    } cases[] = {
        {"trees/BroadleafTree", "BroadleafTree", true, NavigationObstacleShape::Capsule, 1.0f, {}},
        {"trees/Pine", "Pine", true, NavigationObstacleShape::Capsule, 0.8f, {}},
        {"trees/Rock", "Rock", true, NavigationObstacleShape::Box, 0.0f, {1.5f, 2.0f, 1.5f}},
        {"trees/Bush", "Bush", false, NavigationObstacleShape::Capsule, 0.0f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::shared_ptr<const ObjectTemplate> tree = templates.Load(c.path);
        ASSERT_NE(tree, nullptr);
        const SceneObject& root = tree->root();
        EXPECT_EQ(root.name(), c.rootName);
        EXPECT_NE(root.GetComponentInDescendants<MeshRenderer>(true), nullptr);
        const NavigationObstacle* obstacle = root.GetComponent<NavigationObstacle>();
        // The bush must have no obstacle anywhere below its root either, so that it can be walked
        // through; the shape checks are skipped for it.
        if (!c.hasObstacle) {
            EXPECT_EQ(root.GetComponentInDescendants<NavigationObstacle>(true), nullptr);
            continue;
        }
        ASSERT_NE(obstacle, nullptr);
        EXPECT_EQ(obstacle->shape, c.shape);
        // Only the measure that belongs to the shape is checked, since the other has no effect on
        // it.
        if (c.shape == NavigationObstacleShape::Capsule) {
            EXPECT_FLOAT_EQ(obstacle->radius, c.radius);
        } else {
            EXPECT_FLOAT_EQ(obstacle->size.x, c.size.x);
            EXPECT_FLOAT_EQ(obstacle->size.y, c.size.y);
            EXPECT_FLOAT_EQ(obstacle->size.z, c.size.z);
        }
    }
}

// --- Enemy -----------------------------------------------------------------------------------------

TEST(Templates, TheEnemyIsAnEnemyTaggedSolidBoxWithItsBarAndLabelAboveIt) {
    Templates templates;
    ASSERT_TRUE(templates.loaded);
    const std::shared_ptr<const ObjectTemplate> enemyTemplate = templates.Load("enemy/Enemy");
    ASSERT_NE(enemyTemplate, nullptr);
    const SceneObject& root = enemyTemplate->root();
    EXPECT_EQ(root.tag().name(), "Enemy");
    EXPECT_EQ(root.layer(), templates.LayerNamed("Enemies"));

    // The box is what the attack box registers and what a dying enemy switches off.
    const BoxCollider* box = root.GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isTrigger());
    EXPECT_FLOAT_EQ(box->size().x, 2.0f);
    EXPECT_FLOAT_EQ(box->size().y, 2.0f);
    EXPECT_FLOAT_EQ(box->size().z, 3.0f);
    EXPECT_FLOAT_EQ(box->center().y, 1.0f);
    // The root must have no sphere, which means the one found next belongs to a child object: the
    // head.
    EXPECT_EQ(root.GetComponent<SphereCollider>(), nullptr);
    const SphereCollider* head = root.GetComponentInDescendants<SphereCollider>(true);
    ASSERT_NE(head, nullptr);
    // Only the box is tagged: a tagged head would put a second entry into the player's in-range list.
    EXPECT_EQ(head->object().tag().name(), "Untagged");

    const Enemy* enemy = root.GetComponent<Enemy>();
    ASSERT_NE(enemy, nullptr);
    EXPECT_FALSE(enemy->IsPassive);
    EXPECT_GT(enemy->walkPointRange, 0.0f);
    // Whole masks are compared, so an additional layer in the mask fails just as a missing one
    // does.
    EXPECT_EQ(enemy->groundLayer.bits, LayerMask::Of(templates.LayerNamed("Ground")).bits);
    // The sight check must see the dinosaur's own box, not the magnet, and no enemy.
    EXPECT_EQ(enemy->playerLayer.bits, LayerMask::Of(templates.LayerNamed("Player")).bits);

    ASSERT_NE(enemy->healthBar, nullptr);
    // The bar has to be a direct child of the root, which lets it move along with the enemy.
    EXPECT_EQ(&enemy->healthBar->object().transform().parent()->object(), &root);
    // The bar starts full, on a scale from 0 to 1, so it takes a share of health and not a number
    // of points.
    EXPECT_FLOAT_EQ(enemy->healthBar->value(), 1.0f);
    EXPECT_FLOAT_EQ(enemy->healthBar->minValue(), 0.0f);
    EXPECT_FLOAT_EQ(enemy->healthBar->maxValue(), 1.0f);
    // The body box is 2 high and centred at 1, so its top is at 2; from 2.5 upwards the bar is
    // clear of it.
    EXPECT_GE(enemy->healthBar->object().transform().localPosition().y, 2.5f);
    // The level label follows the same rule as the bar: present, directly under the root and above
    // the box.
    ASSERT_NE(enemy->levelTextUI, nullptr);
    EXPECT_EQ(&enemy->levelTextUI->object().transform().parent()->object(), &root);
    EXPECT_GE(enemy->levelTextUI->object().transform().localPosition().y, 2.5f);
}

// --- Sound effects ---------------------------------------------------------------------------------

TEST(Templates, TheSoundEffectPlayerHasItsClipsThreeQuietSourcesAndASlider) {
    Templates templates;
    ASSERT_TRUE(templates.loaded);
    const std::shared_ptr<const ObjectTemplate> sounds = templates.Load("audio/SFXController");
    ASSERT_NE(sounds, nullptr);
    const SceneObject& root = sounds->root();
    EXPECT_EQ(root.tag().name(), "SFXController");
    const SFXController* controller = root.GetComponent<SFXController>();
    ASSERT_NE(controller, nullptr);
    // The sound generator writes assets/sounds/<name>.wav under these names.
    EXPECT_EQ(controller->pickUpCoinSFX, "pickUpCoin");
    EXPECT_EQ(controller->hit1SFX, "hit1");
    EXPECT_EQ(controller->hit2SFX, "hit2");
    EXPECT_EQ(controller->powerUp1SFX, "powerUp1");
    EXPECT_EQ(controller->deathSFX, "death");

    // Fills the list with the sources on the root itself; their order matters because the
    // controller gives out its roles by position.
    std::vector<AudioSource*> sources;
    root.GetComponents(sources);
    ASSERT_EQ(sources.size(), 3u);
    // The clips stand in role order: pickup, hit, hurt.
    const char* firstClips[] = {"pickUpCoin", "hit1", "hit2"};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(i);
        // A source that played on awake would sound as soon as the object appeared, without any
        // request from the controller.
        EXPECT_FALSE(sources[i]->playOnAwake());
        EXPECT_EQ(sources[i]->clipName(), firstClips[i]);
    }

    // Set before the first frame, which writes the stored volume into it; never shown.
    ASSERT_NE(controller->sfxVolumeSlider, nullptr);
    const SceneObject& slider = controller->sfxVolumeSlider->object();
    // The slider has an object of its own, so it can be inactive while the controller's object
    // keeps working.
    EXPECT_NE(&slider, &root);
    EXPECT_FALSE(slider.activeSelf());
    // Not the menu's slider: the menu binds the first slider tagged "SFXSlider".
    EXPECT_NE(slider.tag().name(), "SFXSlider");
    // Volumes are stored as 0 to 1, so the slider must cover exactly that range; a narrower one
    // could not hold each stored value.
    EXPECT_FLOAT_EQ(controller->sfxVolumeSlider->minValue(), 0.0f);
    EXPECT_FLOAT_EQ(controller->sfxVolumeSlider->maxValue(), 1.0f);
}

} // namespace
} // namespace dino
