/*
 * Loads project.json from a folder into ProjectSettings and checks the values, the defaults and
 * the exact problem messages. One test reads the game's own assets folder, while the others write
 * a small file into the fixture's folder first. A load either fills the settings and returns true,
 * or returns false with its problems listed. Settings reach a Scene only through Apply, which has
 * to run before the scene can answer questions about layers, collisions or time. Problem lists are
 * compared whole, so the wording and order of messages are part of what is kept.
 */
#include "SceneDataTestSupport.h"
#include "platform/Scene.h"

namespace dino::test {
namespace {

using ProjectSettingsTest = SceneDataTest;

// This uses TEST and not the fixture because it reads the real project file from the source tree.
// It fails when someone renames or drops an entry listed here.
TEST(ProjectFileTest, TheGamesProjectFileHoldsWhatTheGameReliesOn) {
    ProjectSettings project;
    std::vector<std::string> problems;
    ASSERT_TRUE(LoadProjectSettings(std::filesystem::path(DINOGROVE_SOURCE_DIR) / "assets", project, problems))
        << problems.front();
    for (const char* tag : {"Untagged", "Player", "PlayerDinoTransform", "PlayerMagnet", "PickupFX", "PlayerColliders",
                            "Food", "Enemy", "SFXController", "MusicController", "MusicSlider", "SFXSlider"}) {
        EXPECT_TRUE(project.HasTag(tag)) << tag;
    }
    EXPECT_EQ(project.LayerNamed("Default"), 0);
    // Being above zero shows that the layer has a slot of its own, apart from slot 0, which
    // belongs to Default.
    EXPECT_GT(project.LayerNamed("Player"), 0);
    EXPECT_GT(project.LayerNamed("Ground"), 0);
    EXPECT_EQ(project.scenes, (std::vector<std::string>{"MainMenu", "Game"}));
    EXPECT_EQ(project.defaultQualityLevel, 2);
    // The default level is an index counted from 0, so index 2 needs at least three levels.
    EXPECT_GT(project.qualityLevels.size(), 2u);
    EXPECT_EQ(project.fixedDeltaTime, 0.02f);
    // One third has no finite decimal form, so the file can only hold an approximation and the
    // comparison needs a tolerance. The fixed step can be compared exactly.
    EXPECT_NEAR(project.maximumDeltaTime, 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(project.leaderboardUrl, "http://127.0.0.1:8787");
    EXPECT_EQ(project.leaderboardBoard, "dinogrove-highscores");
}

TEST_F(ProjectSettingsTest, ApplyingGivesTheSceneLayersCollisionsAndClock) {
    Write("project.json", R"({
        "tags": ["Player"],
        "layers": {"Default": 0, "Player": 8, "Ground": 9, "UI": 5},
        "ignoredLayerCollisions": [["Player", "Player"], ["UI", "Ground"]],
        "scenes": ["Main"],
        "qualityLevels": ["Low"],
        "defaultQualityLevel": 0,
        "time": {"fixedDeltaTime": 0.01, "maximumDeltaTime": 0.25}
    })");
    ProjectSettings project;
    std::vector<std::string> problems;
    ASSERT_TRUE(LoadProjectSettings(dir, project, problems)) << Joined(problems);
    EXPECT_EQ(project.tags, (std::vector<std::string>{"Untagged", "Player"})) << "Untagged is always a tag";
    // A new scene knows nothing of the project file; the answers below come from Apply or from the
    // scene's own defaults.
    Scene scene;
    project.Apply(scene);
    EXPECT_EQ(scene.LayerNamed("Ground"), 9);
    EXPECT_EQ(scene.LayerName(5), "UI");
    EXPECT_FALSE(scene.LayersCollide(8, 8));
    // The file lists the pair once, as UI and Ground. Both orders are asked, because an ignored
    // pair has to hold whichever layer comes first.
    EXPECT_FALSE(scene.LayersCollide(9, 5));
    EXPECT_FALSE(scene.LayersCollide(5, 9));
    EXPECT_TRUE(scene.LayersCollide(8, 9));
    // Slot 31 has no name in the file. Layers collide unless a pair is listed, named or not.
    EXPECT_TRUE(scene.LayersCollide(0, 31));
    EXPECT_EQ(scene.time().fixedDeltaTime(), 0.01f);
}

TEST_F(ProjectSettingsTest, ABadProjectFileIsRefusedWithEveryProblemAndChangesNothing) {
    // Each row pairs a file with its complete list of messages in order. Some orders are not those
    // of the file: layers are visited by name, so Lava takes slot 9 first and Water is blamed
    // although it is written earlier, and a scene listed twice is reported before names holding a
    // slash. The row with an empty object shows which five keys are required; ignored collisions
    // and time may be left out.
    const struct {
        const char* text;
        std::vector<std::string> messages;
    } rows[] = {
        {R"({"tags": [], "layers": {"Default": 0}, "scenes": ["Main"], "qualityLevels": ["Low"],
             "defaultQualityLevel": 0, "colour": 1})",
         {"project.json: colour: unknown key"}},
        {R"({})",
         {"project.json: top level: missing \"tags\"", "project.json: top level: missing \"layers\"",
          "project.json: top level: missing \"scenes\"", "project.json: top level: missing \"qualityLevels\"",
          "project.json: top level: missing \"defaultQualityLevel\""}},
        {R"({"tags": ["Food", "", "Food", 3], "layers": {"Default": 0}, "scenes": ["Main"], "qualityLevels": ["Low"],
             "defaultQualityLevel": 0})",
         {"project.json: tags[1]: expected a non-empty name, got a string",
          "project.json: tags[2]: \"Food\" is "
          "listed twice",
          "project.json: tags[3]: expected a non-empty name, got an integer"}},
        {R"({"tags": [], "layers": {"Ground": 0, "Player": 32, "Water": 9, "Lava": 9}, "scenes": ["Main"],
             "qualityLevels": ["Low"], "defaultQualityLevel": 0})",
         {"project.json: layers.Player: expected a slot from 0 to 31",
          "project.json: layers.Water: slot 9 is already \"Lava\"",
          "project.json: layers: slot 0 must be named \"Default\""}},
        {R"({"tags": [], "layers": {"Default": 0}, "ignoredLayerCollisions": [["Default"], ["Default", "Sky"]],
             "scenes": ["Main"], "qualityLevels": ["Low"], "defaultQualityLevel": 0})",
         {"project.json: ignoredLayerCollisions[0]: expected a pair of layer names, like [\"Player\", \"Ground\"]",
          "project.json: ignoredLayerCollisions[1][1]: unknown layer \"Sky\""}},
        {R"({"tags": [], "layers": {"Default": 0}, "scenes": ["../Main", "a/b", "Main", "Main"],
             "qualityLevels": ["Low"], "defaultQualityLevel": 0})",
         {"project.json: scenes[3]: \"Main\" is listed twice", "project.json: scenes[0]: scene names cannot hold '/'",
          "project.json: scenes[1]: scene names cannot hold '/'"}},
        {R"({"tags": [], "layers": {"Default": 0}, "scenes": [], "qualityLevels": [], "defaultQualityLevel": 2})",
         {"project.json: scenes: the scene list is empty",
          "project.json: qualityLevels: there must be at least one quality level",
          "project.json: defaultQualityLevel: expected the index of one of the 0 quality levels"}},
        {R"({"tags": [], "layers": {"Default": 0}, "scenes": ["Main"], "qualityLevels": ["Low"],
             "defaultQualityLevel": 0, "time": {"fixedDeltaTime": 0, "maximumDeltaTime": "1", "tick": 1}})",
         {"project.json: time.fixedDeltaTime: expected seconds from 0.0001 to 10",
          "project.json: time.maximumDeltaTime: expected seconds from 0.0001 to 10",
          "project.json: time.tick: unknown key"}},
        {R"([1])", {"project.json: top level: expected an object, got an array"}},
    };
    for (const auto& row : rows) {
        Write("project.json", row.text);
        ProjectSettings project;
        // A marker value that no row contains. If the loader wrote into the settings before it had
        // checked the whole file, this value would be lost.
        project.fixedDeltaTime = 0.5f;
        std::vector<std::string> problems;
        EXPECT_FALSE(LoadProjectSettings(dir, project, problems)) << row.text;
        // The whole list is compared, so one bad entry must neither hide the later ones nor add
        // follow-on messages.
        EXPECT_EQ(problems, row.messages) << row.text;
        EXPECT_EQ(project.fixedDeltaTime, 0.5f) << "a refused file changes nothing";
    }
}

