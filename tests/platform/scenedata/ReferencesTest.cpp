/*
 * Checks how references in scene and template files are resolved: to objects, components and named
 * parts within one file, to other templates, and to model files. Tests write files into the
 * fixture's folder, make a library over it, then load a template or scene, either straight from
 * the library or through a Scene that uses the library as its source. The library must be made
 * before it is asked for anything, and a new one starts without earlier results. Failed loads are
 * checked by their message lists, where the problem of a referenced file comes before that of the
 * file that names it.
 */
#include "SceneDataTestSupport.h"
#include "platform/Scene.h"
#include "platform/SceneLoader.h"

namespace dino::test {
namespace {

// Adds a live Scene to the shared fixture, along with helpers that load into it. The library, the
// settings and the folder belong to the base class.
class ReferencesTest : public SceneDataTest {
protected:
    // Gives the first object with this name in the scene's own visiting order, or null if there is
    // none.
    SceneObject* Named(const std::string& name) const {
        SceneObject* found = nullptr;
        scene.ForEachObject([&](SceneObject& object) {
            // The visitor has no way to stop the walk, so the null check is what keeps the first
            // match from being replaced by a later one.
            if (object.name() == name && found == nullptr) {
                found = &object;
            }
        });
        return found;
    }

    /// Loads scenes/Main.json into `scene` through a library kept in `library`.
    bool LoadMain(const std::string& text) {
        Write("scenes/Main.json", text);
        // A new library for each call, so nothing loaded earlier can stand in for the text just
        // written.
        library = NewLibrary();
        // The scene gets the project's layers and collisions before any object arrives, and its
        // source before the load that needs it.
        settings.Apply(scene);
        scene.SetSceneSource(library->SceneSource());
        return scene.LoadSceneNow("Main");
    }

    std::shared_ptr<const ObjectTemplate> Template(const std::string& path) {
        // Needs a library made earlier in the test. It uses EXPECT because a fatal assertion can
        // only be used in functions that return void, so callers that dereference the result must
        // check for null themselves.
        std::vector<std::string> problems;
        auto loaded = library->LoadTemplate(path, problems);
        EXPECT_NE(loaded, nullptr) << Joined(problems);
        return loaded;
    }

