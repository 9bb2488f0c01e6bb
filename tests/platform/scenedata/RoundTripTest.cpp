// What the writer writes, the loader reads back into the same objects and values.
#include <nlohmann/json.hpp>

#include "SceneDataTestSupport.h"
#include "TreeCompare.h"
#include "platform/Scene.h"
#include "platform/SceneWriter.h"

namespace dino::test {
namespace {

// Load reads through the library member, so a test has to write its files and set library with
// NewLibrary before calling it. IdsIn parses the written text on its own, which lets a test check
// ids without relying on the loader it is testing.
class RoundTripTest : public SceneDataTest {
protected:
    // Uses EXPECT, not ASSERT, because a fatal assertion can't be used in a function that returns
    // a value. A failed load is recorded and null comes back, so callers that go on to use the
    // result check it themselves.
    std::shared_ptr<const ObjectTemplate> Load(const std::string& path) {
        std::vector<std::string> problems;
        auto loaded = library->LoadTemplate(path, problems);
        EXPECT_NE(loaded, nullptr) << Joined(problems);
        return loaded;
    }

    /// Ids of every object in a written file, depth first.
    static std::vector<std::string> IdsIn(const std::string& text) {
        std::vector<std::string> ids;
        // The lambda takes itself as a parameter because it can't name itself inside its own
        // initialiser. An object without an id adds "-", so it still holds its place in the list.
        const auto walk = [&](const auto& self, const nlohmann::json& object) -> void {
            ids.push_back(object.value("id", std::string("-")));
            for (const auto& child : object.value("children", nlohmann::json::array())) {
                self(self, child);
            }
        };
        const nlohmann::json file = nlohmann::json::parse(text);
        // A scene file keeps its roots in "objects", while a template file is itself one object.
        // Wrapping the template in a one-element array lets the same loop walk both.
        for (const auto& object : file.contains("objects") ? file["objects"] : nlohmann::json::array({file})) {
            walk(walk, object);
        }
        return ids;
    }
};

TEST_F(RoundTripTest, ATemplateOfEveryFieldKindReadsBackTheSame) {
    // kSampleTemplate refers to template:props/crate, so that file has to exist before the sample
    // is loaded.
    Write("templates/props/crate.json", R"({"name": "Crate"})");
    Write("templates/sample.json", kSampleTemplate);
    library = NewLibrary();
    const auto original = Load("sample");
    ASSERT_NE(original, nullptr);

    std::vector<std::string> problems;
    const std::string text = WriteTemplate(*original, settings, library->sources(), problems);
    ASSERT_TRUE(problems.empty()) << Joined(problems);
    Write("templates/copy.json", text);
    const auto copy = Load("copy");
    ASSERT_NE(copy, nullptr) << text;

    // A new TreeCompare for each comparison, since it keeps its pairs and differences from one
    // call to the next.
    EXPECT_EQ(TreeCompare().Compare({&original->root()}, {&copy->root()}), std::vector<std::string>{}) << text;
    EXPECT_EQ(IdsIn(text), (std::vector<std::string>{"root", "child"}));
    // Writes the copy, not the original, so any value that shifts on its way through the file
    // shows up as changed text.
    EXPECT_EQ(WriteTemplate(*copy, settings, library->sources(), problems), text) << "writing is stable";
}

// Guards the other tests here: if TreeCompare overlooked differences, they would pass without
// proving anything. The lists [1] and [2] have equal sizes, so the difference has to be found in
// the elements.
TEST_F(RoundTripTest, TheComparisonSeesADifference) {
    Write("templates/a.json", R"({"name": "A", "components": [{"type": "Sampler", "fields": {"counts": [1]}}]})");
    Write("templates/b.json", R"({"name": "A", "components": [{"type": "Sampler", "fields": {"counts": [2]}}]})");
    library = NewLibrary();
    // The pointers returned by Load are temporaries that live until the end of the full
    // expression, so both roots stay valid throughout the comparison.
    EXPECT_EQ(TreeCompare().Compare({&Load("a")->root()}, {&Load("b")->root()}),
              (std::vector<std::string>{"A: field counts differs"}));
}

TEST_F(RoundTripTest, ASceneChangedAtRunTimeIsSavedWithItsIdsKept) {
    Write("templates/leaf.json", R"({"name": "Leaf"})");
    // The references to target must survive the save, Plain has no id and nothing refers to it,
    // and Gone is there to be removed.
    Write("scenes/Main.json", R"({"objects": [
        {"id": "spawner", "name": "Spawner", "components": [{"type": "Sampler", "fields": {
            "buddy": "@target", "spawn": "template:leaf",
            "onClick": [{"target": "@target/Sampler", "call": "SetCount", "arg": 2}]}}]},
        {"id": "target", "name": "Target", "tag": "Food", "components": [{"type": "Sampler"}],
         "children": [{"name": "Plain"}]},
        {"id": "gone", "name": "Gone"}
    ]})");
    library = NewLibrary();
    Scene scene;
    scene.SetSceneSource(library->SceneSource());
    ASSERT_TRUE(scene.LoadSceneNow("Main"));
    std::vector<std::string> problems;
    // The file's content is loaded a second time as a template. MatchSources sets it against the
    // live scene, which is how the saved text can reuse ids such as "spawner".
    const auto content = library->LoadScene("Main", problems);