// A level may be a plain string or an object with a name and settings. Both forms may stand in one
// list.
TEST_F(ProjectSettingsTest, QualityLevelsAreNamesOrObjectsWhoseMissingSettingsKeepTheirLevelsDefaults) {
    Write("project.json", R"({
        "tags": [], "layers": {"Default": 0}, "scenes": ["Main"],
        "qualityLevels": ["Lowest", "Low", {"name": "Medium", "msaaSamples": 0, "shadowDistance": 25, "postAntialias": true,
                                       "smallCasterDistance": 15}],
        "defaultQualityLevel": 2
    })");
    ProjectSettings project;
    std::vector<std::string> problems;
    ASSERT_TRUE(LoadProjectSettings(dir, project, problems)) << Joined(problems);
    // Names and settings are two lists that share an index. The sizes are asserted because entries
    // 0 to 2 are read below.
    ASSERT_EQ(project.qualityLevels, (std::vector<std::string>{"Lowest", "Low", "Medium"}));
    ASSERT_EQ(project.qualityLevelSettings.size(), 3u);
    // An older file that only names its levels still gets shadows from Medium up, none below.
    EXPECT_FALSE(project.qualityLevelSettings[0].shadows());
    EXPECT_FALSE(project.qualityLevelSettings[1].shadows());
    const QualityLevelSettings& medium = project.qualityLevelSettings[2];
    EXPECT_TRUE(medium.shadows()) << "a key the object leaves out keeps its level's default";
    // Zero is a setting in its own right, one of the allowed sample counts, and must not be taken
    // for a missing key.
    EXPECT_EQ(medium.msaaSamples, 0);
    EXPECT_EQ(medium.shadowDistance, 25.0f);
    EXPECT_EQ(medium.worldLabelDistance, 50.0f) << "labels in the world keep Medium's distance";
    EXPECT_TRUE(medium.postAntialias);
    EXPECT_FALSE(project.qualityLevelSettings[1].postAntialias) << "the edge filter is off unless a level asks for it";
    // This level is only a name in the file, so its label distance is a default. It is half of
    // Medium's 50, which shows that defaults differ between levels.
    EXPECT_EQ(project.qualityLevelSettings[0].worldLabelDistance, 25.0f);
    EXPECT_EQ(medium.smallCasterDistance, 15.0f);
    // A file may ask for at most 1000 metres here, so the default is at least as far as any
    // distance a file can set.
    EXPECT_GE(project.qualityLevelSettings[1].smallCasterDistance, 1000.0f) << "every caster casts unless asked";
}