    // As a member of the derived class it is destroyed before the base class's members, the
    // library among them.
    Scene scene;
};

TEST_F(ReferencesTest, ReferencesInASceneLeadToTheSceneObjectsNotToTheLoadedFile) {
    // The first object refers to the second before the file has declared it, so references can
    // only be resolved once all the objects exist.
    ASSERT_TRUE(LoadMain(R"({"objects": [
        {"id": "a", "name": "A", "components": [{"type": "Sampler", "fields": {
            "buddy": "@b", "anchor": "@b", "peer": "@b/Sampler",
            "onClick": [{"target": "@b/Sampler", "call": "Ping"}]}}]},
        {"id": "b", "name": "B", "components": [{"type": "Sampler"}]}
    ]})"));
    SceneObject* a = Named("A");
    SceneObject* b = Named("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Only the two objects of the file are counted; the loaded original is not part of the scene.
    EXPECT_EQ(scene.objectCount(), 2);
    Sampler& sampler = *a->GetComponent<Sampler>();
    // These pointers are compared with objects found in the live scene. A reference copied
    // unchanged would still point into the loaded file and fail here.
    EXPECT_EQ(sampler.buddy, b);
    EXPECT_EQ(sampler.anchor, &b->transform());
    EXPECT_EQ(sampler.peer, b->GetComponent<Sampler>());
    // Firing shows that the event's target was redirected too: the ping has to arrive at the live
    // object's component.
    sampler.onClick.Fire();
    EXPECT_EQ(b->GetComponent<Sampler>()->pings, 1);
}

TEST_F(ReferencesTest, EachInstanceOfATemplateRefersToItsOwnParts) {
    Write("templates/dino.json", R"({"id": "root", "name": "Dino",
        "components": [{"type": "Sampler", "fields": {"buddy": "@head", "peer": "@head/Sampler"}}],
        "children": [{"id": "head", "name": "Head", "components": [{"type": "Sampler"}]}]})");
    library = NewLibrary();
    const auto dino = Template("dino");
    ASSERT_NE(dino, nullptr);
    // Both instances are made before either is checked, so the second one also gets the chance to
    // disturb the first one's references.
    SceneObject& first = scene.Instantiate(*dino);
    SceneObject& second = scene.Instantiate(*dino);
    for (SceneObject* instance : {&first, &second}) {
        const Sampler& sampler = *instance->GetComponent<Sampler>();
        SceneObject& head = instance->transform().child(0).object();
        EXPECT_EQ(sampler.buddy, &head);
        EXPECT_EQ(sampler.peer, head.GetComponent<Sampler>());
    }
    // Without this, a head shared by both instances would be harder to spot: each instance must
    // own a separate one.
    EXPECT_NE(first.GetComponent<Sampler>()->buddy, second.GetComponent<Sampler>()->buddy);
}

TEST_F(ReferencesTest, TemplatesReferToTemplatesAndEachFileIsLoadedOnce) {
    // A diamond: a scene names a and b, both name leaf; leaf is one template.
    Write("templates/leaf.json", R"({"name": "Leaf"})");
    Write("templates/a.json", R"({"components": [{"type": "Sampler", "fields": {"spawn": "template:leaf"}}]})");
    Write("templates/b.json", R"({"components": [{"type": "Sampler", "fields": {"spawns": ["template:leaf"]}}]})");
    ASSERT_TRUE(LoadMain(R"({"objects": [{"name": "Holder", "components": [{"type": "Sampler", "fields": {
        "spawns": ["template:a", "template:b"]}}]}]})"));
    const Sampler& holder = *Named("Holder")->GetComponent<Sampler>();
    ASSERT_EQ(holder.spawns.size(), 2u);
    // The leaf is reached once through a single field and once through a list, so both kinds of
    // field have to use the same loaded template.
    const ObjectTemplate* leafFromA = holder.spawns[0]->root().GetComponent<Sampler>()->spawn;
    const ObjectTemplate* leafFromB = holder.spawns[1]->root().GetComponent<Sampler>()->spawns[0];
    EXPECT_EQ(leafFromA, leafFromB);
    // Asking the library again later gives the same address, so the template is kept and not
    // loaded anew.
    EXPECT_EQ(leafFromA, Template("leaf").get());
}

TEST_F(ReferencesTest, LoadedContentKeepsItsTemplatesAliveAfterTheLibraryIsGone) {
    Write("templates/leaf.json", R"({"name": "Leaf", "components": [{"type": "Other", "fields": {"value": 4}}]})");
    ASSERT_TRUE(LoadMain(R"({"objects": [{"name": "Spawner", "components": [{"type": "Sampler", "fields": {
        "spawn": "template:leaf"}}]}]})"));
    // The field is a plain pointer and owns nothing. Once the library is released, what the scene
    // loaded must be holding the template, or the pointer read next would dangle.
    library.reset();
    const ObjectTemplate* leaf = Named("Spawner")->GetComponent<Sampler>()->spawn;
    ASSERT_NE(leaf, nullptr);
    SceneObject& spawned = scene.Instantiate(*leaf);
    EXPECT_EQ(spawned.name(), "Leaf");
    EXPECT_EQ(spawned.GetComponent<Other>()->value, 4);
}

