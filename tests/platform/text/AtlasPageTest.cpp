/*
 * Checks how an atlas page hands out space for glyph bitmaps, grows, refuses requests and reports
 * changed rows. A page is built from its width, starting height and greatest height; Allocate
 * yields a slot or nothing, and Write then copies pixels into that slot.
 */
#include "platform/internal/text/AtlasPage.h"

#include <vector>

#include <gtest/gtest.h>

namespace dino::text {
namespace {

std::vector<std::uint8_t> Filled(std::int32_t width, std::int32_t height, std::uint8_t value) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), value);
}

std::uint8_t At(const AtlasPage& page, std::int32_t x, std::int32_t y) {
    return page.pixels()[static_cast<std::size_t>(y * page.width() + x)];
}

TEST(AtlasPage, KeepsAGapAroundEveryGlyph) {
    AtlasPage page({64, 32, 64});
    const auto a = page.Allocate(10, 10);
    const auto b = page.Allocate(10, 10);
    ASSERT_TRUE(a && b);
    EXPECT_GE(a->x, 1);
    EXPECT_GE(a->y, 1);
    // Ten columns of glyph plus one of gap.
    EXPECT_GE(b->x, a->x + 11);
}

TEST(AtlasPage, GrowsByDoublingAndKeepsWhatWasWritten) {
    AtlasPage page({32, 16, 64});
    const auto first = page.Allocate(8, 8);
    ASSERT_TRUE(first);
    const auto bitmap = Filled(8, 8, 200);
    page.Write(*first, 8, 8, bitmap.data(), 8);
    const auto generation = page.generation();
    const auto second = page.Allocate(8, 12); // no room left on a 16-row page
    ASSERT_TRUE(second);
    EXPECT_EQ(page.height(), 32);
    // Growing keeps the generation, so slots handed out earlier remain valid; clearing changes it.
    EXPECT_EQ(page.generation(), generation);
    EXPECT_EQ(At(page, first->x, first->y), 200);
    EXPECT_EQ(At(page, first->x + 7, first->y + 7), 200);
    EXPECT_EQ(page.pixels().size(), 32u * 32u);
}

TEST(AtlasPage, RefusesAtItsCapAndClearingStartsANewGeneration) {
    AtlasPage page({16, 16, 16});
    // With a gap of 1 on each side, 14 fills the 16 pixels exactly.
    ASSERT_TRUE(page.Allocate(14, 14));
    EXPECT_FALSE(page.Allocate(14, 14));
    const auto generation = page.generation();
    page.Clear();
    EXPECT_NE(page.generation(), generation);
    EXPECT_TRUE(page.Allocate(14, 14));
}

TEST(AtlasPage, ReportsTheRowsAWriteChanged) {
    AtlasPage page({64, 64, 64});
    // Resets the changed rows, so that only the write below is reported.
    page.MarkUploaded();
    const auto version = page.version();
    const auto slot = page.Allocate(4, 5);
    ASSERT_TRUE(slot);
    const auto bitmap = Filled(4, 5, 9);
    page.Write(*slot, 4, 5, bitmap.data(), 4);
    EXPECT_NE(page.version(), version);
    EXPECT_EQ(page.dirtyBegin(), slot->y);
    // The end row is exclusive.
    EXPECT_EQ(page.dirtyEnd(), slot->y + 5);
}

TEST(AtlasPage, RefusesABitmapWiderThanThePage) {
    // The gap leaves less than 16 columns, and growing adds only rows.
    EXPECT_FALSE(AtlasPage({16, 16, 64}).Allocate(16, 2));
}

} // namespace
} // namespace dino::text
