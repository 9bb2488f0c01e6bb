/*
 * Checks that opening a font yields an object that can lay out text even when the file is missing,
 * cut short or a folder. Font::Open reports the reason through its error string, and usable()
 * tells a real face from the fallback. The tests build their damaged files in a scratch folder
 * from a copy of the real font, and ExpectDrawsBoxes confirms that the fallback still produces
 * visible glyphs.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/Text.h"
#include "tests/platform/text/TextTestSupport.h"

namespace dino::test {
namespace {

class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("text_tests_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

std::filesystem::path CopyCutTo(const std::filesystem::path& target, std::size_t bytes) {
    std::ifstream in(BuiltFontPath(), std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Taking the smaller size prevents resize from padding the copy with zero bytes.
    data.resize(std::min(bytes, data.size()));
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(target, std::ios::binary) << data;
    return target;
}

void ExpectDrawsBoxes(Font& font) {
    TextLayout layout;
    TextStyle style;
    font.Layout("Rex", WideBox(), style, layout);
    // One box is expected per letter, so unreadable text keeps its length.
    ASSERT_EQ(layout.glyphs.size(), 3u);
    for (const PlacedGlyph& glyph : layout.glyphs) {
        EXPECT_GT(Width(glyph), 4.0f);
        EXPECT_GT(Height(glyph), 8.0f);
    }
    EXPECT_GT(font.Measure("Rex", 24.0f).x, 0.0f);
}

TEST(Font, OpensTheShippedFace) {
    std::string error;
    const auto font = Font::Open(BuiltFontPath(), error);
    EXPECT_TRUE(font->usable());
    EXPECT_TRUE(error.empty()) << error;
}

TEST_F(ScratchDir, AMissingFileGivesAFaceThatDrawsBoxesAndSaysWhy) {
    std::string error;
    const auto font = Font::Open(dir / "NoSuchFont.ttf", error);
    // Even a failed open must return an object, which the next lines dereference.
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(font->usable());
    EXPECT_NE(error.find("NoSuchFont.ttf"), std::string::npos) << error;
    ExpectDrawsBoxes(*font);
}

TEST_F(ScratchDir, ATruncatedFileGivesAFaceThatDrawsBoxesAndSaysWhy) {
    std::string error;
    const auto font = Font::Open(CopyCutTo(dir / "Cut.ttf", 100), error);
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(font->usable());
    EXPECT_NE(error.find("Cut.ttf"), std::string::npos) << error;
    ExpectDrawsBoxes(*font);
}

TEST_F(ScratchDir, AFileCutInsideItsGlyphDataNeverCrashes) {
    std::string error;
    const auto size = std::filesystem::file_size(BuiltFontPath());
    const auto font = Font::Open(CopyCutTo(dir / "Half.ttf", size / 2), error);
    ASSERT_NE(font, nullptr);
    TextLayout layout;
    // The text adds three characters outside ASCII to the plain letters.
    font->Layout("The quick brown fox jumps over the lazy dog \u00E9\u2026\u0416", WideBox(), TextStyle{}, layout);
    EXPECT_EQ(layout.lines, 1);
    EXPECT_FALSE(layout.glyphs.empty()); // glyphs it cannot read are boxes, not gaps
}

TEST_F(ScratchDir, ADirectoryIsNoFont) {
    std::string error;
    // The path exists, so checking for existence alone would not catch this.
    const auto font = Font::Open(dir, error);
    EXPECT_FALSE(font->usable());
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace dino::test