TEST_F(ReferencesTest, TemplateCyclesAreRefusedWithTheChainNamed) {
    // The chain in a message starts at the template that is repeated, not at the one first asked
    // for: loading top reports x/one -> x/two -> x/one. Messages run from the inside out, first
    // the cycle and then each template that cannot be loaded because of it. The null in the second
    // row's list still counts, so the fault is at spawns[1].
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string load;
        std::vector<std::string> messages;
    } rows[] = {
        {"a template naming itself",
         {{"self", R"({"components": [{"type": "Sampler", "fields": {"spawn": "template:self"}}]})"}},
         "self",
         {"templates/self.json: components[0].fields.spawn: template cycle: self -> self"}},
        {"two templates naming each other",
         {{"a", R"({"components": [{"type": "Sampler", "fields": {"spawn": "template:b"}}]})"},
          {"b", R"({"components": [{"type": "Sampler", "fields": {"spawns": [null, "template:a"]}}]})"}},
         "a",
         {"templates/b.json: components[0].fields.spawns[1]: template cycle: a -> b -> a",
          "templates/a.json: components[0].fields.spawn: template \"b\" cannot be loaded"}},
        {"a cycle in a sub-folder reached from a third template",
         {{"top", R"({"components": [{"type": "Sampler", "fields": {"spawn": "template:x/one"}}]})"},
          {"x/one", R"({"children": [{"components": [{"type": "Sampler", "fields": {"spawn": "template:x/two"}}]}]})"},
          {"x/two", R"({"components": [{"type": "Sampler", "fields": {"spawn": "template:x/one"}}]})"}},
         "top",
         {"templates/x/two.json: components[0].fields.spawn: template cycle: x/one -> x/two -> x/one",
          "templates/x/one.json: children[0].components[0].fields.spawn: template \"x/two\" cannot be loaded",
          "templates/top.json: components[0].fields.spawn: template \"x/one\" cannot be loaded"}},
    };
    for (const auto& row : rows) {
        for (const auto& [path, text] : row.files) {
            Write("templates/" + path + ".json", text);
        }
        // Rows must not share a library, or a template remembered from an earlier row could answer
        // for a file that has since been written.
        library = NewLibrary();
        std::vector<std::string> problems;
        EXPECT_EQ(library->LoadTemplate(row.load, problems), nullptr) << row.what;
        EXPECT_EQ(problems, row.messages) << row.what;
    }
}

TEST_F(ReferencesTest, AChainOfTemplatesLongerThanTheLimitIsRefused) {
    // The loop writes c0 up to the limit, each naming the next. With a limit of 32 that is 33
    // files and 33 references, counting the one to the file written after the loop.
    for (int i = 0; i <= kMaxTemplateChain; ++i) {
        Write("templates/c" + std::to_string(i) + ".json",
              R"({"components": [{"type": "Sampler", "fields": {"spawn": "template:c)" + std::to_string(i + 1) +
                  R"("}}]})");
    }
    // The end of the chain exists and is valid, so length is the only reason left to refuse it.
    Write("templates/c" + std::to_string(kMaxTemplateChain + 1) + ".json", "{}");
    library = NewLibrary();
    std::vector<std::string> problems;
    EXPECT_EQ(library->LoadTemplate("c0", problems), nullptr);
    ASSERT_FALSE(problems.empty());
    // The first message comes from the deepest point, where the limit was met. The templates above
    // it only report that the one they name cannot be loaded.
    EXPECT_NE(problems.front().find("templates refer to templates more than 32 deep"), std::string::npos)
        << problems.front();
    // A chain within the limit loads.
    std::vector<std::string> shorter;
    // Starting at c10 leaves 24 templates up to c33, which is within 32. A new library keeps the
    // refusal of c0 from affecting this load.
    EXPECT_NE(NewLibrary()->LoadTemplate("c10", shorter), nullptr) << Joined(shorter);
}

TEST_F(ReferencesTest, AReferencedBrokenTemplateIsReportedBeforeTheReferenceAndOnlyOnce) {
    // The file is well-formed JSON; only its tag is unknown, so the fault is found while the
    // template is being built.
    Write("templates/broken.json", R"({"tag": "Nope"})");
    Write("scenes/Main.json", R"({"objects": [{"components": [{"type": "Sampler", "fields": {
        "spawn": "template:broken", "spawns": ["template:broken"]}}]}]})");
    // Both fields name the same broken template. Its own problem appears once, while each
    // reference to it gets a message with its own position.
    std::vector<std::string> problems;
    EXPECT_EQ(NewLibrary()->LoadScene("Main", problems), nullptr);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "templates/broken.json: tag: unknown tag \"Nope\" (not in project.json)",
                            "scenes/Main.json: objects[0].components[0].fields.spawn: template \"broken\" cannot be "
                            "loaded",
                            "scenes/Main.json: objects[0].components[0].fields.spawns[0]: template \"broken\" cannot "
                            "be loaded",
                        }));
}

