/*
 * Builds a small project on disk for each test and supplies the components that its files can
 * name. SetUp makes an empty folder, writes and reads project.json, then fills the registry; after
 * that a test writes its templates or scenes and calls NewLibrary, or uses LoadTemplateText, which
 * does both. Each library is made from the fixture's dir, registry and settings, so these have to
 * be ready first. Describe links the names used in JSON to members of a component, and Sampler's
 * handlers record their calls so that a test can see what an event did.
 */
#pragma once
// Component types that cover every kind of scene-data field and handler, and a fixture that
// builds a throw-away assets folder for each test.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/AssetLibrary.h"
#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Event.h"
#include "platform/Log.h"
#include "platform/ProjectSettings.h"

namespace dino::test {

// Sleepy is 7 and not 2, so code that mixes up a name's place in the table with its value is
// caught. The 32-bit base type matters too: TreeCompare compares enum fields as four bytes.
enum class Mood : std::int32_t { Calm = 0, Angry = 1, Sleepy = 7 };
// Repeats the enum's values by hand, so a change to Mood has to be made here as well.
inline const EnumTable kMoodNames = {{"Calm", 0}, {"Angry", 1}, {"Sleepy", 7}};

/// One field of every kind, and a list of every kind, with the handlers widgets may call.
class Sampler : public Behaviour {
public:
    // The strings are the keys and handler names used in scene files, so renaming one breaks the
    // JSON in the tests. The order counts too: the writer's problems are expected in this order. A
    // new field needs both a member and a line here.
    static void Describe(ComponentTypeBuilder<Sampler>& type) {
        type.Name("Sampler")
            .Field("flag", &Sampler::flag)
            .Field("count", &Sampler::count)
            .Field("speed", &Sampler::speed)
            .Field("label", &Sampler::label)
            .Field("size", &Sampler::size)
            .Field("offset", &Sampler::offset)
            .Field("tint", &Sampler::tint)
            .Field("mood", &Sampler::mood, kMoodNames)
            .Field("rawMood", &Sampler::rawMood)
            .Field("buddy", &Sampler::buddy)
            .Field("anchor", &Sampler::anchor)
            .Field("peer", &Sampler::peer)
            .Field("spawn", &Sampler::spawn)
            .Field("onClick", &Sampler::onClick)
            .Field("onValueChanged", &Sampler::onValueChanged)
            .Field("mask", &Sampler::mask)
            .Field("counts", &Sampler::counts)
            .Field("speeds", &Sampler::speeds)
            .Field("labels", &Sampler::labels)
            .Field("sizes", &Sampler::sizes)
            .Field("points", &Sampler::points)
            .Field("tints", &Sampler::tints)
            .Field("moods", &Sampler::moods, kMoodNames)
            .Field("buddies", &Sampler::buddies)
            .Field("anchors", &Sampler::anchors)
            .Field("peers", &Sampler::peers)
            .Field("spawns", &Sampler::spawns)
            .Field("clicks", &Sampler::clicks)
            .Field("masks", &Sampler::masks)
            .Handler("Ping", &Sampler::Ping)
            .Handler("SetCount", &Sampler::SetCount)
            .Handler("SetSpeed", &Sampler::SetSpeed)
            .Handler("SetFlag", &Sampler::SetFlag)
            .Handler("SetLabel", &Sampler::SetLabel);
    }

