/*
 * Checks how the painter groups shapes and glyphs into draw commands. A change of atlas starts a
 * new command, while shapes need no atlas of their own and join whichever run is open.
 */
#include "platform/internal/ui/UiPainter.h"

#include <gtest/gtest.h>

namespace dino::test {
namespace {

// An atlas the painter can point at; its pixels do not matter here.
class BlankAtlas : public GlyphAtlas {
public:
    BlankAtlas() {
        width_ = 8;
        height_ = 8;
        // One entry for each of the 8 * 8 pixels, matching the size set above.
        pixels_.assign(64, 0);
    }
};

TextLayout OneGlyph() {
    TextLayout layout;
    layout.glyphs.push_back(PlacedGlyph{{0, 0}, {4, 4}, {0, 0}, {4, 4}});
    return layout;
}

TEST(UiPainterTest, TextFromTwoFacesSplitsIntoCommandsThatEachNameTheirOwnAtlasWhileShapesJoinAnyRun) {
    BlankAtlas regular, bold;
    UiDrawList list;
    ui::UiPainter painter(list);
    const TextLayout glyph = OneGlyph();

    painter.Shape({{{0, 0}, {10, 10}}}, Color::White());
    painter.Glyphs(glyph, regular, {}, Color::White());
    painter.Shape({{{0, 0}, {10, 10}}}, Color::White());
    painter.Glyphs(glyph, regular, {}, Color::White());
    // The first four calls share one command, although a shape opened it before an atlas was
    // known. The bold glyph starts the second, which the last shape joins.
    painter.Glyphs(glyph, bold, {}, Color::White());
    painter.Shape({{{0, 0}, {10, 10}}}, Color::White());

    ASSERT_EQ(list.commands.size(), 2u);
    EXPECT_EQ(list.commands[0].atlas, &regular);
    EXPECT_EQ(list.commands[1].atlas, &bold);
    // The list itself keeps the first atlas used, not the latest.
    EXPECT_EQ(list.atlas, &regular);
    EXPECT_EQ(list.commands[0].indexCount + list.commands[1].indexCount, list.indices.size());
    // The two index ranges adjoin, without gap or overlap.
    EXPECT_EQ(list.commands[1].firstIndex, list.commands[0].indexCount);
}

} // namespace
} // namespace dino::test