    // A level tool removes one object and adds another that something refers to.
    SceneObject* spawner = nullptr;
    scene.ForEachObject([&](SceneObject& object) {
        if (object.name() == "Gone") {
            scene.RemoveNow(object);
        } else if (object.name() == "Spawner") {
            spawner = &object;
        }
    });
    // Made as a child of Spawner, so it comes before target in the depth-first list of ids.
    SceneObject& added = scene.CreateObject("Added Capsule", &spawner->transform());
    added.SetStatic(true);
    added.transform().SetLocalPosition({0.5f, 0.0f, -50.0f});
    // This reference is why the new object needs an id in the file. One is made from its name,
    // with the space turned into a hyphen: "Added Capsule" becomes "Added-Capsule".
    spawner->GetComponent<Sampler>()->buddies = {&added};

    const std::string text = WriteScene(scene, settings, MatchSources(scene, *content, library->sources()), problems);
    ASSERT_TRUE(problems.empty()) << Joined(problems);
    // Kept ids, one new id, and "-" for Plain, which gets none because nothing refers to it. The
    // id "gone" must not appear.
    EXPECT_EQ(IdsIn(text), (std::vector<std::string>{"spawner", "Added-Capsule", "target", "-"})) << text;

    Write("scenes/Second.json", text);
    const auto saved = library->LoadScene("Second", problems);
    ASSERT_NE(saved, nullptr) << Joined(problems);
    // A live scene has no single root, so its parentless objects are gathered. They match the
    // children of the loaded scene's root, and TreeCompare pairs the two lists by position.
    std::vector<const SceneObject*> roots;
    scene.ForEachObject([&](const SceneObject& object) {
        if (object.transform().parent() == nullptr) {
            roots.push_back(&object);
        }
    });
    EXPECT_EQ(TreeCompare().Compare(roots, ChildrenOf(saved->root())), std::vector<std::string>{}) << text;
}

TEST_F(RoundTripTest, AModelObjectIsWrittenAsItsModelNotAsWhatTheModelMade) {
    // The content doesn't matter, because the importer set below never opens the file.
    Write("models/rex.glb", "x");
    Write("templates/rex.json", R"({"id": "rex", "model": "models/rex.glb",
        "components": [{"type": "Sampler", "fields": {"peer": "@rex/Sampler"}}],
        "children": [{"name": "Saddle"}]})");
    library = NewLibrary();
    // Stands in for a real importer by giving the owner one child and one component. The empty
    // string it returns means there is no problem to report.
    library->SetModelImporter([](ObjectTemplate& owner, SceneObject& into, const std::string&) {
        owner.CreateChild(into, "Bone");
        into.AddComponent(TypeOf<Other>());
        return std::string();
    });
    const auto original = Load("rex");
    ASSERT_NE(original, nullptr);
    std::vector<std::string> problems;
    const std::string text = WriteTemplate(*original, settings, library->sources(), problems);
    ASSERT_TRUE(problems.empty()) << Joined(problems);
    EXPECT_EQ(text.find("Bone"), std::string::npos) << text;
    EXPECT_EQ(text.find("Other"), std::string::npos) << text;
    Write("templates/copy.json", text);
    const auto copy = Load("copy");
    ASSERT_NE(copy, nullptr);
    // Loading the copy runs the importer again, so both trees hold Bone and Other. Had the writer
    // put Bone in the file as well, the copy would have it twice and the child counts would
    // differ.
    EXPECT_EQ(TreeCompare().Compare({&original->root()}, {&copy->root()}), std::vector<std::string>{}) << text;
}