    bool flag = false;
    std::int32_t count = 0;
    // Not zero, and label below is not empty, so a writer that took zero or empty as the default
    // would write these fields when they are unchanged.
    float speed = 1.5f;
    std::string label = "none";
    Vector2 size;
    Vector3 offset;
    Color tint = Color::White();
    Mood mood = Mood::Calm;
    // The same enum as mood but registered without the name table, so the sample template gives it
    // as a number: 1, which is Angry.
    Mood rawMood = Mood::Calm;
    // This and the next three pointers own nothing. They refer to objects, components or templates
    // kept alive elsewhere.
    SceneObject* buddy = nullptr;
    Transform* anchor = nullptr;
    Sampler* peer = nullptr;
    const ObjectTemplate* spawn = nullptr;
    Event<> onClick;
    // Carries a float, which a wired call can pass on. The sample template does this with
    // "widgetValue": true on SetSpeed.
    Event<float> onValueChanged;
    LayerMask mask;
    std::vector<std::int32_t> counts;
    std::vector<float> speeds;
    std::vector<std::string> labels;
    std::vector<Vector2> sizes;
    std::vector<Vector3> points;
    std::vector<Color> tints;
    std::vector<Mood> moods;
    std::vector<SceneObject*> buddies;
    std::vector<Transform*> anchors;
    std::vector<Sampler*> peers;
    std::vector<const ObjectTemplate*> spawns;
    std::vector<Event<>> clicks;
    std::vector<LayerMask> masks;

    // What the handlers were called with.
    int pings = 0;
    // One line for each call that takes an argument, in call order, so tests can check both order
    // and values. SetCount(9) adds "count 9".
    std::vector<std::string> calls;

    void Ping() { ++pings; }
    void SetCount(std::int32_t value) { calls.push_back("count " + std::to_string(value)); }
    // std::to_string prints six decimals, so 2.5f is recorded as "speed 2.500000".
    void SetSpeed(float value) { calls.push_back("speed " + std::to_string(value)); }
    void SetFlag(bool value) { calls.push_back(value ? "flag true" : "flag false"); }
    void SetLabel(std::string value) { calls.push_back("label " + value); }
};

/// A second type, for references to the wrong kind of component.
class Other : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Other>& type) { type.Name("Other").Field("value", &Other::value); }
    std::int32_t value = 0;
};

/// Refuses itself after loading when `wanted` is empty, like a component whose data file is missing.
class Hooked : public Component {
public:
    static void Describe(ComponentTypeBuilder<Hooked>& type) {
        type.Name("Hooked").Field("wanted", &Hooked::wanted).AfterLoad(&Hooked::Check);
    }
    // Relies on the fields being filled in before it runs, since it reads wanted. A non-empty
    // result is the problem text, and an empty one accepts the component. The cast holds because
    // only Hooked registers this function. The file path is noted even when the component is
    // refused.
    static std::string Check(Component& component, const AssetContext& context) {
        auto& self = static_cast<Hooked&>(component);
        self.seenFile = context.filePath;
        return self.wanted.empty() ? "wanted is empty" : "";
    }
    std::string wanted;
    // Not registered in Describe, so a scene file can't set it; a value here comes from Check.
    std::string seenFile;
};

/// A type the loader cannot make: it has no default constructor.
class Unmakeable : public Component {
public:
    // Declaring this constructor is what removes the implicit default one.
    explicit Unmakeable(int value) : value(value) {}
    // Registered like the others, so its name is known and a test can tell a type that can't be
    // made from an unknown one.
    static void Describe(ComponentTypeBuilder<Unmakeable>& type) { type.Name("Unmakeable"); }
    int value;
};

/// A template that sets a field of every kind (it names templates/props/crate).
inline const std::string kSampleTemplate = R"({
        "id": "root",
        "name": "Root",
        "tag": "Player",
        "layer": "Ground",
        "static": true,
        "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
        "components": [{
            "type": "Sampler",
            "fields": {
                "flag": true,
                "count": -42,
                "speed": 2.5,
                "label": "hello",
                "size": [3, 4],
                "offset": [0.5, -1, 7],
                "tint": [0.25, 0.5, 0.75, 0.5],
                "mood": "Sleepy",
                "rawMood": 1,
                "buddy": "@child",
                "anchor": "@root",
                "peer": "@child/Sampler",
                "spawn": "template:props/crate",
                "onClick": [{"target": "@child/Sampler", "call": "Ping"}],
                "onValueChanged": [{"target": "@root/Sampler", "call": "SetSpeed", "widgetValue": true}],
                "mask": ["Ground", "Player"],
                "counts": [1, 2, 3],
                "speeds": [0.5, 1],
                "labels": ["a", "b"],
                "sizes": [[1, 2]],
                "points": [[1, 2, 3], [4, 5, 6]],
                "tints": ["#ff000080", [0, 1, 0]],
                "moods": ["Angry", 7],
                "buddies": ["@root", null, "@child"],
                "anchors": ["@child"],
                "peers": ["@root/Sampler", "@child/Sampler"],
                "spawns": ["template:props/crate", null],
                "clicks": [[{"target": "@child/Sampler", "call": "SetCount", "arg": 9}], []],
                "masks": [["Default"], []]
            }
        }],
        "children": [{"id": "child", "name": "Child", "active": false, "components": [{"type": "Sampler"}]}]
    })";

