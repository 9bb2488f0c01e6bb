/*
 * Runs CheckAssets over small asset folders written by each test and compares the whole list of
 * problems it returns, so order and repetition count as well as wording. Scenes come first, with
 * the templates they pull in, and then the templates no scene uses. A last test, without the
 * fixture, covers ResolveAssetPath, the rule for paths named in scene data.
 */
#include "SceneDataTestSupport.h"
#include "platform/SceneLoader.h"

namespace dino::test {
namespace {

using CheckAssetsTest = SceneDataTest;

// The text file under templates/ is not JSON and would be reported if files of every extension
// were read.
TEST_F(CheckAssetsTest, SoundAssetsHaveNoProblems) {
    Write("scenes/Main.json",
          R"({"objects": [{"components": [{"type": "Sampler", "fields": {"spawn": "template:a"}}]}]})");
    Write("scenes/Second.json", R"({"objects": []})");
    Write("templates/a.json", R"({"name": "A"})");
    Write("templates/deep/b.json", R"({"name": "B"})");
    Write("templates/notes.txt", "not scene data");
    EXPECT_EQ(CheckAssets(dir, registry), std::vector<std::string>{});
}

TEST_F(CheckAssetsTest, EveryProblemOfEveryFileIsReportedOnce) {
    Write("scenes/Main.json",
          R"({"objects": [{"components": [{"type": "Sampler", "fields": {"spawn": "template:a"}}]}]})");
    Write("templates/a.json", R"({"tag": "Nope"})");
    Write("templates/deep/unused.json", R"({"layer": "Nope", "model": "models/x.glb"})");
    // The fault in a.json comes before the scene's because loading Main loads that template on the
    // way. It is not repeated when the templates are gone through afterwards.
    EXPECT_EQ(CheckAssets(dir, registry),
              (std::vector<std::string>{
                  "templates/a.json: tag: unknown tag \"Nope\" (not in project.json)",
                  "scenes/Main.json: objects[0].components[0].fields.spawn: template \"a\" cannot be loaded",
                  "scenes/Second.json: file not found",
                  "templates/deep/unused.json: layer: unknown layer \"Nope\" (not in project.json)",
                  "templates/deep/unused.json: model: no model importer",
              }));
}

TEST_F(CheckAssetsTest, ModelsGoThroughTheGivenImporter) {
    Write("scenes/Main.json", R"({"objects": []})");
    Write("scenes/Second.json", R"({"objects": []})");
    Write("models/x.glb", "x");
    Write("templates/rex.json", R"({"model": "models/x.glb"})");
    int imports = 0;
    // An empty string means the import succeeded; the counter shows that the importer really ran,
    // and just once for the one model.
    const ModelImporter importer = [&](ObjectTemplate&, SceneObject&, const std::string&) {
        ++imports;
        return std::string();
    };
    EXPECT_EQ(CheckAssets(dir, registry, importer), std::vector<std::string>{});
    EXPECT_EQ(imports, 1);
}

// Main.json is malformed too but must not be mentioned: once project.json fails, checking stops.
TEST_F(CheckAssetsTest, ABrokenProjectFileIsTheOnlyReport) {
    Write("project.json", "{");
    Write("scenes/Main.json", "broken too");
    EXPECT_EQ(CheckAssets(dir, registry),
              (std::vector<std::string>{"project.json: malformed JSON at line 1, column 2: syntax error while parsing "
                                        "object key - unexpected end of input; expected string literal"}));
}

TEST(AssetPathTest, PathsNamedInSceneDataStayInsideTheAssetsFolder) {
    const std::filesystem::path assets = std::filesystem::temp_directory_path() / "dinogrove-paths";
    // An empty error marks a path that must be accepted. "models/.." is refused although it would
    // end inside the folder, so any ".." part counts, not just where the path leads.
    const struct {
        const char* path;
        const char* error;
    } rows[] = {
        {"models/rex.glb", ""},
        {"a b/c.d.json", ""},
        {"", "path is empty"},
        {"/etc/passwd", "path \"/etc/passwd\" is absolute; name it from the assets folder"},
        {"..", "path \"..\" climbs out of its folder with \"..\""},
        {"models/../../x", "path \"models/../../x\" climbs out of its folder with \"..\""},
        {"models/..", "path \"models/..\" climbs out of its folder with \"..\""},
        {"models//rex", "path \"models//rex\" has an empty or \".\" folder name"},
        {"./rex", "path \"./rex\" has an empty or \".\" folder name"},
        {"models/", "path \"models/\" has an empty or \".\" folder name"},
        {"models\\rex", "path \"models\\rex\" holds a backslash; separate folders with '/'"},
        {"rex\n.glb", "path \"rex\n.glb\" holds a control character"},
    };
    for (const auto& row : rows) {
        std::string error;
        const std::filesystem::path full = ResolveAssetPath(assets, row.path, error);
        EXPECT_EQ(error, row.error) << row.path;
        // The result must be empty exactly when an error is expected.
        EXPECT_EQ(full.empty(), *row.error != '\0') << row.path;
        if (full.empty()) {
            continue;
        }
        // An accepted path is simply joined to the folder. Nothing is created on disk here, so the
        // file need not exist.
        EXPECT_EQ(full, assets / row.path);
    }
}

} // namespace
} // namespace dino::test