TEST_F(ReferencesTest, AFailedSceneLoadKeepsTheCurrentObjects) {
    ASSERT_TRUE(LoadMain(R"({"objects": [{"name": "Kept"}]})"));
    // The valid object comes first on purpose: a loader that added objects while still reading
    // would have placed it before meeting the bad layer.
    Write("scenes/Second.json", R"({"objects": [{"name": "New"}, {"name": "Broken", "layer": "Lava"}]})");
    std::string error;
    // The source is called directly to see its error text, then the scene goes through the same
    // source to show that it leaves its objects and active name alone.
    EXPECT_EQ(library->SceneSource()("Second", error), nullptr);
    EXPECT_EQ(error, "scenes/Second.json: objects[1].layer: unknown layer \"Lava\" (not in project.json)");
    EXPECT_FALSE(scene.LoadSceneNow("Second"));
    EXPECT_NE(Named("Kept"), nullptr);
    EXPECT_EQ(Named("New"), nullptr) << "nothing of a refused scene appears";
    EXPECT_EQ(scene.activeSceneName(), "Main");
}

TEST_F(ReferencesTest, ASceneSourceReportsEveryProblemOnItsOwnLine) {
    Write("scenes/Main.json", R"({"objects": [{"tag": "Nope"}, {"layer": "Nope"}]})");
    library = NewLibrary();
    std::string error;
    EXPECT_EQ(library->SceneSource()("Main", error), nullptr);
    // Problems are joined by newlines, with none after the last.
    EXPECT_EQ(error, "scenes/Main.json: objects[0].tag: unknown tag \"Nope\" (not in project.json)\n"
                     "scenes/Main.json: objects[1].layer: unknown layer \"Nope\" (not in project.json)");
}

TEST_F(ReferencesTest, AModelIsImportedIntoItsObjectBeforeReferencesAreResolved) {
    // The contents are no real model. The importer set below never reads them, but the file has to
    // exist, or the loader would report it as not found.
    Write("models/rex.glb", "model bytes");
    Write("scenes/Main.json", R"({"objects": [{"id": "rex", "name": "Rex", "model": "models/rex.glb",
        "components": [{"type": "Sampler", "fields": {"peer": "@rex/Sampler", "spawn": null}}]},
        {"name": "Watcher", "components": [{"type": "Sampler", "fields": {"peer": "@rex/Sampler"}}]}]})");
    library = NewLibrary();
    std::vector<std::string> calls;
    // The importer adds a child and a component to the object that names the model, as a real one
    // might. It returns an error text, and an empty one means success.
    library->SetModelImporter([&](ObjectTemplate& owner, SceneObject& into, const std::string& fullPath) {
        calls.push_back(fullPath);
        owner.CreateChild(into, "Bone").AddComponent(TypeOf<Other>());
        into.AddComponent(TypeOf<Other>());
        return std::string();
    });
    std::vector<std::string> problems;
    const auto content = library->LoadScene("Main", problems);
    ASSERT_NE(content, nullptr) << Joined(problems);
    // One call for the one object with a model, with the path already joined to the assets folder.
    EXPECT_EQ(calls, (std::vector<std::string>{(dir / "models/rex.glb").string()}));
    const SceneObject& rex = *FindObject(*content, "Rex");
    ASSERT_EQ(rex.transform().childCount(), 1);
    EXPECT_EQ(rex.transform().child(0).object().name(), "Bone");
    // Sources are looked up by the address of the loaded object, so the content must stay alive
    // for these lookups. The at call throws if the object was never recorded.
    const ObjectSource& source = library->sources().at(&rex);
    EXPECT_EQ(source.id, "rex");
    EXPECT_EQ(source.model, "models/rex.glb");
    // The object ends up with two components, but only the Sampler was written in the file. The
    // one the importer added is not counted.
    EXPECT_EQ(source.declaredComponents, 1u);
    // The bone exists in no file, and this mark tells it apart from the objects that were written
    // out.
    EXPECT_TRUE(library->sources().at(&rex.transform().child(0).object()).fromModel);
}

