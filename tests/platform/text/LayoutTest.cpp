/*
 * Lays out short strings with a font and checks the result: kerning, wrapping, ellipses,
 * alignment, replacement characters, caret offsets and the glyph atlas. The tests put text in a
 * box and compare glyph rectangles, line count and the truncated flag with what the same font
 * measures. The fixture opens a new font for each test, so no glyph rasterised by one test is
 * already in the atlas of the next. A glyph's uv values are texel positions, so tests recognise a
 * glyph by its uvMin and read its coverage straight from the atlas pixels. The last two tests open
 * fonts with tighter limits to make the atlas grow or start over.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Text.h"
#include "tests/platform/text/TextTestSupport.h"

namespace dino::test {
namespace {

// Starts inside out, so the first glyph replaces all four edges. With no glyphs, right stays at
// the lowest float and passes every "right is within the box" check, which is why a test also
// needs a check on the glyph count.
struct Ink {
    float left = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest();
    float bottom = std::numeric_limits<float>::max();
    float top = std::numeric_limits<float>::lowest();
};

// Takes the union of the glyph rectangles. Y grows upwards here, so the bottom is the smallest y
// and the top the largest.
Ink InkOf(const TextLayout& layout) {
    Ink ink;
    for (const PlacedGlyph& glyph : layout.glyphs) {
        ink.left = std::min(ink.left, glyph.min.x);
        ink.right = std::max(ink.right, glyph.max.x);
        ink.bottom = std::min(ink.bottom, glyph.min.y);
        ink.top = std::max(ink.top, glyph.max.y);
    }
    return ink;
}

// Left and Top are fixed so that positions can be compared with the box's left and top edges. The
// two flags are positional: Style(24.0f, false) is a single line that may end in an ellipsis, and
// Style(20.0f, false, false) also turns the ellipsis off.
TextStyle Style(float pixelSize, bool wrap = true, bool ellipsis = true) {
    TextStyle style;
    style.pixelSize = pixelSize;
    style.align = TextAlign::Left;
    style.verticalAlign = TextVerticalAlign::Top;
    style.wrap = wrap;
    style.ellipsis = ellipsis;
    return style;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own font and an
// atlas no other test has filled. The test on prepared characters depends on that.
class TextLayoutTest : public ::testing::Test {
protected:
    // The glyphs returned hold positions in the font's atlas, not texels of their own. They can be
    // looked up only until the atlas starts over.
    TextLayout LayOut(std::string_view text, const ScreenRect& box, const TextStyle& style) {
        TextLayout layout;
        font->Layout(text, box, style, layout);
        return layout;
    }
    /// The coverage under a placed glyph, row by row.
    std::vector<std::uint8_t> Texels(const PlacedGlyph& glyph) const {
        std::vector<std::uint8_t> texels;
        const GlyphAtlas& atlas = font->atlas();
        // Both ranges stop before uvMax, so the result holds width times height bytes. Rows in the
        // atlas are atlas.width() apart, while rows in the result are only as long as the glyph is
        // wide.
        for (auto y = static_cast<std::int32_t>(glyph.uvMin.y); y < static_cast<std::int32_t>(glyph.uvMax.y); ++y) {
            for (auto x = static_cast<std::int32_t>(glyph.uvMin.x); x < static_cast<std::int32_t>(glyph.uvMax.x); ++x) {
                texels.push_back(atlas.pixels()[static_cast<std::size_t>(y * atlas.width() + x)]);
            }
        }
        return texels;
    }

    std::unique_ptr<Font> font = OpenBuiltFont();
};

// Two characters give three caret offsets: before A, between the letters and after V. The middle
// one is already less than A's own width, so the kerning must be taken off at the gap between the
// letters and not only from the total.
TEST_F(TextLayoutTest, KerningPullsAVTogether) {
    const float pair = font->Measure("AV", 32.0f).x;
    EXPECT_LT(pair, font->Measure("A", 32.0f).x + font->Measure("V", 32.0f).x);
    std::vector<float> carets;
    font->CaretOffsets("AV", 32.0f, carets);
    ASSERT_EQ(carets.size(), 3u);
    EXPECT_LT(carets[1], font->Measure("A", 32.0f).x);
}

TEST_F(TextLayoutTest, WrapsAtTheLastSpaceThatFits) {
    const float twoWords = font->Measure("alpha beta", 24.0f).x;
    // Two pixels more than "alpha beta" needs, so the third word cannot join the first line.
    const ScreenRect box{{10.0f, 0.0f}, {twoWords + 2.0f, 200.0f}};
    const TextLayout layout = LayOut("alpha beta gamma", box, Style(24.0f));
    EXPECT_EQ(layout.lines, 2);
    EXPECT_FALSE(layout.truncated);
    EXPECT_EQ(layout.glyphs.size(), 14u); // every letter, no space drawn
    EXPECT_LE(InkOf(layout).right, box.min.x + box.size.x);
    // "gamma" starts the second line at the left edge.
    const PlacedGlyph& g = layout.glyphs[9];
    EXPECT_LT(g.min.x, box.min.x + 4.0f);
    // With y upwards, the top of a glyph on the second line has to lie below the bottom of one on
    // the first, give or take a pixel.
    EXPECT_LT(g.max.y, layout.glyphs[0].min.y + 1.0f);
}

// There is no space to break at, so the word has to split between letters. All 13 letters must
// still be placed, which shows that a forced break drops none of them.
TEST_F(TextLayoutTest, BreaksInsideAWordLongerThanTheBox) {
    const ScreenRect box{{0.0f, 0.0f}, {60.0f, 400.0f}};
    const TextLayout layout = LayOut("Brachiosaurus", box, Style(24.0f));
    EXPECT_GE(layout.lines, 3);
    EXPECT_EQ(layout.glyphs.size(), 13u);
    EXPECT_LE(InkOf(layout).right, 60.0f);
}

TEST_F(TextLayoutTest, EndsAnUnwrappedLineThatDoesNotFitWithAnEllipsis) {
    const ScreenRect box{{0.0f, 0.0f}, {120.0f, 40.0f}};
    const TextLayout layout = LayOut("Tyrannosaurus rex was here", box, Style(24.0f, false));
    // The ellipsis is laid out alone to learn where it sits in the atlas. It must use the same
    // pixel size, since each size has its own place there, and then an equal uvMin proves that the
    // last glyph of the cut line is the ellipsis.
    const TextLayout ellipsis = LayOut("\u2026", WideBox(), Style(24.0f));
    ASSERT_EQ(ellipsis.glyphs.size(), 1u);
    ASSERT_GE(layout.glyphs.size(), 2u);
    EXPECT_TRUE(layout.truncated);
    EXPECT_EQ(layout.lines, 1);
    EXPECT_LE(layout.size.x, 120.0f);
    EXPECT_LE(InkOf(layout).right, 120.0f);
    EXPECT_EQ(layout.glyphs.back().uvMin, ellipsis.glyphs[0].uvMin);
}

TEST_F(TextLayoutTest, EndsTheLastLineThatFitsWithAnEllipsis) {
    // The height of two lines less that of one is the distance from line to line. One line plus
    // that distance plus 2 pixels leaves room for exactly two lines.
    const float lineHeight = font->Measure("A\nA", 24.0f).y - font->Measure("A", 24.0f).y;
    const ScreenRect box{{0.0f, 0.0f}, {150.0f, font->Measure("A", 24.0f).y + lineHeight + 2.0f}};
    const TextLayout layout = LayOut("one two three four five six seven eight nine ten", box, Style(24.0f));
    const TextLayout ellipsis = LayOut("\u2026", WideBox(), Style(24.0f));
    EXPECT_EQ(layout.lines, 2);
    EXPECT_TRUE(layout.truncated);
    EXPECT_EQ(layout.glyphs.back().uvMin, ellipsis.glyphs[0].uvMin);
    EXPECT_LE(InkOf(layout).right, 150.0f);
}

// The width holds "one two" and the height only one line. With the ellipsis off, the remaining
// words vanish and only the truncated flag tells of it.
TEST_F(TextLayoutTest, WithoutEllipsisLinesThatDoNotFitAreDropped) {
    const ScreenRect box{{0.0f, 0.0f}, {font->Measure("one two", 24.0f).x + 2.0f, 30.0f}};
    const TextLayout layout = LayOut("one two three four", box, Style(24.0f, true, false));
    EXPECT_EQ(layout.lines, 1);
    EXPECT_TRUE(layout.truncated);
    EXPECT_EQ(layout.glyphs.size(), 6u); // "onetwo"
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct AlignCase {
    const char* name;
    TextAlign align;
    TextVerticalAlign verticalAlign;
};

// Takes only the parameter interface, because TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class Alignment : public TextLayoutTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(Alignment, PlacesTheTextWhereAsked) {
    const ScreenRect box{{100.0f, 50.0f}, {400.0f, 200.0f}};
    TextStyle style = Style(30.0f);
    style.align = GetParam().align;
    style.verticalAlign = GetParam().verticalAlign;
    const TextLayout layout = LayOut("Dino Grove", box, style);
    const Ink ink = InkOf(layout);
    const float leftGap = ink.left - box.min.x;
    const float rightGap = box.min.x + box.size.x - ink.right;
    // The box covers x from 100 to 500 and y from 50 to 250, so the top gap is measured down from
    // 250.
    const float topGap = box.min.y + box.size.y - ink.top;
    const float bottomGap = ink.bottom - box.min.y;
    // The checks below only set upper limits, which a negative gap would meet. Text sticking out
    // of either side has to be caught first.
    ASSERT_GE(leftGap, 0.0f);
    ASSERT_GE(rightGap, 0.0f);
    switch (GetParam().align) {
    case TextAlign::Left:
        EXPECT_LT(leftGap, 4.0f);
        break;
    case TextAlign::Right:
        EXPECT_LT(rightGap, 4.0f);
        break;
    case TextAlign::Center:
        EXPECT_NEAR(leftGap, rightGap, 4.0f);
        break;
    }
    // The ink sits inside the line box: the face's ascender above it, the descender below.
    switch (GetParam().verticalAlign) {
    case TextVerticalAlign::Top:
        EXPECT_LT(topGap, 12.0f);
        break;
    case TextVerticalAlign::Bottom:
        EXPECT_LT(bottomGap, 12.0f);
        break;
    case TextVerticalAlign::Middle:
        EXPECT_NEAR(topGap, bottomGap, 8.0f);
        break;
    }
}

// Four pairs are enough to reach each case of both switches at least once.
INSTANTIATE_TEST_SUITE_P(Cases, Alignment,
                         ::testing::Values(AlignCase{"LeftTop", TextAlign::Left, TextVerticalAlign::Top},
                                           AlignCase{"CenterMiddle", TextAlign::Center, TextVerticalAlign::Middle},
                                           AlignCase{"RightBottom", TextAlign::Right, TextVerticalAlign::Bottom},
                                           AlignCase{"CenterTop", TextAlign::Center, TextVerticalAlign::Top}),
                         [](const auto& info) { return info.param.name; });

TEST_F(TextLayoutTest, ACharacterTheFaceLacksIsAVisibleHollowBox) {
    const TextLayout layout = LayOut("\u4E2D", WideBox(), Style(32.0f)); // a CJK ideograph
    ASSERT_EQ(layout.glyphs.size(), 1u);
    const PlacedGlyph& box = layout.glyphs[0];
    EXPECT_GE(Width(box), 10.0f);
    EXPECT_GE(Height(box), 16.0f);
    // The texels are row by row, so (h / 2) * w is the first one of the middle row and adding w /
    // 2 moves to its centre. For a box 20 wide and 24 high these are indices 240 and 250.
    const std::vector<std::uint8_t> texels = Texels(box);
    const auto w = static_cast<std::size_t>(Width(box));
    const auto h = static_cast<std::size_t>(Height(box));
    EXPECT_EQ(texels[0], 255);                          // outline
    EXPECT_EQ(texels[(h / 2) * w], 255);                // left edge
    EXPECT_EQ(texels[(h / 2) * w + w / 2], 0);          // hollow
    EXPECT_GT(font->Measure("\u4E2D", 32.0f).x, 10.0f); // and it takes room
}

TEST_F(TextLayoutTest, InvalidBytesAreDrawnAsTheReplacementCharacter) {
    // Neither byte can be part of a valid sequence here, so each becomes its own replacement
    // character: R, two replacements and x make four glyphs. Comparing min as well as uvMin shows
    // that the replacements also advance the line equally.
    const TextLayout invalid = LayOut("R\xFF\xC0x", WideBox(), Style(24.0f));
    const TextLayout replaced = LayOut("R\uFFFD\uFFFDx", WideBox(), Style(24.0f));
    ASSERT_EQ(invalid.glyphs.size(), 4u);
    ASSERT_EQ(replaced.glyphs.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(invalid.glyphs[i].uvMin, replaced.glyphs[i].uvMin);
        EXPECT_EQ(invalid.glyphs[i].min, replaced.glyphs[i].min);
    }
    std::vector<float> carets;
    font->CaretOffsets("R\xFF\xC0x", 24.0f, carets);
    // Four decoded characters and the end of the text.
    EXPECT_EQ(carets.size(), 5u);
}

TEST_F(TextLayoutTest, LineBreaksOfEveryKindStartANewLine) {
    // The \r\n pair has to count as one break. Counted as two, it would add an empty line and give
    // five.
    const TextLayout layout = LayOut("a\r\nb\rc\nd", WideBox(), Style(24.0f));
    EXPECT_EQ(layout.lines, 4);
    EXPECT_EQ(layout.glyphs.size(), 4u);
}

TEST_F(TextLayoutTest, JoinersMarksAndSelectorsTakeNoRoom) {
    // A name as players type them: a zero-width joiner, a direction mark, a variation selector.
    const char* decorated = "\u200DRex\u200F\uFE0F";
    EXPECT_EQ(font->Measure(decorated, 24.0f).x, font->Measure("Rex", 24.0f).x);
    EXPECT_EQ(LayOut(decorated, WideBox(), Style(24.0f)).glyphs.size(), 3u);
    std::vector<float> carets;
    font->CaretOffsets(decorated, 24.0f, carets);
    // Characters without width still have caret offsets: six code points and the end make seven.
    EXPECT_EQ(carets.size(), 7u);
    // Between two letters one ends their kerning, as a break in the word would.
    EXPECT_EQ(font->Measure("R\u200Dex", 24.0f).x, font->Measure("R", 24.0f).x + font->Measure("ex", 24.0f).x);
}

TEST_F(TextLayoutTest, AHundredThousandCharactersStopWhereTheBoxIsFull) {
    std::string huge;
    for (int i = 0; huge.size() < 100000; ++i) {
        // The two bytes are the start of a three-byte sequence that the following "word " cuts
        // short, so broken input is spread through the whole text.
        huge += i % 7 == 0 ? "\xE2\x80" : "word ";
    }
    const ScreenRect box{{0.0f, 0.0f}, {300.0f, 100.0f}};
    const TextLayout wrapped = LayOut(huge, box, Style(20.0f));
    EXPECT_TRUE(wrapped.truncated);
    EXPECT_LE(wrapped.size.y, 100.0f);
    // The text has many thousands of letters, so a count this low shows that lay-out stops once
    // the box is full.
    EXPECT_LT(wrapped.glyphs.size(), 200u);

    const TextLayout label = LayOut(huge, {{0.0f, 0.0f}, {200.0f, 30.0f}}, Style(20.0f, false));
    EXPECT_TRUE(label.truncated);
    EXPECT_LE(label.size.x, 200.0f);

    const std::string letters(100000, 'a');
    // With wrapping and ellipsis both off, the width cuts nothing: all letters are placed although
    // the box is 50 pixels wide.
    const TextLayout oneLine = LayOut(letters, {{0.0f, 0.0f}, {50.0f, 30.0f}}, Style(20.0f, false, false));
    EXPECT_EQ(oneLine.glyphs.size(), 100000u);
    // EXPECT_FLOAT_EQ allows only four units in the last place, so rounding that built up over
    // 100000 additions could fail here.
    EXPECT_FLOAT_EQ(font->Measure(letters, 20.0f).x, 100000.0f * font->Measure("a", 20.0f).x);
    std::vector<float> carets;
    font->CaretOffsets(letters, 20.0f, carets);
    EXPECT_EQ(carets.size(), 100001u);
}

TEST_F(TextLayoutTest, ATwiceAsLargeGlyphIsRasterisedAnewTwiceAsTall) {
    const TextLayout small = LayOut("H", WideBox(), Style(20.0f));
    const TextLayout large = LayOut("H", WideBox(), Style(40.0f));
    ASSERT_EQ(small.glyphs.size(), 1u);
    ASSERT_EQ(large.glyphs.size(), 1u);
    // One character at two sizes must get two places in the atlas, so a cached glyph may not be
    // found by its character alone.
    EXPECT_NE(small.glyphs[0].uvMin, large.glyphs[0].uvMin);
    // Texels map 1:1 to pixels at both sizes: crisp, not a stretched copy.
    EXPECT_EQ(Height(large.glyphs[0]), large.glyphs[0].uvMax.y - large.glyphs[0].uvMin.y);
    // Hinting snaps each size's cap height to whole pixels, so allow a pixel either way per size.
    EXPECT_NEAR(Height(large.glyphs[0]), 2.0f * Height(small.glyphs[0]), 2.0f);
}

TEST_F(TextLayoutTest, PreparedCharactersNeedNoRasterisingLater) {
    font->Prepare("Score: 0123456789", 28.0f);
    // Read after Prepare, which changes the version itself by adding glyphs. From here on an
    // unchanged version means that nothing was rasterised.
    const auto version = font->atlas().version();
    const TextLayout layout = LayOut("Score: 9876", WideBox(), Style(28.0f));
    EXPECT_EQ(layout.glyphs.size(), 10u);
    EXPECT_EQ(font->atlas().version(), version);
    // The layout is thrown away, as only its effect on the atlas matters. Without this step a
    // version that never changed would pass the check above.
    LayOut("Level", WideBox(), Style(28.0f)); // 'L', 'v' were not prepared
    EXPECT_NE(font->atlas().version(), version);
}

TEST_F(TextLayoutTest, MeasureAgreesWithLayOut) {
    const char* text = "Score: 1250\nLevel 7";
    const TextLayout layout = LayOut(text, WideBox(), Style(24.0f));
    const Vector2 measured = font->Measure(text, 24.0f);
    EXPECT_EQ(layout.lines, 2);
    EXPECT_FLOAT_EQ(layout.size.x, measured.x);
    EXPECT_FLOAT_EQ(layout.size.y, measured.y);
    // A box exactly that size holds it all.
    const TextLayout fitted = LayOut(text, {{0.0f, 0.0f}, measured}, Style(24.0f));
    EXPECT_FALSE(fitted.truncated);
    EXPECT_EQ(fitted.glyphs.size(), layout.glyphs.size());
}

TEST_F(TextLayoutTest, ASizeThatIsNotANumberDrawsNothing) {
    // NaN makes every ordered comparison false and infinity is above zero, so a plain "size <= 0"
    // test would let both through.
    for (const float size :
         {std::numeric_limits<float>::quiet_NaN(), -4.0f, 0.0f, std::numeric_limits<float>::infinity()}) {
        EXPECT_TRUE(LayOut("Rex", WideBox(), Style(size)).glyphs.empty());
        EXPECT_EQ(font->Measure("Rex", size).x, 0.0f);
    }
}

TEST(GlyphAtlasGrowth, KeepsTheTexelsOfGlyphsAlreadyPlaced) {
    const auto font = OpenBuiltFont({256, 32, 1024});
    TextLayout before;
    font->Layout("Dino", WideBox(), Style(24.0f), before);
    const std::int32_t height = font->atlas().height();
    const auto generation = font->atlas().generation();
    std::vector<std::vector<std::uint8_t>> texels;
    // Asks the font for its atlas on each call, so after the growth it reads the current pixels
    // and not those from before.
    const auto texelsOf = [&](const PlacedGlyph& glyph) {
        std::vector<std::uint8_t> out;
        const GlyphAtlas& atlas = font->atlas();
        for (auto y = static_cast<std::int32_t>(glyph.uvMin.y); y < static_cast<std::int32_t>(glyph.uvMax.y); ++y) {
            for (auto x = static_cast<std::int32_t>(glyph.uvMin.x); x < static_cast<std::int32_t>(glyph.uvMax.x); ++x) {
                out.push_back(atlas.pixels()[static_cast<std::size_t>(y * atlas.width() + x)]);
            }
        }
        return out;
    };
    for (const PlacedGlyph& glyph : before.glyphs) {
        texels.push_back(texelsOf(glyph));
    }
    TextLayout more;
    // Size 30 differs from the 24 used above, so even the letters of "Dino" need new room.
    font->Layout("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789", WideBox(), Style(30.0f), more);
    // Stops here if the atlas did not grow, since the checks below would then prove nothing about
    // growth.
    ASSERT_GT(font->atlas().height(), height);
    EXPECT_EQ(font->atlas().generation(), generation);
    TextLayout again;
    font->Layout("Dino", WideBox(), Style(24.0f), again);
    for (std::size_t i = 0; i < before.glyphs.size(); ++i) {
        // An equal uvMin means the glyph was found where it was, neither moved nor rasterised a
        // second time.
        EXPECT_EQ(again.glyphs[i].uvMin, before.glyphs[i].uvMin);
        EXPECT_EQ(texelsOf(before.glyphs[i]), texels[i]);
    }
}

TEST(GlyphAtlasGrowth, AFullAtlasStartsOverAndNoGlyphPointsAtClearedTexels) {
    // Too small for 26 letters of 28 pixels, so the atlas has to start over while this one text is
    // being laid out. Letters placed before that moment must not keep their old positions.
    const auto font = OpenBuiltFont({128, 32, 64});
    const auto generation = font->atlas().generation();
    TextLayout layout;
    const char* text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    font->Layout(text, WideBox(), Style(28.0f), layout);
    EXPECT_NE(font->atlas().generation(), generation);
    // What this lay-out placed lives in the new generation: no glyph points at cleared texels.
    for (const PlacedGlyph& glyph : layout.glyphs) {
        const GlyphAtlas& atlas = font->atlas();
        // Sums the coverage under the glyph. A total of zero would mean that it points at empty
        // texels.
        std::int32_t coverage = 0;
        for (auto y = static_cast<std::int32_t>(glyph.uvMin.y); y < static_cast<std::int32_t>(glyph.uvMax.y); ++y) {
            for (auto x = static_cast<std::int32_t>(glyph.uvMin.x); x < static_cast<std::int32_t>(glyph.uvMax.x); ++x) {
                coverage += atlas.pixels()[static_cast<std::size_t>(y * atlas.width() + x)];
            }
        }
        EXPECT_GT(coverage, 0);
    }
}

} // namespace
} // namespace dino::test
