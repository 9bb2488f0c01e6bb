// The sheet's layout is also its index: a cell in the wrong place, or labelled with the wrong time
// or age, sends the reader of a sheet to the wrong model fault.

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tools/gallery/SheetLayout.h"

namespace dino::gallery {
namespace {

const std::vector<ClipSummary> kClips = {
    {"Idle", 2.4f, true}, {"Attack", 0.7f, false}, {"Death", 1.2f, false}, {"Walk", 0.9f, true}};

bool Overlap(const SheetCell& a, const SheetCell& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(SheetLayout, EveryClipHasEveryShotAtBothAgesInItsOwnRow) {
    const SheetLayout layout = LayOutSheet("RAPTOR", kClips, 200, 150);
    ASSERT_EQ(layout.cells.size(), kClips.size() * 2 * kShotsPerAge);
    for (const SheetCell& cell : layout.cells) {
        const ClipSummary& clip = kClips[static_cast<std::size_t>(cell.row)];
        EXPECT_EQ(cell.clip, clip.name);
        EXPECT_EQ(cell.age, cell.column < kShotsPerAge ? Age::Adult : Age::Young);
        EXPECT_EQ(cell.view, ShotView(cell.column % kShotsPerAge));
        EXPECT_FLOAT_EQ(cell.time, ShotTime(clip, cell.column % kShotsPerAge));
        EXPECT_GE(cell.time, 0.0f);
        EXPECT_LE(cell.time, clip.duration);
    }
    // The same shot at the two ages is the same moment, so the ages compare pose for pose.
    for (std::size_t i = 0; i + kShotsPerAge < layout.cells.size(); i += 2 * kShotsPerAge) {
        for (int shot = 0; shot < kShotsPerAge; ++shot) {
            EXPECT_EQ(layout.cells[i + shot].time, layout.cells[i + shot + kShotsPerAge].time);
        }
    }
}

TEST(SheetLayout, CellsStayInsideTheSheetAndNeverOverlapOrCoverTheLabelColumn) {
    for (const auto& [width, height] : {std::pair{64, 64}, std::pair{320, 240}, std::pair{2048, 2048}}) {
        const SheetLayout layout = LayOutSheet("T", kClips, width, height);
        for (std::size_t i = 0; i < layout.cells.size(); ++i) {
            const SheetCell& cell = layout.cells[i];
            EXPECT_EQ(cell.width, width);
            EXPECT_EQ(cell.height, height);
            EXPECT_GE(cell.x, kLabelColumnWidth);
            EXPECT_GE(cell.y, kHeaderHeight);
            EXPECT_LE(cell.x + cell.width, layout.width);
            EXPECT_LE(cell.y + cell.height, layout.height);
            for (std::size_t j = i + 1; j < layout.cells.size(); ++j) {
                EXPECT_FALSE(Overlap(cell, layout.cells[j])) << i << " and " << j << " at " << width << "x" << height;
            }
        }
    }
}

TEST(SheetLayout, TheFrontShotOfAClipPlayedOnceIsItsLastPose) {
    // A dead animal is only seen lying down at the end of its clip; a loop's end is its start.
    struct Case {
        ClipSummary clip;
        float frontTime;
    };
    const Case cases[] = {
        {{"Death", 1.2f, false}, 1.2f},
        {{"Idle", 2.4f, true}, 0.8f},
        {{"Broken", -1.0f, false}, 0.0f},
        {{"Broken", std::numeric_limits<float>::quiet_NaN(), true}, 0.0f},
        {{"Broken", std::numeric_limits<float>::infinity(), false}, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ShotTime(c.clip, kShotsPerAge - 1), c.frontTime) << c.clip.name << " " << c.clip.duration;
        for (int shot = 0; shot < kShotsPerAge; ++shot) {
            EXPECT_TRUE(std::isfinite(ShotTime(c.clip, shot)));
        }
    }
}

TEST(SheetLayout, TheIndexNamesEveryCellAsTheSheetDrawsIt) {
    const SheetLayout layout = LayOutSheet("RAPTOR", kClips, 100, 80);
    const nlohmann::json index = SheetIndex(layout, "raptor", "models/raptor.glb", "raptor.png");
    EXPECT_EQ(index["width"], layout.width);
    EXPECT_EQ(index["height"], layout.height);
    ASSERT_EQ(index["cells"].size(), layout.cells.size());
    // Round trip: the index alone finds the cell of a clip, age, view and time.
    const auto& cells = index["cells"];
    const auto found = std::find_if(cells.begin(), cells.end(), [](const nlohmann::json& cell) {
        return cell["clip"] == "Death" && cell["age"] == "young" && cell["view"] == "threeQuarterFront";
    });
    ASSERT_NE(found, cells.end());
    const SheetCell& cell = layout.cells[static_cast<std::size_t>(found - cells.begin())];
    EXPECT_EQ((*found)["x"], cell.x);
    EXPECT_EQ((*found)["y"], cell.y);
    EXPECT_FLOAT_EQ((*found)["time"].get<float>(), 1.2f);
    EXPECT_EQ(cell.row, 2);
    EXPECT_EQ(cell.column, 2 * kShotsPerAge - 1);
}

TEST(SheetLayout, AModelWithoutClipsStillGetsASheetWithNoCells) {
    const SheetLayout layout = LayOutSheet("EMPTY", {}, 320, 240);
    EXPECT_TRUE(layout.cells.empty());
    EXPECT_GT(layout.width, 0);
    EXPECT_GT(layout.height, kHeaderHeight);
}

} // namespace
} // namespace dino::gallery
