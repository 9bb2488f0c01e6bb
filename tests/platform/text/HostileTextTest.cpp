#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Text.h"
#include "tests/platform/text/TextTestSupport.h"

namespace dino::test {
namespace {

// Bytes a leaderboard response could carry as a name: mostly valid UTF-8 from many scripts,
// with broken sequences, controls, joiners and huge runs mixed in.
std::string HostileName(std::mt19937& random) {
    static const char* pieces[] = {"Rex",          "\xFF",         "\xE2\x80", "\xC0\xAF",     " ",
                                   "\n",           "\r",           "\t",       "\u200D",       "\uFE0F",
                                   "\u202E",       "\u4E2D\u6587", "\u00E9",   "\u0416\u0438", "\U0001F600",
                                   "\xED\xA0\x80", "\x01",         "\u0301",   "WWWWWWWWWWWW", "\u2026"};
    std::string name;
    const auto count = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < count; ++i) {
        name += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
    }
    return name;
}

void ExpectSound(const TextLayout& layout, const GlyphAtlas& atlas, const ScreenRect& box, const TextStyle& style) {
    for (const PlacedGlyph& glyph : layout.glyphs) {
        ASSERT_GE(glyph.uvMin.x, 0.0f);
        ASSERT_GE(glyph.uvMin.y, 0.0f);
        ASSERT_LE(glyph.uvMax.x, static_cast<float>(atlas.width()));
        ASSERT_LE(glyph.uvMax.y, static_cast<float>(atlas.height()));
        ASSERT_LT(glyph.min.x, glyph.max.x);
        ASSERT_LT(glyph.min.y, glyph.max.y);
    }
    if (style.wrap || style.ellipsis) {
        // Nothing runs past the box's width, unless a single character (or the ellipsis) is wider.
        EXPECT_LE(layout.size.x, std::max(box.size.x, style.pixelSize * 1.5f));
    }
}

TEST(HostileText, AnyBytesLayOutInsideTheAtlasAndTheBox) {
    const auto font = OpenBuiltFont({256, 64, 512}); // small, so clearing happens too
    std::mt19937 random(7);
    TextLayout layout;
    std::vector<float> carets;
    for (int round = 0; round < 400; ++round) {
        const std::string name = HostileName(random);
        TextStyle style;
        style.pixelSize = std::uniform_real_distribution<float>(6.0f, 60.0f)(random);
        style.wrap = round % 2 == 0;
        style.ellipsis = round % 3 != 0;
        style.align = static_cast<TextAlign>(round % 3);
        const ScreenRect box{{10.0f, 10.0f},
                             {std::uniform_real_distribution<float>(0.0f, 400.0f)(random),
                              std::uniform_real_distribution<float>(0.0f, 120.0f)(random)}};
        font->Layout(name, box, style, layout);
        ExpectSound(layout, font->atlas(), box, style);
        font->CaretOffsets(name, style.pixelSize, carets);
        ASSERT_TRUE(std::is_sorted(carets.begin(), carets.end())) << "caret offsets go backwards";
    }
    EXPECT_GT(font->atlas().generation(), 0u); // the atlas filled up and started over on the way
}

} // namespace
} // namespace dino::test