/// A fresh assets folder with a small project.json, and a registry of the types above.
class SceneDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        // The folder name joins the suite, the test and the process id, so tests running at the
        // same time in separate processes don't share files.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            // Names of parameterised tests contain slashes, which would otherwise turn into nested
            // folders. The cast is needed because isalnum is undefined for negative char values.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
        }
        dir = std::filesystem::temp_directory_path() / ("dinogrove-scenedata-" + name + "-" + std::to_string(getpid()));
        // Process ids are reused, so a folder left by a run that was cut short could have this
        // very name.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The layer numbers have gaps, so tests can use layer 3 as one without a name. Ghost,
        // likewise, is not among the tags.
        Write("project.json", R"({
            "tags": ["Untagged", "Player", "Food"],
            "layers": {"Default": 0, "Player": 8, "Ground": 9},
            "scenes": ["Main", "Second"],
            "qualityLevels": ["Low", "Medium", "High"],
            "defaultQualityLevel": 2
        })");
        std::vector<std::string> problems;
        // A fatal failure here ends SetUp, and the test body is then skipped, so no test runs with
        // half-read settings.
        ASSERT_TRUE(LoadProjectSettings(dir, settings, problems)) << Joined(problems);
        registry.Add<Sampler>();
        registry.Add<Other>();
        registry.Add<Hooked>();
        registry.Add<Unmakeable>();
    }

    void TearDown() override { std::filesystem::remove_all(dir); }

    // Creates the parent folders, so a nested path such as templates/props/crate.json works at
    // once. The stream is a temporary that closes at the end of its statement, so the text can be
    // read back as soon as Write returns. An existing file is replaced.
    void Write(const std::string& relative, const std::string& text) const {
        const std::filesystem::path path = dir / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::unique_ptr<AssetLibrary> NewLibrary() const { return std::make_unique<AssetLibrary>(dir, registry, settings); }

    /// Writes templates/<path>.json and loads it through a new library kept in `library`.
    std::shared_ptr<const ObjectTemplate> LoadTemplateText(const std::string& path, const std::string& text,
                                                           std::vector<std::string>& problems) {
        // The path is given without folder or extension: "props/crate" becomes
        // templates/props/crate.json. The file is written before the library is made, and the
        // library from an earlier call is destroyed.
        Write("templates/" + path + ".json", text);
        library = NewLibrary();
        return library->LoadTemplate(path, problems);
    }

    // Ends each line with a newline, and gives an empty string for an empty list.
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\n";
        }
        return text;
    }

    /// The first component of type T on the template's object named `name`.
    template <class T>
    static T* Find(const ObjectTemplate& source, const std::string& name) {
        // Stops at the first object with this name. If that object has no T, later objects with
        // the same name are not tried.
        for (const auto& object : source.objects()) {
            if (object->name() == name) {
                return object->GetComponent<T>();
            }
        }
        return nullptr;
    }
    // The pointer belongs to the template and must not be used after it is gone. The result is
    // null if no object has the name.
    static const SceneObject* FindObject(const ObjectTemplate& source, const std::string& name) {
        for (const auto& object : source.objects()) {
            if (object->name() == name) {
                return object.get();
            }
        }
        return nullptr;
    }

    std::filesystem::path dir;
    ComponentRegistry registry;
    ProjectSettings settings;
    // Declared last, so it is destroyed before the settings and registry it was made from.
    std::unique_ptr<AssetLibrary> library;
};

} // namespace dino::test