// One level holds ten faults and each gets its own message. They come in alphabetical order of the
// keys, not in the order of the file, so a new key has to be placed by its name in the expected
// list. A wrong type can share the message of a wrong range, as with the text given for
// shadowDistance.
TEST_F(ProjectSettingsTest, AQualityLevelsSettingOutOfItsBoundsIsRefusedByName) {
    // The values sit outside their rules in different ways: 1000 lies between 256 and 8192 but is
    // no power of two, 3 samples lies between allowed counts, 0.1 is under the 0.25 minimum, and
    // -1 is under a minimum that is itself 0.
    Write("project.json", R"({
        "tags": [], "layers": {"Default": 0}, "scenes": ["Main"],
        "qualityLevels": [{"name": "Odd", "shadowMapSize": 1000, "msaaSamples": 3, "renderScale": 0.1,
                           "drawDistance": -5, "particleDensity": 2, "shadowDistance": "far", "bloom": true,
                           "worldLabelDistance": 0, "postAntialias": 1, "smallCasterDistance": -1}],
        "defaultQualityLevel": 0
    })");
    ProjectSettings project;
    std::vector<std::string> problems;
    EXPECT_FALSE(LoadProjectSettings(dir, project, problems));
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "project.json: qualityLevels[0].bloom: unknown key",
                            "project.json: qualityLevels[0].drawDistance: expected metres from 1 to 100000",
                            "project.json: qualityLevels[0].msaaSamples: expected 0, 1, 2, 4, 8 or 16 samples",
                            "project.json: qualityLevels[0].particleDensity: expected a fraction from 0 to 1",
                            "project.json: qualityLevels[0].postAntialias: expected true or false, got an integer",
                            "project.json: qualityLevels[0].renderScale: expected a fraction from 0.25 to 2",
                            "project.json: qualityLevels[0].shadowDistance: expected metres from 1 to 1000",
                            "project.json: qualityLevels[0].shadowMapSize: expected 0 (no shadow map) or a power of "
                            "two from 256 to 8192",
                            "project.json: qualityLevels[0].smallCasterDistance: expected metres from 0 to 1000",
                            "project.json: qualityLevels[0].worldLabelDistance: expected metres from 1 to 1000",
                        }));
}

