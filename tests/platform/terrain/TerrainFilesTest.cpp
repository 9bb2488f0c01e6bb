/*
 * Checks the terrain heights and tree files through round trips, exact bytes and text, and tables
 * of damaged input. Ramp and SmallSet supply valid data, which the tests encode and then compare
 * after reading or corrupt in one place, with SetU32 for binary headers and Replace for JSON text.
 * Both formats report failure as a message in the result, where an empty string means success. A
 * refused file must also leave its result without data, so the tables check the message and the
 * emptiness together.
 */
#include "platform/TerrainFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace dino::test {
namespace {

// The process id keeps test processes that run at the same time apart, and the test's own name
// separates folders within one process. Leftovers are deleted first, so a file from an earlier run
// with the same id cannot influence the result.
std::filesystem::path ScratchFolder(const std::string& name) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("dinogrove-terrainfiles-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The stream closes when the function returns, so the bytes are on file before the caller reads
// the path.
std::string WriteBytes(const std::filesystem::path& path, const std::vector<std::byte>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// Stepping by 977 gives neighbouring samples different values, so shifted or swapped samples show
// up in a comparison. Values wrap at 65536: sample 67 is 65459 and sample 68 is 66436 - 65536 =
// 900. The product is computed in 32 bits, so keep the resolution at 1482 or below.
HeightGrid Ramp(std::int32_t resolution) {
    HeightGrid grid;
    grid.resolution = resolution;
    for (std::int32_t i = 0; i < resolution * resolution; ++i) {
        grid.samples.push_back(static_cast<std::uint16_t>(i * 977 % 65536));
    }
    return grid;
}

// Overwrites four bytes, lowest first, so the value 2 becomes 02 00 00 00. The caller must make
// sure that offset + 4 lies within the buffer. The tests use offset 4 for the format version and 8
// for the resolution.
void SetU32(std::vector<std::byte>& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xffu);
    }
}

// ---- heights ----

TEST(HeightsFile, WrittenFileReadsBackSampleForSample) {
    const auto path = (ScratchFolder("roundtrip") / "ramp.heights").string();
    const HeightGrid written = Ramp(17);
    ASSERT_EQ(WriteHeightsFile(path, written), "");

    const HeightsFileResult read = ReadHeightsFile(path);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.grid.resolution, 17);
    EXPECT_EQ(read.grid.samples, written.samples);
    // The 12-byte header is followed by two bytes per sample: 12 + 289 * 2 = 590.
    EXPECT_EQ(std::filesystem::file_size(path), 12u + 17u * 17u * 2u);
    // A successful write must not leave a temporary file beside the target.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(HeightsFile, SamplesAreLittleEndianRowByRowAlongZ) {
    HeightGrid grid;
    grid.resolution = 2;
    // The two bytes of each of the first three samples differ, so a wrong byte order cannot go
    // unnoticed; 0xffff is there for the top of the range.
    grid.samples = {0x0102, 0x0304, 0x0506, 0xffff};
    const std::vector<std::byte> bytes = EncodeHeights(grid);
    // The header is the four letters, then the version and the resolution as 32-bit numbers.
    const std::vector<std::byte> head(bytes.begin(), bytes.begin() + 12);
    const std::vector<std::byte> expectedHead = {std::byte{'D'}, std::byte{'G'}, std::byte{'H'}, std::byte{'T'},
                                                 std::byte{1},   std::byte{0},   std::byte{0},   std::byte{0},
                                                 std::byte{2},   std::byte{0},   std::byte{0},   std::byte{0}};
    EXPECT_EQ(head, expectedHead);
    const std::vector<std::byte> tail(bytes.begin() + 12, bytes.end());
    const std::vector<std::byte> expectedTail = {std::byte{0x02}, std::byte{0x01}, std::byte{0x04}, std::byte{0x03},
                                                 std::byte{0x06}, std::byte{0x05}, std::byte{0xff}, std::byte{0xff}};
    EXPECT_EQ(tail, expectedTail);
    EXPECT_FLOAT_EQ(grid.Fraction(1, 0), 0x0304 / 65535.0f); // column 1 of the first row
    // The arguments are column, then row: column 0 of row 1 is sample 1 * 2 + 0 = 2, which is
    // 0x0506. Swapped arguments would give 0x0304.
    EXPECT_FLOAT_EQ(grid.Fraction(0, 1), 0x0506 / 65535.0f);
    // 65535 / 65535 is exactly 1, so no tolerance is needed.
    EXPECT_EQ(grid.Fractions().back(), 1.0f);
}

