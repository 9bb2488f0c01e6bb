// Every kind of fault a designer can make, with the exact message it must produce. A refused
// file loads nothing: no template, no sources.
#include "SceneDataTestSupport.h"

namespace dino::test {
namespace {

// One row of the table: a file's text and the complete list of problems that loading it must
// report.
struct BadFile {
    const char* what;
    // Points at a literal or into one of the constant strings below. Those live at namespace scope
    // and never change, so pointers from c_str() stay valid while the tests run.
    const char* text; // templates/t.json
    // Compared as a whole, so a missing, extra or reordered message fails the row.
    std::vector<std::string> messages;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadFile. Failures then print the row's name instead of the raw bytes of the struct.
void PrintTo(const BadFile& file, std::ostream* out) {
    *out << file.what;
}

// A component entry holding the given fields, so rows stay short.
std::string WithFields(const std::string& fields) {
    // The text is pasted between the braces unescaped, so it must be JSON members without outer
    // braces: "counts": 5 becomes "fields": {"counts": 5}. The ids "me" and "kid" are the only
    // ones in the file, and the references in the strings below aim at them: @me/Sampler resolves,
    // while @kid carries nothing but an Other.
    return R"({"id": "me", "components": [{"type": "Sampler", "fields": {)" + fields +
           R"(}}], "children": [{"id": "kid", "components": [{"type": "Other"}]}]})";
}

// Path prefix of every message about a field written through WithFields, whose Sampler is the
// first component. Placing another component before it would change the index and break all rows
// that use this prefix.
const std::string kF = "templates/t.json: components[0].fields.";

// GoogleTest makes a new fixture object for each row, so what one row loads is not seen by the
// next.
class BadFilesTest : public SceneDataTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFilesTest, IsRefusedWithOneMessagePerProblem) {
    std::vector<std::string> problems;
    // The name "t" stands for templates/t.json, which is why the expected messages begin with that
    // path.
    const auto loaded = LoadTemplateText("t", GetParam().text, problems);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(problems, GetParam().messages);
    EXPECT_TRUE(library->sources().empty()) << "a refused file leaves nothing behind";
}

// Well-formed reference, but neither "me" nor "kid" matches it.
const std::string kBuddyMissing = WithFields(R"("buddy": "@nobody")");
// An object with this id exists, yet without the leading @ the value is only a string and is not
// looked up.
const std::string kBuddyNotRef = WithFields(R"("buddy": "kid")");
// The target exists and does have an Other. The fault is naming a component at all, because buddy
// takes a whole object; peer has the opposite rule and needs the type.
const std::string kBuddyTyped = WithFields(R"("buddy": "@kid/Other")");
const std::string kPeerUntyped = WithFields(R"("peer": "@kid")");
// The reference resolves, so only the comparison with the field's own type, Sampler, can refuse
// it.
const std::string kPeerWrongType = WithFields(R"("peer": "@kid/Other")");
const std::string kPeerUnknownType = WithFields(R"("peer": "@kid/Nope")");
// Hooked is a known type, as the after-load row shows by making one, but kid does not carry it.
// Nope, above, is not known at all, so the two get different messages.
const std::string kPeerAbsentType = WithFields(R"("peer": "@kid/Hooked")");
// Gives two messages: first that templates/missing.json is not found, then that the field naming
// it cannot be filled. The path rows below give only one, as they are refused for the form of the
// path.
const std::string kSpawnMissing = WithFields(R"("spawn": "template:missing")");
const std::string kSpawnEscape = WithFields(R"("spawn": "template:../project")");
const std::string kSpawnAbsolute = WithFields(R"("spawn": "template:/etc/passwd")");
// The loader adds the extension itself ("missing" becomes templates/missing.json), so writing it
// out is refused.
const std::string kSpawnJson = WithFields(R"("spawn": "template:props/crate.json")");
const std::string kSpawnNoPrefix = WithFields(R"("spawn": "props/crate")");
// No value is converted to suit its field: "3" is not read as 3, nor 1 as true. All four faults
// must be listed, so a bad field may not stop the ones after it from being checked.
const std::string kWrongTypes = WithFields(R"("count": "3", "flag": 1, "label": 5, "speed": true)");
// 2.5 is refused rather than truncated. 3000000000 is above the 32-bit maximum of 2147483647, and
// -2147483649 is one below the minimum. 1e39 fits a double but not a float, whose limit is about
// 3.4e38, so it parses and is refused at the field; the 1e400 row overflows a double and already
// fails in the parser.
const std::string kBadNumbers = WithFields(R"("count": 2.5, "counts": [3000000000, -2147483649], "speed": 1e39)");
// A vector of the right length is faulted at the bad element (offset[1]), one of the wrong length
// as a whole (size). "#12345" has five digits, where six or eight are needed.
const std::string kBadShapes = WithFields(R"("offset": [1, "a", 3], "size": [1], "tint": "#12345", "tints": [[1, 2]])");
// The members are Calm=0, Angry=1 and Sleepy=7, so 5 lies inside the range and is still refused:
// numbers are matched against the members, not against the limits. rawMood has no member names, so
// even a name that mood would take is an error there.
const std::string kBadEnums = WithFields(R"("mood": "Happy", "moods": [5], "rawMood": "Calm")");
// A single value is not wrapped into a list of one.
const std::string kNotAList = WithFields(R"("counts": 5)");
const std::string kUnknownField = WithFields(R"("cuont": 1)");
// "Ground" is accepted, so the faults start at index 1. In masks each element is itself a mask and
// needs its own list, which makes the bare "Ground" a fault at masks[0].
const std::string kBadMask = WithFields(R"("mask": ["Ground", "Nowhere", 3], "masks": ["Ground"])");
// The target resolves, leaving the handler name as the only fault.
const std::string kNoHandler = WithFields(R"("onClick": [{"target": "@me/Sampler", "call": "Pong"}])");
const std::string kArgForNone = WithFields(R"("onClick": [{"target": "@me/Sampler", "call": "Ping", "arg": 1}])");
const std::string kNoArg = WithFields(R"("onClick": [{"target": "@me/Sampler", "call": "SetCount"}])");
// The handler's parameter decides what arg may be: 1 is not taken as true for a bool.
const std::string kBadArg = WithFields(R"("onClick": [{"target": "@me/Sampler", "call": "SetFlag", "arg": 1}])");
const std::string kIntArgText = WithFields(R"("onClick": [{"target": "@me/Sampler", "call": "SetCount", "arg": "x"}])");
// onClick passes no value along, so there is nothing for widgetValue to hand to SetSpeed, although
// a float handler would suit an event that has one.
const std::string kNoValue =
    WithFields(R"("onClick": [{"target": "@me/Sampler", "call": "SetSpeed", "widgetValue": true}])");
// onValueChanged carries a float, and it is not rounded to fit the int that SetCount takes.
const std::string kValueKind =
    WithFields(R"("onValueChanged": [{"target": "@me/Sampler", "call": "SetCount", "widgetValue": true}])");
// Either key would do on its own, since SetSpeed takes a float and the event carries one. Only
// giving both is wrong.
const std::string kBoth =
    WithFields(R"("onValueChanged": [{"target": "@me/Sampler", "call": "SetSpeed", "arg": 1, "widgetValue": true}])");
// Four entries with one fault each: not an object, no target, a target without its type, and an
// extra key. Each must be reported under its own index, so a bad entry does not end the list.
const std::string kListenerShape = WithFields(
    R"("onClick": [5, {"call": "Ping"}, {"target": "@me", "call": "Ping"}, {"target": "@me/Sampler", "call": "Ping", "delay": 1}])");
// Null is a legal value for object and template fields, as their messages say, but a listener
// without a target is refused.
const std::string kNullTarget = WithFields(R"("onClick": [{"target": null, "call": "Ping"}])");

INSTANTIATE_TEST_SUITE_P(
    Table, BadFilesTest,
    ::testing::Values(
        BadFile{"malformed",
                R"({"name": "a",})",
                {"templates/t.json: malformed JSON at line 1, column 14: syntax error while parsing object key - "
                 "unexpected '}'; expected string literal"}},
        BadFile{"malformed on a later line",
                "{\n  \"name\": \"a\"\n  \"tag\": \"Food\"\n}",
                {"templates/t.json: malformed JSON at line 3, column 7: syntax error while parsing object - "
                 "unexpected string literal; expected '}'"}},
        BadFile{"empty file",
                "",
                {"templates/t.json: malformed JSON at line 1, column 1: syntax error while parsing value - "
                 "unexpected end of input; expected '[', '{', or a literal"}},
        BadFile{"not an object", "[]", {"templates/t.json: top level: expected an object, got an array"}},
        BadFile{
            "duplicate key", R"({"name": "a", "name": "b"})", {"templates/t.json: top level: duplicate key \"name\""}},
        BadFile{"nested duplicate key",
                R"({"transform": {"scale": [1, 1, 1], "scale": [2, 2, 2]}})",
                {"templates/t.json: transform: duplicate key \"scale\""}},
        BadFile{"unknown keys",
                R"({"nmae": "a", "transform": {"positon": [0, 0, 0]}})",
                {"templates/t.json: nmae: unknown key", "templates/t.json: transform.positon: unknown key"}},
        BadFile{"object entries of the wrong type",
                R"({"name": 3, "tag": 1, "layer": true, "active": "yes", "static": 0, "transform": []})",
                {"templates/t.json: name: expected a string, got an integer",
                 "templates/t.json: tag: expected a tag name, got an integer",
                 "templates/t.json: layer: expected a layer name, got a boolean",
                 "templates/t.json: active: expected true or false, got a string",
                 "templates/t.json: static: expected true or false, got an integer",
                 "templates/t.json: transform: expected an object, got an array"}},
        BadFile{"unknown tag and layer",
                R"({"tag": "Enemy", "layer": "Water"})",
                {"templates/t.json: tag: unknown tag \"Enemy\" (not in project.json)",
                 "templates/t.json: layer: unknown layer \"Water\" (not in project.json)"}},
        BadFile{"bad transform",
                R"({"transform": {"position": [0, 0], "scale": "big"}})",
                {"templates/t.json: transform.position: expected [x, y, z], got an array of 2",
                 "templates/t.json: transform.scale: expected [x, y, z], got a string"}},
        BadFile{"duplicate id",
                R"({"id": "a", "children": [{"id": "b"}, {"id": "a"}]})",
                {"templates/t.json: children[1].id: duplicate id \"a\" (first used at top level)"}},
        BadFile{"id with a slash",
                R"({"id": "a/b"})",
                {"templates/t.json: id: id \"a/b\" may hold only letters, digits, '_', '-' and '.'"}},
        BadFile{"children not objects",
                R"({"children": [1, {"name": "ok"}], "components": {}})",
                {"templates/t.json: components: expected an array of components, got an object",
                 "templates/t.json: children[0]: expected an object, got an integer"}},
        BadFile{"unknown component type",
                R"({"components": [{"type": "Sampelr"}, {"fields": {}}, 3]})",
                {"templates/t.json: components[0].type: unknown component type \"Sampelr\"",
                 "templates/t.json: components[1]: missing \"type\"",
                 "templates/t.json: components[2]: expected a component {\"type\": ...}, got an integer"}},
        BadFile{"component that cannot be made",
                R"({"components": [{"type": "Unmakeable"}]})",
                {"templates/t.json: components[0].type: component type \"Unmakeable\" cannot be made from "
                 "scene data"}},
        BadFile{"component entry faults",
                R"({"components": [{"type": "Sampler", "enabled": 1, "fields": [], "x": 0}]})",
                {"templates/t.json: components[0].x: unknown key",
                 "templates/t.json: components[0].enabled: expected true or false, got an integer",
                 "templates/t.json: components[0].fields: expected an object of field values, got an array"}},
        BadFile{"unknown field", kUnknownField.c_str(), {kF + "cuont: Sampler has no field \"cuont\""}},
        BadFile{"wrong value types",
                kWrongTypes.c_str(),
                {kF + "count: expected an integer, got a string", kF + "flag: expected true or false, got an integer",
                 kF + "label: expected a string, got an integer", kF + "speed: expected a number, got a boolean"}},
        BadFile{"numbers out of range",
                kBadNumbers.c_str(),
                {kF + "count: expected an integer, got 2.5", kF + "counts[0]: integer 3000000000 is out of range",
                 kF + "counts[1]: integer -2147483649 is out of range", kF + "speed: number 1e+39 is out of range"}},
        BadFile{"number past any range",
                "{\n  \"speed\": 1e400}",
                {"templates/t.json: malformed JSON at line 2, column 16: number overflow parsing '1e400'"}},
        BadFile{"wrong shapes",
                kBadShapes.c_str(),
                {kF + "offset[1]: expected a number, got a string", kF + "size: expected [x, y], got an array of 1",
                 kF + "tint: colour \"#12345\" is not \"#rrggbb\" or \"#rrggbbaa\"",
                 kF + "tints[0]: expected [r, g, b, a], [r, g, b] or \"#rrggbb\", got an array of 2"}},
        BadFile{"bad enumeration values",
                kBadEnums.c_str(),
                {kF + "mood: unknown member \"Happy\" (one of Calm, Angry, Sleepy)",
                 kF + "moods[0]: no member has the value 5 (one of Calm=0, Angry=1, Sleepy=7)",
                 kF + "rawMood: this field has no member names; give the value as an integer"}},
        BadFile{"not a list", kNotAList.c_str(), {kF + "counts: expected a list, got an integer"}},
        BadFile{"bad layer mask",
                kBadMask.c_str(),
                {kF + "mask[1]: unknown layer \"Nowhere\" (not in project.json)",
                 kF + "mask[2]: expected a layer name, got an integer",
                 kF + "masks[0]: expected a list of layer names, like [\"Ground\"], got a string"}},
        BadFile{"dangling reference", kBuddyMissing.c_str(), {kF + "buddy: no object with id \"nobody\" in this file"}},
        BadFile{"reference without @",
                kBuddyNotRef.c_str(),
                {kF + "buddy: expected a reference \"@id\" or null, got a string"}},
        BadFile{"object field given a component",
                kBuddyTyped.c_str(),
                {kF + "buddy: this field takes an object, not a component: write \"@kid\""}},
        BadFile{"component field given an object",
                kPeerUntyped.c_str(),
                {kF + "peer: a component reference needs its type: write \"@kid/Type\""}},
        BadFile{"component of the wrong type",
                kPeerWrongType.c_str(),
                {kF + "peer: this field takes a Sampler component, not Other"}},
        BadFile{"component type that does not exist",
                kPeerUnknownType.c_str(),
                {kF + "peer: unknown component type \"Nope\""}},
        BadFile{"component the object lacks",
                kPeerAbsentType.c_str(),
                {kF + "peer: object \"kid\" has no Hooked component"}},
        BadFile{"missing template",
                kSpawnMissing.c_str(),
                {"templates/missing.json: file not found", kF + "spawn: template \"missing\" cannot be loaded"}},
        BadFile{"template path climbing out",
                kSpawnEscape.c_str(),
                {kF + "spawn: path \"../project\" climbs out of its folder with \"..\""}},
        BadFile{"absolute template path",
                kSpawnAbsolute.c_str(),
                {kF + "spawn: path \"/etc/passwd\" is absolute; name it from the assets folder"}},
        BadFile{"template path with .json", kSpawnJson.c_str(), {kF + "spawn: write template paths without \".json\""}},
        BadFile{"template reference without prefix",
                kSpawnNoPrefix.c_str(),
                {kF + "spawn: expected a reference \"template:path\" or null, got a string"}},
        BadFile{"unknown handler", kNoHandler.c_str(), {kF + "onClick[0].call: Sampler has no handler \"Pong\""}},
        BadFile{
            "argument for a handler that takes none", kArgForNone.c_str(), {kF + "onClick[0]: Ping takes no argument"}},
        BadFile{"no argument for a handler that takes one",
                kNoArg.c_str(),
                {kF + "onClick[0]: SetCount takes an int: give \"arg\" or \"widgetValue\": true"}},
        BadFile{"argument of the wrong kind",
                kBadArg.c_str(),
                {kF + "onClick[0].arg: SetFlag takes a bool, got an integer"}},
        BadFile{"text for an int argument",
                kIntArgText.c_str(),
                {kF + "onClick[0].arg: expected an integer, got a string"}},
        BadFile{"widget value from an event without one",
                kNoValue.c_str(),
                {kF + "onClick[0].widgetValue: SetSpeed takes a float, but this event carries no value"}},
        BadFile{"widget value of the wrong kind",
                kValueKind.c_str(),
                {kF + "onValueChanged[0].widgetValue: SetCount takes an int, but this event carries a float"}},
        BadFile{"both a constant and the widget value",
                kBoth.c_str(),
                {kF + "onValueChanged[0]: give either \"arg\" or \"widgetValue\": true, not both"}},
        BadFile{"listener entries of the wrong shape",
                kListenerShape.c_str(),
                {kF + "onClick[0]: expected a listener {\"target\": \"@id/Type\", \"call\": \"Handler\"}, got an "
                      "integer",
                 kF + "onClick[1]: missing \"target\"",
                 kF + "onClick[2].target: a component reference needs its type: write \"@me/Type\"",
                 kF + "onClick[3].delay: unknown key"}},
        BadFile{
            "listener without a target", kNullTarget.c_str(), {kF + "onClick[0].target: a listener needs a target"}},
        BadFile{"after-load hook refuses",
                R"({"components": [{"type": "Hooked"}]})",
                {"templates/t.json: components[0]: wanted is empty"}},
        BadFile{"model without an importer",
                R"({"model": "models/rex.glb"})",
                {"templates/t.json: model: no model importer"}},
        BadFile{"model path climbing out",
                R"({"model": "../../etc/passwd"})",
                {"templates/t.json: model: path \"../../etc/passwd\" climbs out of its folder with \"..\""}},
        BadFile{"model path with a backslash",
                R"({"model": "models\\rex.glb"})",
                {"templates/t.json: model: path \"models\\rex.glb\" holds a backslash; separate folders with '/'"}}),
    [](const ::testing::TestParamInfo<BadFile>& info) {
        // GoogleTest allows only letters, digits and underscores in parameter names, so "template
        // path with .json" becomes template_path_with__json, with one underscore for the space and
        // one for the dot.
        std::string name;
        for (const char c : std::string(info.param.what)) {
            // std::isalnum is undefined for negative values, which a plain char may hold, hence
            // the cast.
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// Covers what differs from templates: a scene must be an object holding an "objects" array, and
// paths in its messages start from objects[i] under scenes/Main.json.
TEST_F(SceneDataTest, SceneFileFaultsNameTheSceneFile) {
    const struct {
        const char* text;
        std::vector<std::string> messages;
    } rows[] = {
        {R"({})", {"scenes/Main.json: top level: missing \"objects\""}},
        {R"({"objects": {}})", {"scenes/Main.json: objects: expected an array of objects, got an object"}},
        {R"({"objects": [], "lights": []})", {"scenes/Main.json: lights: unknown key"}},
        {R"({"objects": [{"id": "a"}, {"id": "a"}]})",
         {"scenes/Main.json: objects[1].id: duplicate id \"a\" (first used at objects[0])"}},
        {R"("scene")", {"scenes/Main.json: top level: expected an object holding \"objects\", got a string"}},
    };
    // All rows overwrite the same file, so each needs a new library; one that had already refused
    // Main could answer from its cache instead of reading the new text.
    for (const auto& row : rows) {
        Write("scenes/Main.json", row.text);
        std::vector<std::string> problems;
        EXPECT_EQ(NewLibrary()->LoadScene("Main", problems), nullptr) << row.text;
        EXPECT_EQ(problems, row.messages) << row.text;
    }
}

// The file exists and is well formed, so nothing but the scene list can refuse it. The message
// carries no file prefix because the fault lies in the request, not in the file.
TEST_F(SceneDataTest, ASceneOutsideTheSceneListIsRefused) {
    Write("scenes/Hidden.json", R"({"objects": []})");
    std::vector<std::string> problems;
    EXPECT_EQ(NewLibrary()->LoadScene("Hidden", problems), nullptr);
    EXPECT_EQ(problems, (std::vector<std::string>{"scene \"Hidden\" is not in the scene list of project.json"}));
}

// Second is in the scene list, or the message of the test above would come instead; only its file
// was never written.
TEST_F(SceneDataTest, AMissingSceneFileIsReported) {
    std::vector<std::string> problems;
    EXPECT_EQ(NewLibrary()->LoadScene("Second", problems), nullptr);
    EXPECT_EQ(problems, (std::vector<std::string>{"scenes/Second.json: file not found"}));
}

TEST_F(SceneDataTest, ARefusedFileIsReportedAgainFromTheCacheWithoutRereading) {
    // Both loads must go through this one library, since the cache belongs to it.
    auto lib = NewLibrary();
    Write("templates/t.json", R"({"tag": "Nope"})");
    std::vector<std::string> first;
    EXPECT_EQ(lib->LoadTemplate("t", first), nullptr);
    // The new text has no tag at all, so a second reading could not produce the same message
    // again.
    Write("templates/t.json", R"({})");
    std::vector<std::string> second;
    EXPECT_EQ(lib->LoadTemplate("t", second), nullptr);
    EXPECT_EQ(first, second);
    // Without this, two empty lists would also pass as equal.
    EXPECT_EQ(first.size(), 1u);
}

} // namespace
} // namespace dino::test