// Compares the exact text, including key order, indentation and the final newline. Only changed
// values may appear: position and scale are missing, 0.1f is written as 0.1 rather than its longer
// exact value, and layer 9 is written by its name, Ground.
TEST_F(RoundTripTest, FieldsAtTheirDefaultsAreLeftOutAndNumbersReadAsTyped) {
    ObjectTemplate source("t", "Root");
    source.root().transform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    auto& sampler = static_cast<Sampler&>(source.root().AddComponent(TypeOf<Sampler>()));
    sampler.count = 3;
    sampler.speed = 0.1f;
    sampler.mood = Mood::Sleepy;
    sampler.mask = LayerMask::Of(9);
    std::vector<std::string> problems;
    EXPECT_EQ(WriteTemplate(source, settings, {}, problems), R"({
  "name": "Root",
  "transform": {
    "rotation": [0.0, 90.0, 0.0]
  },
  "components": [
    {
      "type": "Sampler",
      "fields": {
        "count": 3,
        "speed": 0.1,
        "mood": "Sleepy",
        "mask": ["Ground"]
      }
    }
  ]
}
)");
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST_F(RoundTripTest, WhatTheFormatCannotHoldIsReportedAndNothingIsWritten) {
    // A separate tree, so its root is not among the objects being written and no id in the file
    // could stand for it.
    ObjectTemplate elsewhere("elsewhere", "Elsewhere");
    const ObjectTemplate unnamed("", "Unnamed");
    ObjectTemplate source("t", "Root");
    SceneObject& root = source.root();
    auto& first = static_cast<Sampler&>(root.AddComponent(TypeOf<Sampler>()));
    // A reference such as "@root/Sampler" gives only the type, so it can't tell this component
    // from the first.
    auto& second = static_cast<Sampler&>(root.AddComponent(TypeOf<Sampler>()));
    first.buddy = &elsewhere.root();
    first.peer = &second;
    first.spawn = &unnamed;
    // Sets bit 3, giving the value 8. That means layer 3, which has no name, and not layer 8,
    // which is Player.
    first.mask.bits = 1u << 3;
    SceneObject& child = source.CreateChild(root, "Child");
    child.SetLayer(3);
    child.SetTag(Tag::Named("Ghost"));
    // The entry already in the list must still be there afterwards: the writer adds to the list
    // and doesn't clear it.
    std::vector<std::string> problems{"earlier problem"};
    EXPECT_EQ(WriteTemplate(source, settings, {}, problems), "");
    // The order is part of the check: root before child, fields in the order Describe registers
    // them, and a child's tag before its layer.
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "earlier problem",
                            "Root: Sampler.buddy: refers to object Elsewhere, which is not written",
                            "Root: Sampler.peer: refers to a second Sampler on Root; only the first of a type can "
                            "be referred to",
                            "Root: Sampler.spawn: refers to a template that was not loaded from a file",
                            "Root: Sampler.mask: holds layer 3, which has no name in project.json",
                            "Root/Child: tag Ghost is not in project.json",
                            "Root/Child: layer 3 has no name in project.json",
                        }));
}

TEST_F(RoundTripTest, SavingReplacesTheFileWhole) {
    std::string error;
    const std::filesystem::path file = dir / "scenes/Main.json";
    Write("scenes/Main.json", "old");
    ASSERT_TRUE(SaveTextFile(file, "new text", error)) << error;
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new text");
    // The ".saving" file beside the target must not be left behind by a successful save.
    EXPECT_FALSE(std::filesystem::exists(dir / "scenes/Main.json.saving"));

    // SaveTextFile doesn't create missing folders, unlike the fixture's Write. It returns false
    // and puts the reason in error.
    EXPECT_FALSE(SaveTextFile(dir / "no-such-folder/x.json", "text", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

} // namespace
} // namespace dino::test
