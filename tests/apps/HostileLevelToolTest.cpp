// The level tool on edited asset folders: whenever it did not do what its success line says, it
// says why and exits non-zero, and it writes no navigation mesh that would look sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>

#include "GameTestSupport.h"

namespace dino::test {
namespace {

using Json = nlohmann::ordered_json;

// A file that cannot be opened reads as an empty string; JSON parsing of that text then throws,
// which ends the test as failed.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class HostileLevelTool : public ::testing::Test {
protected:
    // Each test edits its own full copy of the assets, so the folder the build points to stays
    // untouched and no edit leaks into another test.
    void SetUp() override {
        scratch = FreshDataDir();
        assets = scratch / "assets";
        std::filesystem::copy(DINOGROVE_ASSETS_DIR, assets, std::filesystem::copy_options::recursive);
    }
    void TearDown() override { std::filesystem::remove_all(scratch); }

    /// Runs the level tool; returns its exit code (-1: killed by a signal) and keeps its output.
    int Run(const std::string& arguments) {
        const auto tool = std::filesystem::path(DINOGROVE_GAME_BINARY).parent_path() / "dinogrove-level";
        // Both output streams go to one file that every run overwrites, so after two runs in a
        // test, output holds only the second one's text.
        const std::string command = tool.string() + " " + arguments + " --assets " + assets.string() + " >" +
                                    (scratch / "out").string() + " 2>&1";
        const int status = std::system(command.c_str());
        output = ReadText(scratch / "out");
        // system() returns a wait status, not the exit code: on Linux an exit code of 1 arrives as
        // 256, and the macro turns it back into 1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Applies the edit to every top-level object named Terrain; an object without a name counts as
    // "" and is skipped. The ordered JSON type keeps the keys in file order when the scene is
    // written back.
    void EditTerrainObject(const std::function<void(Json&)>& edit) {
        const auto file = assets / "scenes" / "Game.json";
        Json scene = Json::parse(ReadText(file));
        for (Json& object : scene["objects"]) {
            if (object.value("name", "") == "Terrain") {
                edit(object);
            }
        }
        // The temporary stream closes at the end of this statement, so the scene is complete on
        // disk before the tool reads it.
        std::ofstream(file) << scene.dump(2);
    }

    std::filesystem::path scratch;
    std::filesystem::path assets;
    std::string output;
};

TEST_F(HostileLevelTool, AnInactiveTerrainObjectFailsWithTheReasonAndWritesNoMesh) {
    EditTerrainObject([](Json& terrain) { terrain["active"] = false; });
    const auto mesh = assets / "navmesh" / "grove.navmesh";
    const auto before = std::filesystem::last_write_time(mesh);
    EXPECT_EQ(Run("Game extract-bake-delete"), 1) << output;
    EXPECT_NE(output.find("inactive"), std::string::npos) << output;
    EXPECT_EQ(output.find("Successfully"), std::string::npos) << output;
    EXPECT_EQ(std::filesystem::last_write_time(mesh), before) << "the old mesh stays";
    EXPECT_EQ(Run("Game extract-only --save"), 1) << output;
    EXPECT_NE(output.find("inactive"), std::string::npos) << output;
}

// The counterpart of the failing cases: the same copy without an edit must succeed, so a refusal
// elsewhere comes from the edit.
TEST_F(HostileLevelTool, TheShippedSceneStillBakesAndSaysSo) {
    EXPECT_EQ(Run("Game extract-bake-delete"), 0) << output;
    EXPECT_NE(output.find("Successfully created"), std::string::npos) << output;
}

TEST_F(HostileLevelTool, AHugeTreeObstacleIsRefusedBeforeAnythingIsBuilt) {
    const auto pine = assets / "templates" / "trees" / "Pine.json";
    Json json = Json::parse(ReadText(pine));
    for (Json& component : json["components"]) {
        if (component["type"] == "NavigationObstacle") {
            // Huge but still finite, even as a float (maximum about 3.4e38), so a check for
            // infinity alone would let it through.
            component["fields"]["radius"] = 1e30;
        }
    }
    std::ofstream(pine) << json.dump(2);
    EXPECT_EQ(Run("Game extract-only --save"), 1) << output;
    EXPECT_NE(output.find("radius"), std::string::npos) << output;
    EXPECT_EQ(output.find("saved"), std::string::npos) << output;
}

} // namespace
} // namespace dino::test
