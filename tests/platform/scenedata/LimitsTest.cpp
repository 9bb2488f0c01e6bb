// Hostile files are refused before a tree is built: the size by the file's length, the depth by a
// scan of the bytes, so neither memory nor the stack can be exhausted.
#include <fstream>

#include "SceneDataTestSupport.h"
#include "platform/SceneLoader.h"

namespace dino::test {
namespace {

using LimitsTest = SceneDataTest;

/// A template whose objects nest `levels` children deep, the innermost holding `innermost`.
std::string NestedChildren(int levels, const std::string& innermost) {
    // Each level opens two brackets, the object and its children list, and closes them in reverse
    // order. Two levels around X give {"children": [{"children": [X]}]}, which is four levels of
    // nesting before X adds its own.
    std::string text;
    for (int i = 0; i < levels; ++i) {
        text += R"({"children": [)";
    }
    text += innermost;
    for (int i = 0; i < levels; ++i) {
        text += "]}";
    }
    return text;
}

TEST_F(LimitsTest, TwoHundredThousandNestedArraysAreRefusedWithoutParsing) {
    // The brackets balance, so depth is the only thing wrong with the text. With nothing in front
    // of them, bracket n sits at column n, and the first one past the limit of 64 is at column 65.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    std::vector<std::string> problems;
    EXPECT_EQ(LoadTemplateText("deep", deep, problems), nullptr);
    EXPECT_EQ(problems, (std::vector<std::string>{"templates/deep.json: nested deeper than 64 levels at line 1, "
                                                  "column 65"}));
}

TEST_F(LimitsTest, DeepObjectsInsideAFieldAreRefusedWithTheirPosition) {
    std::string deep = R"({"components": [{"type": "Sampler", "fields": {"label": )";
    deep += "\n  " + std::string(100000, '{') + std::string(100000, '}') + "}}]}";
    std::vector<std::string> problems;
    EXPECT_EQ(LoadTemplateText("deep", deep, problems), nullptr);
    // Four levels are open when the line starts; the 61st brace on it is the 65th level.
    EXPECT_EQ(problems, (std::vector<std::string>{"templates/deep.json: nested deeper than 64 levels at line 2, "
                                                  "column 63"}));
}

TEST_F(LimitsTest, NestingOfExactlySixtyFourLevelsLoads) {
    // The top object is level 1 and every child adds two (its list and itself): 31 children
    // reach level 63 and the innermost transform is level 64.
    std::vector<std::string> problems;
    const auto loaded =
        LoadTemplateText("edge", NestedChildren(31, R"({"name": "Deepest", "transform": {}})"), problems);
    ASSERT_NE(loaded, nullptr) << Joined(problems);
    EXPECT_NE(FindObject(*loaded, "Deepest"), nullptr);
    // The same 31 children, but the transform now holds a list. The innermost object is level 63,
    // its transform level 64 and the scale list level 65, one too many.
    EXPECT_EQ(LoadTemplateText("over", NestedChildren(31, R"({"transform": {"scale": [1, 1, 1]}})"), problems),
              nullptr);
    // A depth refusal ends the load with a single message, since no tree exists to find further
    // problems in.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("nested deeper than 64 levels"), std::string::npos) << problems[0];
}

TEST_F(LimitsTest, BracketsInsideStringsDoNotCountAsNesting) {
    // In the file the middle part is a backslash and a quote, which JSON reads as one quote
    // character. The depth scan has to skip that escaped quote: if it took it for the end of the
    // string, the 500 braces after it would count as nesting.
    const std::string label = std::string(500, '[') + "\\\"" + std::string(500, '{');
    std::vector<std::string> problems;
    const auto loaded = LoadTemplateText(
        "strings", R"({"components": [{"type": "Sampler", "fields": {"label": ")" + label + R"("}}]})", problems);
    ASSERT_NE(loaded, nullptr) << Joined(problems);
    // 500 brackets, one quote and 500 braces make 1001 characters.
    EXPECT_EQ(loaded->root().GetComponent<Sampler>()->label.size(), 1001u);
}

TEST_F(LimitsTest, AFileOverSixteenMebibytesIsRefusedBeforeItIsRead) {
    std::string big = R"({"name": ")";
    // The opening text is 10 characters and the closing two are still to come, so the filler
    // brings the total to 10 + (limit - 10 - 2 + 1) + 2, one byte past the limit.
    big += std::string(kMaxSceneFileBytes - big.size() - 2 + 1, 'x');
    big += "\"}";
    ASSERT_EQ(big.size(), kMaxSceneFileBytes + 1);
    std::vector<std::string> problems;
    EXPECT_EQ(LoadTemplateText("big", big, problems), nullptr);
    EXPECT_EQ(problems, (std::vector<std::string>{"templates/big.json: file is 16777217 bytes; the limit is 16 MiB"}));
}

TEST_F(LimitsTest, AFileOfExactlySixteenMebibytesLoads) {
    std::string big = R"({"name": ")";
    big += std::string(kMaxSceneFileBytes - big.size() - 2, 'x');
    big += "\"}";
    ASSERT_EQ(big.size(), kMaxSceneFileBytes);
    std::vector<std::string> problems;
    const auto loaded = LoadTemplateText("big", big, problems);
    ASSERT_NE(loaded, nullptr) << Joined(problems);
    // The 12 bytes are the 10 before the name and the 2 after it. The limit itself is allowed;
    // only a larger file is refused.
    EXPECT_EQ(loaded->root().name().size(), kMaxSceneFileBytes - 12);
}