TEST(HeightsFile, BrokenFilesAreRefusedWithOneMessageNamingFileAndFault) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::byte>&)> damage;
        const char* fault;
    };
    // Each case damages a valid 5x5 file of 12 + 25 * 2 = 62 bytes. The expected faults also fix
    // the order of the checks: four correct letters alone get past the signature and fail on
    // header length, and a resolution of 4098 is reported as out of range although the file is
    // also far too short for it. Claiming 6x6 is within range, so there the size check answers
    // with 12 + 36 * 2 = 84 bytes.
    const std::vector<Case> cases = {
        {"empty", [](auto& b) { b.clear(); }, "is empty"},
        {"foreign", [](auto& b) { b[0] = std::byte{0x89}; }, "is not a terrain heights file"},
        {"magic only", [](auto& b) { b.resize(4); }, "is truncated: the header needs 12 bytes, the file has 4"},
        {"short header", [](auto& b) { b.resize(9); }, "is truncated: the header needs 12 bytes, the file has 9"},
        {"future version", [](auto& b) { SetU32(b, 4, 2); }, "has format version 2, this build reads version 1"},
        {"one sample", [](auto& b) { SetU32(b, 8, 1); }, "has resolution 1, expected 2 to 4097"},
        {"absurd resolution", [](auto& b) { SetU32(b, 8, 0xffffffffu); }, "has resolution 4294967295"},
        {"just too large", [](auto& b) { SetU32(b, 8, 4098); }, "has resolution 4098"},
        {"one byte short", [](auto& b) { b.pop_back(); }, "is truncated: a 5x5 grid needs 62 bytes, the file has 61"},
        {"trailing byte", [](auto& b) { b.push_back(std::byte{0}); }, "has 1 unexpected bytes after the 5x5 grid"},
        {"bigger grid claimed", [](auto& b) { SetU32(b, 8, 6); }, "is truncated: a 6x6 grid needs 84 bytes"},
    };
    const auto folder = ScratchFolder("broken");
    for (const Case& c : cases) {
        // A fresh encoding for each case keeps one case's damage out of the next.
        std::vector<std::byte> bytes = EncodeHeights(Ramp(5));
        c.damage(bytes);
        const std::string path = WriteBytes(folder / (std::string(c.name) + ".heights"), bytes);

        const HeightsFileResult read = ReadHeightsFile(path);
        EXPECT_FALSE(read.ok()) << c.name;
        // rfind with position 0 can only match at the start, so this tests that the message begins
        // with the path.
        EXPECT_EQ(read.error.rfind(path + ": ", 0), 0u) << c.name << ": " << read.error;
        EXPECT_NE(read.error.find(c.fault), std::string::npos) << c.name << ": " << read.error;
        EXPECT_EQ(read.error.find('\n'), std::string::npos) << c.name;
        // A refused file must not hand back a partly filled grid, even when its header was
        // readable.
        EXPECT_TRUE(read.grid.samples.empty()) << c.name;
        EXPECT_EQ(read.grid.resolution, 0) << c.name;
    }
}

TEST(HeightsFile, MissingFileAndFolderAreNamed) {
    const auto folder = ScratchFolder("missing");
    const HeightsFileResult missing = ReadHeightsFile((folder / "nowhere.heights").string());
    EXPECT_NE(missing.error.find("nowhere.heights: does not exist"), std::string::npos) << missing.error;
    // A folder does exist, so it must get a different message from a missing file.
    const HeightsFileResult notAFile = ReadHeightsFile(folder.string());
    EXPECT_NE(notAFile.error.find(": is not a regular file"), std::string::npos) << notAFile.error;
}

TEST(HeightsFile, WritingIntoAMissingFolderFailsWithAMessage) {
    // Only the scratch folder is created; "no/such" is absent, and the writer is expected to
    // report that instead of creating the parents.
    const auto path = (ScratchFolder("unwritable") / "no" / "such" / "grove.heights").string();
    const std::string error = WriteHeightsFile(path, Ramp(2));
    EXPECT_NE(error.find("cannot be created"), std::string::npos) << error;
}

// ---- trees ----

TreesFileData SmallSet() {
    TreesFileData trees;
    // This seed is above 2147483647, the largest signed 32-bit value, so it would not survive
    // being stored as a signed int.
    trees.seed = 4000000000u;
    trees.terrainSize = {200.0f, 12.0f, 200.0f};
    trees.prototypes = {"BroadleafTree", "Pine"};
    // The first tree sets every field the file carries to a distinctive value, while the second
    // sets only its position, so the defaults are written and read as well.
    TreeInstance first;
    // Positions are written with six decimals and the other tree numbers with three, so the values
    // here have no more digits than the file keeps.
    first.position = {0.123456f, 0.054321f, 0.987654f};
    first.prototypeIndex = 1;
    first.widthScale = 1.25f;
    first.heightScale = 0.8f;
    first.rotation = 3.0f * kDegToRad * 90.0f; // 270 degrees
    first.color = {0.95f, 0.97f, 0.931f, 1.0f};
    TreeInstance second;
    second.position = {1.0f, 0.0f, 0.0f};
    trees.instances = {first, second};
    return trees;
}