TEST_F(ProjectSettingsTest, TheLeaderboardsAddressAndBoardAreReadAndABadBoardKeyIsRefused) {
    // The shared opening stops where the leaderboard's value begins. Each file below adds that
    // value and the closing brace.
    const std::string head = R"({"tags": [], "layers": {"Default": 0}, "scenes": ["Main"],
        "qualityLevels": ["Low"], "defaultQualityLevel": 0, "leaderboard": )";
    Write("project.json", head + R"({"url": "http://127.0.0.1:8787", "board": "my-board_2"}})");
    ProjectSettings project;
    std::vector<std::string> problems;
    ASSERT_TRUE(LoadProjectSettings(dir, project, problems)) << Joined(problems);
    EXPECT_EQ(project.leaderboardUrl, "http://127.0.0.1:8787");
    EXPECT_EQ(project.leaderboardBoard, "my-board_2");

    // The board name fails on its dots and slash, which are outside the permitted characters. The
    // address fails for being a number, and key is not a known entry.
    Write("project.json", head + R"({"url": 8787, "board": "../boards", "key": "x"}})");
    // The vector is reused, so it is emptied to keep the comparison below to the second load
    // alone.
    problems.clear();
    EXPECT_FALSE(LoadProjectSettings(dir, project, problems));
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "project.json: leaderboard.board: expected 1 to 64 of A-Z a-z 0-9 _ -",
                            "project.json: leaderboard.key: unknown key",
                            "project.json: leaderboard.url: expected a text, got an integer",
                        }));
}

TEST_F(ProjectSettingsTest, AMissingProjectFileIsReported) {
    // Only the file goes; the folder stays, so the report is about the file. Removing a file that
    // is already absent is not an error for this call.
    std::filesystem::remove(dir / "project.json");
    ProjectSettings project;
    std::vector<std::string> problems;
    EXPECT_FALSE(LoadProjectSettings(dir, project, problems));
    EXPECT_EQ(problems, (std::vector<std::string>{"project.json: file not found"}));
}

} // namespace
} // namespace dino::test
