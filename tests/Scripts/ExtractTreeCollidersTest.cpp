/*
 * Exercises the tool that makes a capsule collider for each terrain tree whose prototype has an
 * obstacle, bakes the navigation mesh around the capsules and deletes them. The fixture builds a
 * flat terrain and three prototypes; a test plants trees, runs the extraction alone or the whole
 * extract, bake and delete sequence, then looks at the created objects, the reported problems and
 * the log file. Capsules from extraction-only runs stay until something deletes them, so counts
 * add up within a test. The log also keeps its earlier lines, which makes the order of runs and
 * log checks matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/ExtractTreeCollidersFromTerrain.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/ObjectTemplate.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/Terrain.h"

namespace dino::test {
namespace {

// The two layers differ so that a capsule's layer tells whether it came from the terrain or from
// the prototype.
constexpr Layer kTerrainLayer = 3;
constexpr Layer kTreeLayer = 8;
const char* const kLogLine = "<color=#99ff99>Successfully created {0} colliders and baked the NavMesh!</color>";

// Puts the count in place of the three characters {0}, giving the exact text the tool is expected
// to log.
std::string LogLine(int count) {
    std::string line = kLogLine;
    line.replace(line.find("{0}"), 3, std::to_string(count));
    return line;
}

/// The game's layout: a 200 x 50 x 200 terrain at (-100, 0, -100) with the builder and the tool on
/// its object, and three prototypes: "Oak" (capsule obstacle of radius 0.5), "Boulder" (box
/// obstacle of size (1, 4, 1)) and "Bush" (no obstacle).
class ExtractTreeColliders : public ::testing::Test {
protected:
    ExtractTreeColliders() {
        Log::SetQuiet(true);
        std::string pattern = (std::filesystem::temp_directory_path() / "dino-trees-XXXXXX").string();
        // mkdtemp overwrites the X characters with the name it chose, so pattern holds the real
        // directory only after this call. A directory per test keeps other tests' lines out of
        // LogText.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        logDir = pattern;
        Log::OpenFile(logDir);
        oak = Prototype("Oak", [](SceneObject& root) { root.AddComponent<NavigationObstacle>().radius = 0.5f; });
        boulder = Prototype("Boulder", [](SceneObject& root) {
            auto& obstacle = root.AddComponent<NavigationObstacle>();
            obstacle.shape = NavigationObstacleShape::Box;
            obstacle.size = {1.0f, 4.0f, 1.0f};
        });
        bush = Prototype("Bush", [](SceneObject&) {});
        InstallNavigation(scene);
        ground = &scene.CreateObject("Terrain");
        ground->SetLayer(kTerrainLayer);
        ground->transform().SetPosition({-100.0f, 0.0f, -100.0f});
        terrain = &ground->AddComponent<Terrain>();
        terrain->size = {200.0f, 50.0f, 200.0f};
        // A 33 by 33 grid of zero heights makes the ground flat, so capsules are expected at y =
        // 0.
        terrain->SetHeights(33, std::vector<float>(33 * 33, 0.0f));
        builder = &ground->AddComponent<NavigationSurfaceBuilder>();
        builder->cellSize = 0.5f; // coarse, to keep the bakes quick
        tool = &ground->AddComponent<ExtractTreeCollidersFromTerrain>();
    }
    ~ExtractTreeColliders() override {
        // The log has to be closed before its directory is deleted. The error_code overload keeps
        // a failed removal from throwing out of the destructor.
        Log::CloseFile();
        std::error_code ignored;
        std::filesystem::remove_all(logDir, ignored);
    }

    // The callback is a plain function pointer, so the lambdas passed in cannot capture anything.
    std::unique_ptr<ObjectTemplate> Prototype(const std::string& name, void (*make)(SceneObject&)) {
        auto prototype = std::make_unique<ObjectTemplate>("templates/trees/" + name, name);
        prototype->root().SetLayer(kTreeLayer);
        make(prototype->root());
        return prototype;
    }

    /// Sets the prototypes (in this order) and the trees: (x, z) fractions and prototype index.
    void Plant(const std::vector<const ObjectTemplate*>& prototypes, const std::vector<TreeInstance>& trees) {
        // The terrain keeps plain pointers to the templates, so they must outlive it. A tree's
        // prototypeIndex counts into this list, not into the fixture's own order: in a list
        // holding only Boulder, Boulder is 0.
        terrain->prototypeTemplates = prototypes;
        terrain->RefreshPrototypes();
        terrain->SetTreeInstances(trees);
    }

    // Positions are fractions of the terrain's size: x = 0.25 on a terrain 200 wide that starts at
    // -100 means -50 in the world.
    static TreeInstance Tree(float x, float z, std::int32_t prototype) {
        TreeInstance tree;
        tree.position = {x, 0.0f, z};
        tree.prototypeIndex = prototype;
        return tree;
    }

    std::vector<SceneObject*> Capsules() const {
        std::vector<SceneObject*> out;
        for (const ObjectHandle handle : tool->createdObjects()) {
            // Resolve gives null for an object that was removed, so callers may dereference the
            // results only while the capsules still exist.
            out.push_back(scene.Resolve(handle));
        }
        return out;
    }

    std::string LogText() const {
        // Reads the file from the start on each call, so the text includes what earlier runs in
        // the same test logged.
        std::ifstream in(logDir / "log.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path logDir;
    // Declared before the scene so that they are destroyed after it, since the terrain in the
    // scene points to them. The raw pointers further down refer to objects the scene owns.
    std::unique_ptr<ObjectTemplate> oak;
    std::unique_ptr<ObjectTemplate> boulder;
    std::unique_ptr<ObjectTemplate> bush;
    Scene scene;
    SceneObject* ground = nullptr;
    Terrain* terrain = nullptr;
    NavigationSurfaceBuilder* builder = nullptr;
    ExtractTreeCollidersFromTerrain* tool = nullptr;
};

TEST_F(ExtractTreeColliders, WithoutPrototypesTheBakeStillRunsAndReportsNone) {
    const int before = scene.objectCount();
    tool->ExtractBakeDelete();
    EXPECT_TRUE(builder->hasNavMesh());
    EXPECT_TRUE(tool->createdObjects().empty());
    EXPECT_EQ(scene.objectCount(), before);
    EXPECT_NE(LogText().find(LogLine(0) + "\n"), std::string::npos) << LogText();
}

TEST_F(ExtractTreeColliders, ExtractOnlyRunsAddUpAndTheBakeDeletesThemAll) {
    Plant({oak.get(), boulder.get()}, {Tree(0.25f, 0.25f, 0), Tree(0.75f, 0.75f, 1), Tree(0.5f, 0.1f, 0)});
    const int before = scene.objectCount();
    EXPECT_EQ(tool->ExtractTreesFromTerrain(), 3);
    // The return value is the running total of capsules, not the number made by this call: 3 trees
    // twice gives 6.
    EXPECT_EQ(tool->ExtractTreesFromTerrain(), 6) << "a second run creates every capsule again";
    EXPECT_EQ(scene.objectCount(), before + 6);
    tool->ExtractBakeDelete();
    // The full run extracts the 3 trees once more on top of the 6 left over, so the log reports 9
    // and the delete step has to remove all of them.
    EXPECT_NE(LogText().find(LogLine(9)), std::string::npos) << LogText();
    EXPECT_TRUE(tool->createdObjects().empty());
    EXPECT_EQ(scene.objectCount(), before) << "all nine are gone";
}

TEST_F(ExtractTreeColliders, CapsulesStandWhereTheTreesStandOnTheTerrain) {
    Plant({oak.get()}, {Tree(0.5f, 0.25f, 0)});
    ASSERT_EQ(tool->ExtractTreesFromTerrain(), 1);
    const Vector3 at = Capsules()[0]->transform().position();
    // x is 0.5 * 200 - 100 = 0 and z is 0.25 * 200 - 100 = -50.
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    EXPECT_NEAR(at.y, 0.0f, 1e-4f);
    EXPECT_NEAR(at.z, -50.0f, 1e-4f);
    EXPECT_EQ(terrain->treeInstances()[0].position, (Vector3{0.5f, 0.0f, 0.25f})) << "the terrain's data is untouched";
}

TEST_F(ExtractTreeColliders, CapsulesTakeTheirScaleFromTheObstacle) {
    struct Case {
        const ObjectTemplate* prototype;
        Vector3 scale;
    };
    // A capsule obstacle's radius becomes a uniform scale, so 0.5 gives (0.5, 0.5, 0.5); a box
    // obstacle's size is used as the scale on each axis.
    const Case cases[] = {{oak.get(), {0.5f, 0.5f, 0.5f}}, {boulder.get(), {1.0f, 4.0f, 1.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prototype->root().name());
        // Without this, the previous case's two capsules would still be counted and the extraction
        // would return 4.
        tool->ExtractBakeDelete(); // clears what the previous case made
        Plant({c.prototype}, {Tree(0.3f, 0.6f, 0), Tree(0.6f, 0.3f, 0)});
        ASSERT_EQ(tool->ExtractTreesFromTerrain(), 2);
        for (SceneObject* capsule : Capsules()) {
            EXPECT_EQ(capsule->transform().localScale(), c.scale);
            const CapsuleCollider* collider = capsule->GetComponent<CapsuleCollider>();
            ASSERT_NE(collider, nullptr);
            EXPECT_EQ(collider->radius(), 0.5f) << "the capsule primitive's own size";
            EXPECT_EQ(collider->height(), 2.0f);
            EXPECT_EQ(collider->direction(), 1);
            EXPECT_TRUE(capsule->isStatic());
            EXPECT_EQ(capsule->transform().parent(), &ground->transform());
        }
    }
}

TEST_F(ExtractTreeColliders, NamesCountEachPrototypesTreesFromZero) {
    Plant({oak.get(), boulder.get()},
          {Tree(0.1f, 0.1f, 1), Tree(0.2f, 0.2f, 0), Tree(0.3f, 0.3f, 1), Tree(0.4f, 0.4f, 0), Tree(0.5f, 0.5f, 1)});
    ASSERT_EQ(tool->ExtractTreesFromTerrain(), 5);
    std::vector<std::string> names;
    for (SceneObject* capsule : Capsules()) {
        names.push_back(capsule->name());
    }
    // Capsules are made prototype by prototype in the order of the list, and by tree order within
    // each. The terrain's first tree is a boulder, yet both oaks come before it, and each
    // prototype's numbering starts again at 0.
    EXPECT_EQ(names, (std::vector<std::string>{"Oak0", "Oak1", "Boulder0", "Boulder1", "Boulder2"}));
    EXPECT_NEAR(Capsules()[3]->transform().position().x, -40.0f, 1e-3f) << "Boulder1 is the terrain's fourth tree";
}

TEST_F(ExtractTreeColliders, APrototypeWithoutAnObstacleAddsNoCapsulesAndDoesNotBlock) {
    Plant({bush.get(), oak.get()}, {Tree(0.5f, 0.5f, 0), Tree(0.25f, 0.5f, 1), Tree(0.75f, 0.5f, 0)});
    EXPECT_EQ(tool->ExtractTreesFromTerrain(), 1);
    EXPECT_EQ(Capsules()[0]->name(), "Oak0");
    tool->ExtractBakeDelete();
    // The bush adds nothing, so the count is the Oak0 from the first extraction plus the one this
    // run makes.
    EXPECT_NE(LogText().find(LogLine(2)), std::string::npos) << "the leftover Oak0 and the new one";
    NavigationService& navigation = *NavigationService::Of(scene);
    Vector3 onMesh;
    // SamplePosition returns a nearby point on the mesh, so its distance from the asked place
    // shows whether that place is walkable. The capsules are deleted by now, but the hole they
    // left in the baked mesh remains.
    ASSERT_TRUE(navigation.SamplePosition({0.0f, 0.0f, 0.0f}, onMesh));
    EXPECT_LT(std::hypot(onMesh.x, onMesh.z), 0.01f) << "the bush's place stays walkable";
    ASSERT_TRUE(navigation.SamplePosition({-50.0f, 0.0f, 0.0f}, onMesh));
    EXPECT_GT(std::hypot(onMesh.x + 50.0f, onMesh.z), 0.5f) << "the oak's place is blocked";
}

TEST_F(ExtractTreeColliders, CapsulesTakeThePrototypesLayerOnlyWhenTheTerrainKeepsIt) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        tool->ExtractBakeDelete();
        terrain->preserveTreePrototypeLayers = keep;
        Plant({oak.get()}, {Tree(0.5f, 0.5f, 0)});
        ASSERT_EQ(tool->ExtractTreesFromTerrain(), 1);
        EXPECT_EQ(Capsules()[0]->layer(), keep ? kTreeLayer : kTerrainLayer);
    }
}

TEST_F(ExtractTreeColliders, DeleteColliderObjectsRemovesThemAtOnceAndSkipsOnesAlreadyGone) {
    Plant({oak.get()}, {Tree(0.2f, 0.2f, 0), Tree(0.4f, 0.4f, 0), Tree(0.6f, 0.6f, 0)});
    ASSERT_EQ(tool->ExtractTreesFromTerrain(), 3);
    // A copy is needed, because the tool empties its own list when it deletes and the old handles
    // are checked afterwards.
    const std::vector<ObjectHandle> made = tool->createdObjects();
    // Takes one capsule away behind the tool's back, so its list holds a handle that no longer
    // resolves when the command runs.
    scene.RemoveNow(*scene.Resolve(made[1]));
    // The command is looked up by its registered name and called through the handler, so this also
    // pins that name.
    const HandlerInfo* command = TypeOf<ExtractTreeCollidersFromTerrain>().FindHandler("DestroyCachedObjects");
    ASSERT_NE(command, nullptr);
    command->call(*tool, *command, {});
    EXPECT_TRUE(tool->createdObjects().empty());
    for (const ObjectHandle handle : made) {
        EXPECT_EQ(scene.Resolve(handle), nullptr) << "gone before the end of the frame";
    }
}

TEST_F(ExtractTreeColliders, AFailedBakeStillDeletesTheCapsulesButClaimsNoSuccess) {
    Plant({oak.get()}, {Tree(0.5f, 0.5f, 0)});
    builder->agentMaxSlope = 90.0f; // a setting the bake refuses
    tool->ExtractBakeDelete();
    EXPECT_TRUE(tool->createdObjects().empty());
    EXPECT_EQ(LogText().find("Successfully"), std::string::npos);
    // The log must name the refused setting, so a failed bake can be traced to its cause.
    EXPECT_NE(LogText().find("agentMaxSlope"), std::string::npos);
}

TEST_F(ExtractTreeColliders, AnInactiveTerrainObjectIsAFailureNotASuccess) {
    Plant({oak.get()}, {Tree(0.5f, 0.5f, 0)});
    ground->SetActive(false);
    tool->ExtractBakeDelete();
    ASSERT_EQ(tool->extractionProblems().size(), 1u);
    EXPECT_NE(tool->extractionProblems()[0].find("inactive"), std::string::npos);
    // Has to be checked before the second run, whose success line would stay in the same log.
    EXPECT_EQ(LogText().find("Successfully"), std::string::npos);
    ground->SetActive(true);
    tool->ExtractBakeDelete();
    EXPECT_TRUE(tool->extractionProblems().empty()) << "an extraction starts afresh";
    // A count of 1 also shows that the failed attempt left no capsule behind.
    EXPECT_NE(LogText().find(LogLine(1)), std::string::npos);
}

TEST_F(ExtractTreeColliders, AnObstacleOutOfBoundsDropsItsPrototypeAndSaysSo) {
    struct Case {
        const char* name;
        float radius;
    };
    // NaN needs its own case because every ordered comparison with it is false, so it can slip
    // past a plain range check.
    for (const Case c : {Case{"huge", 1e30f}, Case{"not a number", std::nanf("")}, Case{"negative", -1.0f}}) {
        SCOPED_TRACE(c.name);
        oak->root().GetComponent<NavigationObstacle>()->radius = c.radius;
        Plant({oak.get(), boulder.get()}, {Tree(0.5f, 0.5f, 0), Tree(0.25f, 0.25f, 1)});
        // One bad prototype does not stop the others: the oak is dropped and the boulder still
        // gets its capsule.
        EXPECT_EQ(tool->ExtractTreesFromTerrain(), 1) << "only the boulder";
        ASSERT_EQ(tool->extractionProblems().size(), 1u);
        const std::string& problem = tool->extractionProblems()[0];
        EXPECT_NE(problem.find("templates/trees/Oak"), std::string::npos) << problem;
        EXPECT_NE(problem.find("radius"), std::string::npos) << problem;
        // Besides showing that a dropped prototype withholds the success line, this deletes the
        // boulder's capsule; otherwise the next case would count 2.
        tool->ExtractBakeDelete();
        EXPECT_EQ(LogText().find("Successfully"), std::string::npos);
    }
}

TEST(ExtractTreeCollidersSetUp, AddsTheTerrainAndBuilderItRequires) {
    Log::SetQuiet(true);
    Scene scene;
    SceneObject& object = scene.CreateObject("Tool only");
    // Only the tool is added here. The terrain and the builder have to come with it, since its
    // extraction and bake work on both.
    object.AddComponent<ExtractTreeCollidersFromTerrain>();
    EXPECT_NE(object.GetComponent<Terrain>(), nullptr);
    EXPECT_NE(object.GetComponent<NavigationSurfaceBuilder>(), nullptr);
}

} // namespace
} // namespace dino::test