TEST(TreesFile, FormattedTreesParseBackToTheSameValuesAndText) {
    const std::string text = FormatTrees(SmallSet());
    const TreesFileResult read = ParseTrees(text, "small.trees.json");
    ASSERT_TRUE(read.ok()) << read.error;

    const TreesFileData& trees = read.trees;
    EXPECT_EQ(trees.seed, 4000000000u);
    EXPECT_EQ(trees.prototypes, SmallSet().prototypes);
    EXPECT_EQ(trees.terrainSize, SmallSet().terrainSize);
    ASSERT_EQ(trees.instances.size(), 2u);
    const TreeInstance& first = trees.instances[0];
    // Exact comparison works because six decimals are enough to bring these floats back unchanged.
    EXPECT_EQ(first.position, SmallSet().instances[0].position);
    EXPECT_EQ(first.prototypeIndex, 1);
    EXPECT_FLOAT_EQ(first.widthScale, 1.25f);
    EXPECT_NEAR(first.rotation, 4.712389f, 1e-6f) << "the file's degrees come back as radians";
    EXPECT_FLOAT_EQ(first.color.b, 0.931f);
    EXPECT_EQ(trees.instances[1].prototypeIndex, 0);
    // Formatting the parsed trees again must give identical text, so turning degrees into radians
    // and back may not drift within the three decimals written.
    EXPECT_EQ(FormatTrees(trees), text);
}

TEST(TreesFile, EveryTreeTakesOneLineWithItsRotationInDegrees) {
    const std::string text = FormatTrees(SmallSet());
    // The leading line break and the closing comma with its line break pin the tree to one line;
    // the comma is there because a second tree follows.
    EXPECT_NE(text.find("\n    {\"position\": [0.123456, 0.054321, 0.987654], \"prototype\": 1, \"widthScale\": "
                        "1.250, \"heightScale\": 0.800, \"rotation\": 270.000, \"color\": [0.950, 0.970, 0.931, "
                        "1.000]},\n"),
              std::string::npos)
        << text;
}

TEST(TreesFile, RotationsOutsideOneTurnAreWrittenInsideIt) {
    struct Case {
        float radians;
        const char* degrees;
    };
    // Whole turns are added or removed until the angle fits: -90 + 360 = 270 and 450 - 360 = 90.
    // Negative zero is expected as plain 0.000.
    const std::vector<Case> cases = {{-kDegToRad * 90.0f, "\"rotation\": 270.000"},
                                     {kDegToRad * 450.0f, "\"rotation\": 90.000"},
                                     {-0.0f, "\"rotation\": 0.000"}};
    for (const Case& c : cases) {
        TreesFileData trees = SmallSet();
        trees.instances[0].rotation = c.radians;
        const std::string text = FormatTrees(trees);
        EXPECT_NE(text.find(c.degrees), std::string::npos) << c.radians << "\n" << text;
        // The parser refuses rotations beyond one turn, so text written without wrapping could not
        // be read back.
        EXPECT_TRUE(ParseTrees(text, "wrapped.trees.json").ok()) << c.radians;
    }
}