TEST_F(ReferencesTest, AModelImporterFailureOrAMissingModelFileIsAProblem) {
    Write("models/bad.glb", "x");
    // The first model exists and fails in the importer, whose text is placed after the model's
    // name. The second fails before any import. Both are reported, so one failed model does not
    // end the load.
    Write("scenes/Main.json", R"({"objects": [{"model": "models/bad.glb"}, {"model": "models/none.glb"}]})");
    library = NewLibrary();
    library->SetModelImporter([](ObjectTemplate&, SceneObject&, const std::string&) { return std::string("no mesh"); });
    std::vector<std::string> problems;
    EXPECT_EQ(library->LoadScene("Main", problems), nullptr);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "scenes/Main.json: objects[0].model: model \"models/bad.glb\": no mesh",
                            "scenes/Main.json: objects[1].model: model file \"models/none.glb\" not found",
                        }));
}

TEST_F(ReferencesTest, ALinkInsideTheAssetsFolderCannotLeadOutOfIt) {
    // The outside folder is a sibling whose path begins with the full path of the assets folder. A
    // comparison of the paths as bare text would take it for something inside.
    const std::filesystem::path outside = dir.parent_path() / (dir.filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    // The target is a well-formed template, so only its location can be the reason for the
    // refusal.
    std::ofstream(outside / "secret.json") << R"({"name": "Secret"})";
    std::filesystem::create_directories(dir / "templates");
    // The requested name has no parent steps in it and looks harmless as text; only following the
    // link shows where it leads.
    std::filesystem::create_directory_symlink(outside, dir / "templates/linked");
    library = NewLibrary();
    std::vector<std::string> problems;
    EXPECT_EQ(library->LoadTemplate("linked/secret", problems), nullptr);
    EXPECT_EQ(problems,
              (std::vector<std::string>{"template \"linked/secret\": path \"linked/secret\" leads outside the assets "
                                        "folder"}));
    // This folder lies beside the fixture's own, so the test removes it itself.
    std::filesystem::remove_all(outside);
}

} // namespace
} // namespace dino::test

namespace dino::test {
namespace {

// A plain fixture of its own, since these tests read the loaded template directly and need no live
// scene.
class PartPathsTest : public SceneDataTest {};

TEST_F(PartPathsTest, ReferencesReachNamedPartsBelowAnObjectWithAnId) {
    // Each > looks for a named part below the object found so far, and the / picks a component on
    // the result. Two parts are called Eye: the short path takes the first one, under Body, two
    // levels below the root, while the longer path goes through Head to reach the one with a
    // Sampler.
    Write("templates/rig.json", R"({"id": "root", "name": "Rig",
        "components": [{"type": "Sampler", "fields": {"buddy": "@root>Eye", "peer": "@root>Head>Eye/Sampler"}}],
        "children": [{"name": "Body", "children": [{"name": "Eye"}]},
                     {"name": "Head", "children": [{"name": "Eye", "components": [{"type": "Sampler"}]}]}]})");
    auto library = NewLibrary();
    std::vector<std::string> problems;
    const auto rig = library->LoadTemplate("rig", problems);
    ASSERT_NE(rig, nullptr) << Joined(problems);
    const Sampler& sampler = *rig->root().GetComponent<Sampler>();
    ASSERT_NE(sampler.buddy, nullptr);
    EXPECT_EQ(sampler.buddy->transform().parent()->object().name(), "Body") << "the first Eye, depth first";
    ASSERT_NE(sampler.peer, nullptr);
    EXPECT_EQ(sampler.peer->object().transform().parent()->object().name(), "Head");

    Write("templates/broken.json",
          R"({"id": "root", "components": [{"type": "Sampler", "fields": {"buddy": "@root>Tail"}}]})");
    EXPECT_EQ(library->LoadTemplate("broken", problems), nullptr);
    EXPECT_NE(Joined(problems).find("object \"root\" has no part named \"Tail\""), std::string::npos)
        << Joined(problems);
}

} // namespace
} // namespace dino::test
