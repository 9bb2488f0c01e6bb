// Edited asset folders as a player who mods the game makes them: each one the asset check must
// refuse, naming the file, the object path and the field, and the game must refuse with a clear
// message and a non-zero exit instead of crashing part-way into the run.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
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

// Only the error output is kept, because that is where the game reports what is wrong with its
// assets.
struct Outcome {
    int exitCode = -1; // -1: killed by a signal
    std::string err;
};

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the game through the shell and waits for it to end. The summary on stdout is thrown away,
// and stderr goes to a file in `scratch` that each run overwrites and that is read back once the
// game has finished.
Outcome RunGame(const std::string& arguments, const std::filesystem::path& scratch) {
    const std::filesystem::path errFile = scratch / "err";
    const std::string command =
        std::string(DINOGROVE_GAME_BINARY) + " " + arguments + " >/dev/null 2>" + errFile.string();
    const int status = std::system(command.c_str());
    Outcome run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadText(errFile);
    return run;
}

/// The first component of type `type` in a scene's objects (searched depth first).
Json* FindComponent(Json& objects, const std::string& type) {
    // An object's own components are looked at before its children, and its children before its
    // next sibling. The result points into the caller's document, so edits through it change that
    // document, but adding or removing array entries can make it invalid.
    for (Json& object : objects) {
        if (object.contains("components")) {
            for (Json& component : object["components"]) {
                // A component without a "type" yields an empty string here instead of an
                // exception, so the search simply moves on.
                if (component.value("type", "") == type) {
                    return &component;
                }
            }
        }
        if (object.contains("children")) {
            if (Json* found = FindComponent(object["children"], type)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The file is read and parsed completely before it is opened for writing, which would empty it.
// Json is the ordered variant, so the keys keep their order and only the edit changes the content.
void EditJson(const std::filesystem::path& file, const std::function<void(Json&)>& edit) {
    Json json = Json::parse(ReadText(file));
    edit(json);
    std::ofstream(file) << json.dump(2);
}

/// Edits a field of the first `type` component of the game scene.
std::function<void(const std::filesystem::path&)> GameField(const std::string& type,
                                                            std::function<void(Json& fields)> edit) {
    // `type` and `edit` are captured by value because the returned function runs long after
    // GameField has returned. The inner lambda may capture by reference, since EditJson calls it
    // at once.
    return [type, edit](const std::filesystem::path& assets) {
        EditJson(assets / "scenes" / "Game.json", [&](Json& scene) {
            Json* component = FindComponent(scene["objects"], type);
            // If the component is missing, the assertion records a failure and leaves only this
            // lambda; EditJson then writes the scene back without the edit.
            ASSERT_NE(component, nullptr) << type;
            edit((*component)["fields"]);
        });
    };
}

struct BrokenFolder {
    // This becomes part of the test's name, so it must be unique in the table and made of letters
    // and digits.
    const char* name;
    std::function<void(const std::filesystem::path& assets)> edit;
    std::vector<std::string> reported; // each must appear in one line of the report
};

// Each entry damages one thing in a copy of the assets and lists the pieces of text that must
// identify it. Faults that lie in how files refer to each other are expected under the file and
// field that make the reference, not under the template referred to.
std::vector<BrokenFolder> Cases() {
    return {
        {"TwoCapsulesOfAHugeScale",
         [](const std::filesystem::path& assets) {
             EditJson(assets / "scenes" / "Game.json", [](Json& scene) {
                 // Both objects sit at the same point, so their enormous capsules would overlap if
                 // they ever reached the physics. The report has to stop at the first axis of the
                 // scale.
                 for (int i = 0; i < 2; ++i) {
                     scene["objects"].push_back(
                         {{"name", "Huge" + std::to_string(i)},
                          {"transform", {{"position", {0, 0, 0}}, {"scale", {1e14, 1e14, 1e14}}}},
                          {"components", Json::array({{{"type", "CapsuleCollider"}}})}});
                 }
             });
         },
         {"scenes/Game.json", "transform.scale[0]", "outside"}},
        {"ATreeObstacleOfAHugeRadius",
         [](const std::filesystem::path& assets) {
             // The edit goes by position and relies on the tree's first component being the one
             // with the radius. If another came first, this would add a new field there instead.
             EditJson(assets / "templates" / "trees" / "Pine.json",
                      [](Json& pine) { pine["components"][0]["fields"]["radius"] = 1e30; });
         },
         {"templates/trees/Pine.json", "components[0].fields.radius", "outside"}},
        {"AnEmptyDinosaurList",
         GameField("GameController", [](Json& f) { f["dinosaurs"] = Json::array(); }),
         {"scenes/Game.json", "fields.dinosaurs", "at least 1"}},
        {"ANullDinosaur",
         GameField("GameController", [](Json& f) { f["dinosaurs"][2] = nullptr; }),
         {"scenes/Game.json", "fields.dinosaurs[2]", "must name a template"}},
        {"ANullEnemyTemplate",
         GameField("SpawnManager", [](Json& f) { f["enemyTemplate"] = nullptr; }),
         {"scenes/Game.json", "fields.enemyTemplate", "must name a template"}},
        {"TwoPowerUps",
         GameField("GameController", [](Json& f) { f["powerUps"].erase(f["powerUps"].size() - 1); }),
         {"scenes/Game.json", "fields.powerUps", "at least 3 entries, has 2"}},
        {"ADinosaurWithoutItsRig",
         [](const std::filesystem::path& assets) {
             EditJson(assets / "templates" / "dinosaurs" / "Raptor.json", [](Json& raptor) {
                 Json& components = raptor["components"];
                 // Erasing shifts the later entries down by one, so the loop ends straight after
                 // it. The fault then shows up as entry 0 of the dinosaur list in the scene, since
                 // that entry refers to this template.
                 for (std::size_t i = 0; i < components.size(); ++i) {
                     if (components[i]["type"] == "DinoControll") {
                         components.erase(i);
                         break;
                     }
                 }
             });
         },
         {"scenes/Game.json", "fields.dinosaurs[0]", "has no DinoControll"}},
        {"ASoundPlayerWithoutItsTag",
         [](const std::filesystem::path& assets) {
             // The template stays valid JSON and only loses its tag, so the fault is expected at
             // the field that requires the tag.
             EditJson(assets / "templates" / "audio" / "SFXController.json", [](Json& sfx) { sfx.erase("tag"); });
         },
         {"fields.musicControllerTemplate", "must be tagged \"SFXController\""}},
    };
}

// Every broken folder goes through both tests below, and each time a new copy of the assets is
// made and edited, so no edit can affect another case.
class HostileAssets : public ::testing::TestWithParam<BrokenFolder> {
protected:
    void SetUp() override {
        scratch = FreshDataDir();
        assets = scratch / "assets";
        // The complete asset folder is copied before the edit, so the built assets that other
        // tests use remain unchanged.
        std::filesystem::copy(DINOGROVE_ASSETS_DIR, assets, std::filesystem::copy_options::recursive);
        GetParam().edit(assets);
    }
    void TearDown() override { std::filesystem::remove_all(scratch); }

    std::string Common() const { return "--assets " + assets.string() + " --data-dir " + (scratch / "data").string(); }
    std::filesystem::path scratch;
    std::filesystem::path assets;
};

/// Whether one line of `report` holds every piece.
bool OneLineHolds(const std::string& report, const std::vector<std::string>& pieces) {
    std::size_t start = 0;
    while (start < report.size()) {
        // When no newline is left, find returns npos and min turns it into the report's length, so
        // an unfinished last line is checked too. For "ab\ncd" the lines end at 2 and 5; start
        // then becomes 6, past the end, and the loop stops.
        const std::size_t end = std::min(report.find('\n', start), report.size());
        const std::string line = report.substr(start, end - start);
        bool all = true;
        for (const std::string& piece : pieces) {
            // The pieces may come in any order but must share a line. Otherwise a file named in
            // one message and a field named in another would pass as a single good report.
            all = all && line.find(piece) != std::string::npos;
        }
        if (all) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

TEST_P(HostileAssets, TheAssetCheckNamesTheProblem) {
    const Outcome check = RunGame("--check-assets " + Common(), scratch);
    // The code must be exactly 1, so a crash, which is also non-zero, does not pass for a refusal.
    EXPECT_EQ(check.exitCode, 1) << check.err;
    EXPECT_TRUE(OneLineHolds(check.err, GetParam().reported)) << check.err;
}

TEST_P(HostileAssets, TheGameRefusesWithTheSameMessage) {
    // With 300 frames and the bot playing, a fault that slipped past loading would have time to do
    // harm during the run, and the exit code or the missing message would show it.
    const Outcome run = RunGame("--headless --scene Game --bot --frames 300 " + Common(), scratch);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(OneLineHolds(run.err, GetParam().reported)) << run.err;
}

// The generator uses the case's own name, so a failing test says which folder was broken instead
// of giving only a number.
INSTANTIATE_TEST_SUITE_P(EditedFolders, HostileAssets, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A damaged sound is no reason to refuse the game: the check names it, the game plays on without it.
TEST(HostileSounds, TheAssetCheckNamesACutMusicFileAndTheGameRunsSilentForIt) {
    const std::filesystem::path scratch = FreshDataDir();
    const std::filesystem::path assets = scratch / "assets";
    std::filesystem::copy(DINOGROVE_ASSETS_DIR, assets, std::filesystem::copy_options::recursive);
    const std::filesystem::path track = assets / "sounds" / "music" / "FernGrove.ogg";
    // The first third of the track is kept, so the file exists and begins like a proper one, and
    // the damage shows only where the data ends too early.
    std::filesystem::resize_file(track, std::filesystem::file_size(track) / 3);
    const std::string common = "--assets " + assets.string() + " --data-dir " + (scratch / "data").string();

    const Outcome check = RunGame("--check-assets " + common, scratch);
    EXPECT_EQ(check.exitCode, 1) << check.err;
    EXPECT_TRUE(OneLineHolds(check.err, {"sounds/music/FernGrove.ogg", "cut short"})) << check.err;

    const Outcome run = RunGame("--headless --scene MainMenu --frames 120 " + common, scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The two reports name the sound differently: the check gives the file's path in the assets,
    // while here the name is looked for without the folder "sounds" or the extension.
    EXPECT_TRUE(OneLineHolds(run.err, {"music/FernGrove", "cut short"})) << run.err;
    // This test has no fixture to tidy up after it, so it removes its own folder.
    std::filesystem::remove_all(scratch);
}

} // namespace
} // namespace dino::test