// Changes only the first match. When the searched text is absent the test fails, because the case
// would otherwise run on undamaged input; this happens if the output of FormatTrees changes and a
// table entry below is not updated.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    // A fatal ASSERT cannot be used in a function that returns a value, hence EXPECT and the
    // explicit fallback in the return.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(TreesFile, BadFilesAreRefusedWithTheJsonPathOfTheFault) {
    const std::string good = FormatTrees(SmallSet());
    struct Case {
        const char* name;
        std::string text;
        const char* fault;
    };
    // Faults are located by JSON path with indices from 0, so /instances/0/position/2 is the z of
    // the first tree. The limit of 1 for "prototype" comes from the two names in the list. As
    // Replace touches the first match, the edits of "prototype" hit the first tree. In the last
    // case the 7 is inserted ahead of the second tree and so becomes instance 1 itself. Most
    // entries quote just the start of the message, which leaves the wording after it free.
    const std::vector<Case> cases = {
        {"empty", "", "is not valid JSON"},
        {"truncated", good.substr(0, good.size() / 2), "is not valid JSON at byte"},
        {"not an object", "[1, 2]", "/: expected an object, found array"},
        {"deeply nested", std::string(5000, '[') + std::string(5000, ']'), "is nested deeper than 8 levels"},
        {"NaN", Replace(good, "0.987654", "NaN"), "is not valid JSON"},
        {"overflowing number", Replace(good, "0.987654", "1e999"), "is not valid JSON at byte"},
        {"future version", Replace(good, "\"version\": 1", "\"version\": 2"),
         "/version: format version 2, this build reads version 1"},
        {"negative seed", Replace(good, "4000000000", "-1"), "/seed: expected a whole number from 0 to 4294967295"},
        {"unknown field", Replace(good, "\"instances\"", "\"trees\""), "/trees: unknown field"},
        {"flat terrain", Replace(good, "[200.000, 12.000, 200.000]", "[200.000, 0, 200.000]"),
         "/terrainSize/1: expected a number from 0.001"},
        {"no prototypes", Replace(good, "[\"BroadleafTree\", \"Pine\"]", "[]"),
         "/prototypes: expected 1 to 64 entries, found 0"},
        {"unnamed prototype", Replace(good, "\"Pine\"", "7"), "/prototypes/1: expected a prototype name"},
        {"prototype out of range", Replace(good, "\"prototype\": 1", "\"prototype\": 2"),
         "/instances/0/prototype: expected a whole number from 0 to 1, found 2"},
        {"negative prototype", Replace(good, "\"prototype\": 1", "\"prototype\": -1"),
         "/instances/0/prototype: expected a whole number from 0 to 1, found -1"},
        {"fractional prototype", Replace(good, "\"prototype\": 1", "\"prototype\": 0.5"),
         "/instances/0/prototype: expected a whole number from 0 to 1, found 0.5"},
        {"prototype as text", Replace(good, "\"prototype\": 1", "\"prototype\": \"Pine\""),
         "/instances/0/prototype: expected a whole number from 0 to 1, found string"},
        {"outside the terrain", Replace(good, "0.987654", "1.5"),
         "/instances/0/position/2: expected a number from 0 to 1, found 1.5"},
        {"below the terrain", Replace(good, "0.054321", "-0.1"), "/instances/0/position/1: expected a number"},
        {"two coordinates", Replace(good, "[0.123456, 0.054321, 0.987654]", "[0.1, 0.2]"),
         "/instances/0/position: expected an array of 3 numbers"},
        {"zero width", Replace(good, "\"widthScale\": 1.250", "\"widthScale\": 0"), "/instances/0/widthScale"},
        {"rotation past a turn", Replace(good, "270.000", "720"), "/instances/0/rotation"},
        {"colour as text", Replace(good, "[0.950, 0.970, 0.931, 1.000]", "\"white\""),
         "/instances/0/color: expected an array of 4 numbers"},
        {"colour too bright", Replace(good, "0.931", "2.5"), "/instances/0/color/2"},
        {"missing rotation", Replace(good, "\"rotation\": 270.000, ", ""), "/instances/0: missing \"rotation\""},
        {"tree not an object", Replace(good, "{\"position\": [1.000000", "7, {\"position\": [1.000000"),
         "/instances/1: expected an object, found 7"},
    };
    for (const Case& c : cases) {
        const TreesFileResult read = ParseTrees(c.text, "grove.trees.json");
        EXPECT_FALSE(read.ok()) << c.name;
        EXPECT_EQ(read.error.rfind("grove.trees.json: ", 0), 0u) << c.name << ": " << read.error;
        EXPECT_NE(read.error.find(c.fault), std::string::npos) << c.name << ": " << read.error;
        // Parts that parsed before the fault was met must not appear in the result.
        EXPECT_TRUE(read.trees.instances.empty() && read.trees.prototypes.empty()) << c.name;
    }
}

TEST(TreesFile, InvalidTextEncodingIsRefusedWithoutThrowing) {
    const std::string good = FormatTrees(SmallSet());
    // The bytes 0xff and 0xfe never occur in UTF-8, so the JSON structure stays intact and only
    // the string content is bad. The parser has to turn this into an error message, since an
    // exception escaping here would fail the test.
    const TreesFileResult read = ParseTrees(Replace(good, "Pine", "Pi\xff\xfe"), "grove.trees.json");
    EXPECT_NE(read.error.find("grove.trees.json: is not valid JSON"), std::string::npos) << read.error;
}

TEST(TreesFile, WrittenFileReadsBackAndAMissingOneIsNamed) {
    const auto folder = ScratchFolder("trees");
    const std::string path = (folder / "small.trees.json").string();
    // An empty return value means the write succeeded; stopping here avoids a misleading read
    // error afterwards.
    ASSERT_EQ(WriteTreesFile(path, SmallSet()), "");
    const TreesFileResult read = ReadTreesFile(path);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.trees.instances.size(), 2u);

    const TreesFileResult missing = ReadTreesFile((folder / "gone.trees.json").string());
    EXPECT_NE(missing.error.find("gone.trees.json: does not exist"), std::string::npos) << missing.error;
}

} // namespace
} // namespace dino::test
