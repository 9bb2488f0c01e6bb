// The templates that show the prop models, loaded as the game loads them from assets that hold the
// generated models: a root that has colliders, an obstacle or gameplay components and a model
// keeps all of them and gains the model's child object with its renderer, placed where the game
// expects to see it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/Food.h"
#include "Scripts/GameSetup.h"
#include "Scripts/PowerUp.h"
#include "platform/AssetLibrary.h"
#include "platform/Model.h"
#include "platform/Navigation.h"
#include "platform/ObjectTemplate.h"
#include "platform/Physics.h"
#include "platform/ProjectSettings.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"

namespace dino::props {
namespace {

namespace fs = std::filesystem;

// The committed project settings and templates, plus the models the tool writes, in one folder.
class PropTemplates : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "dinogrove-prop-templates-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        assets = pattern;
        const fs::path source = fs::path(DINOGROVE_SOURCE_DIR) / "assets";
        fs::copy_file(source / "project.json", assets / "project.json");
        fs::copy(source / "templates", assets / "templates", fs::copy_options::recursive);
        const std::string command =
            std::string("\"") + DINOGROVE_PROPS_TOOL + "\" --out \"" + (assets / "models" / "props").string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    static void TearDownTestSuite() {
        ClearModelCache();
        std::error_code ignored;
        fs::remove_all(assets, ignored);
    }

    void SetUp() override {
        RegisterAllComponents(registry);
        std::vector<std::string> problems;
        ASSERT_TRUE(LoadProjectSettings(assets, settings, problems)) << testing::PrintToString(problems);
        library = std::make_unique<AssetLibrary>(assets, registry, settings);
        library->SetModelImporter(GameModelImporter());
    }

    std::shared_ptr<const ObjectTemplate> Load(const std::string& path) {
        std::vector<std::string> problems;
        std::shared_ptr<const ObjectTemplate> loaded = library->LoadTemplate(path, problems);
        for (const std::string& problem : problems) {
            ADD_FAILURE() << problem;
        }
        return loaded;
    }

    static fs::path assets;
    ComponentRegistry registry;
    ProjectSettings settings;
    std::unique_ptr<AssetLibrary> library;
};

fs::path PropTemplates::assets;

// The model's renderer, on the one child the model adds. A pickup shows its model through a
// "Look" child that spins; it sits on the root's origin, so the model is placed as on the root.
const MeshRenderer* ModelRenderer(const SceneObject& root, const char* node) {
    const Transform* look = root.transform().FindChild("Look");
    if (look != nullptr) {
        EXPECT_EQ(look->localPosition(), Vector3::Zero());
        EXPECT_EQ(look->childCount(), 1) << "the model adds one child";
    }
    const Transform* child = (look != nullptr ? *look : root.transform()).FindChild(node);
    if (child == nullptr) {
        ADD_FAILURE() << "no child " << node;
        return nullptr;
    }
    const MeshRenderer* renderer = child->object().GetComponent<MeshRenderer>();
    if (renderer == nullptr || renderer->sharedMesh() == nullptr) {
        ADD_FAILURE() << node << " has no mesh";
        return nullptr;
    }
    EXPECT_FALSE(renderer->sharedMesh()->colors.empty());
    EXPECT_EQ(renderer->primitive, PrimitiveType::None);
    return renderer;
}

TEST_F(PropTemplates, FoodKeepsItsTriggerAndPointsAndShowsItsModelInsideTheTrigger) {
    const struct {
        const char* path;
        const char* node;
    } cases[] = {{"food/Food", "Berries"}, {"food/FoodLv2", "Carrots"}, {"food/FoodLv3", "Meat"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::shared_ptr<const ObjectTemplate> food = Load(c.path);
        ASSERT_NE(food, nullptr);
        Scene scene;
        settings.Apply(scene);
        // Where the run controller puts food: 2 m up.
        SceneObject& item = scene.Instantiate(*food, {30.0f, 2.0f, 40.0f}, Quaternion::Identity());
        ASSERT_NE(item.GetComponent<Food>(), nullptr);
        const SphereCollider* trigger = item.GetComponent<SphereCollider>();
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(trigger->isTrigger());
        const MeshRenderer* renderer = ModelRenderer(item, c.node);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(item.transform().childCount(), 1);
        const Vector3 origin = renderer->transform().position();
        float farthest = 0.0f;
        float lowest = 1e9f;
        float highest = -1e9f;
        for (const Vector3& p : renderer->sharedMesh()->positions) {
            const Vector3 world = origin + p;
            const Vector3 fromCentre = world - item.transform().position();
            farthest = std::max(farthest, std::sqrt(Dot(fromCentre, fromCentre)));
            lowest = std::min(lowest, world.y);
            highest = std::max(highest, world.y);
        }
        EXPECT_LE(farthest, trigger->radius() + 1e-3f);
        // Centred on the trigger: as much of it above the item's origin as below.
        EXPECT_NEAR(lowest - 2.0f, 2.0f - highest, 1e-3f);
    }
}

TEST_F(PropTemplates, PowerUpsKeepTheirTriggerAndTypeAndShowTheirModelRoundTheOrigin) {
    const struct {
        const char* path;
        const char* node;
    } cases[] = {{"powerups/SpeedUp", "SpeedBolt"}, {"powerups/Heal", "HealCross"}, {"powerups/LevelUp", "LevelArrow"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::shared_ptr<const ObjectTemplate> powerUp = Load(c.path);
        ASSERT_NE(powerUp, nullptr);
        const SceneObject& root = powerUp->root();
        ASSERT_NE(root.GetComponent<PowerUp>(), nullptr);
        const BoxCollider* trigger = root.GetComponent<BoxCollider>();
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(trigger->isTrigger());
        const MeshRenderer* renderer = ModelRenderer(root, c.node);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(root.transform().childCount(), 1);
        // It spins about the root's y axis, so the icon is centred on it (and hangs half below).
        float lowest = 1e9f;
        float highest = -1e9f;
        float left = 1e9f;
        float right = -1e9f;
        for (const Vector3& p : renderer->sharedMesh()->positions) {
            const Vector3 placed = renderer->transform().localPosition() + p;
            lowest = std::min(lowest, placed.y);
            highest = std::max(highest, placed.y);
            left = std::min(left, placed.x);
            right = std::max(right, placed.x);
        }
        EXPECT_NEAR(lowest, -highest, 1e-3f);
        EXPECT_NEAR(left, -right, 1e-3f);
    }
}

TEST_F(PropTemplates, TreePrototypesKeepTheirObstaclesAndStandTheirModelOnTheOrigin) {
    const struct {
        const char* path;
        const char* node;
        bool obstacle;
    } cases[] = {{"trees/BroadleafTree", "Broadleaf", true},
                 {"trees/Pine", "Pine", true},
                 {"trees/Rock", "Rock", true},
                 {"trees/Bush", "Bush", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::shared_ptr<const ObjectTemplate> tree = Load(c.path);
        ASSERT_NE(tree, nullptr);
        const SceneObject& root = tree->root();
        EXPECT_EQ(root.GetComponent<NavigationObstacle>() != nullptr, c.obstacle);
        const MeshRenderer* renderer = ModelRenderer(root, c.node);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(root.transform().childCount(), 1);
        EXPECT_EQ(renderer->transform().localPosition(), Vector3::Zero());
    }
}

} // namespace
} // namespace dino::props