TEST_F(LimitsTest, AFolderWhereAFileShouldBeIsRefused) {
    // The path exists and has the right extension, so a check for existence alone would accept it.
    std::filesystem::create_directories(dir / "templates/folder.json");
    std::vector<std::string> problems;
    EXPECT_EQ(NewLibrary()->LoadTemplate("folder", problems), nullptr);
    EXPECT_EQ(problems, (std::vector<std::string>{"templates/folder.json: not a regular file"}));
}

TEST_F(LimitsTest, IllFormedTextIsRefusedAsMalformed) {
    std::vector<std::string> problems;
    // The byte 0xff cannot occur in UTF-8. Ten characters precede it, the opening quote included,
    // hence column 11. The expected message shows a question mark in its place, so the report
    // itself stays readable text.
    EXPECT_EQ(LoadTemplateText("bytes", "{\"name\": \"\xff\xfe\"}", problems), nullptr);
    EXPECT_EQ(problems, (std::vector<std::string>{"templates/bytes.json: malformed JSON at line 1, column 11: syntax "
                                                  "error while parsing value - invalid string: ill-formed UTF-8 "
                                                  "byte; last read: '\"?'"}));
}

TEST_F(LimitsTest, AGibibyteFileIsRefusedByItsLengthWithoutBeingRead) {
    // Sparse: the length is there, the disk blocks are not.
    const std::filesystem::path file = dir / "templates/huge.json";
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the file exists and
    // is flushed before it is resized.
    std::ofstream(file) << "{";
    std::filesystem::resize_file(file, std::uintmax_t{1} << 30);
    std::vector<std::string> problems;
    EXPECT_EQ(NewLibrary()->LoadTemplate("huge", problems), nullptr);
    EXPECT_EQ(problems,
              (std::vector<std::string>{"templates/huge.json: file is 1073741824 bytes; the limit is 16 MiB"}));
}

TEST_F(LimitsTest, OddContentIsRefusedWithOneMessage) {
    struct Case {
        const char* name;
        std::string text;
        const char* message; // the start of the one problem
    };
    // The explicit length of 15 keeps the text after the NUL, where a plain C string would stop.
    // The columns point at the last digit of the number: 25 characters come before the first one,
    // giving 25 + 10000 = 10025, and 56 before the second, giving 10056.
    const std::vector<Case> cases = {
        {"NUL bytes", std::string(4096, '\0'), "templates/odd.json: malformed JSON at line 1, column 1"},
        {"a NUL inside a string", std::string("{\"name\": \"a\0b\"}", 15), "templates/odd.json: malformed JSON"},
        {"a number of ten thousand digits", "{\"transform\": {\"scale\": [" + std::string(10000, '9') + ", 1, 1]}}",
         "templates/odd.json: malformed JSON at line 1, column 10025: number overflow parsing '99999"},
        {"an integer field of ten thousand digits",
         R"({"components": [{"type": "Sampler", "fields": {"count": )" + std::string(10000, '7') + "}}]}",
         "templates/odd.json: malformed JSON at line 1, column 10056: number overflow parsing '77777"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> problems;
        EXPECT_EQ(LoadTemplateText("odd", c.text, problems), nullptr);
        ASSERT_EQ(problems.size(), 1u) << Joined(problems);
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(problems[0].rfind(c.message, 0), 0u) << problems[0];
        // The message may quote only the beginning of the bad text; echoing all ten thousand
        // digits would break this bound.
        EXPECT_LT(problems[0].size(), 400u) << "one readable line";
    }
}

} // namespace
} // namespace dino::test
