#include "main/pad_window_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(PadWindowLayout, GridTable) {
    struct Case {
        const char* name;
        int workWidth;
        ShadowInsets shadow;
        PadAlignSettings settings;
        PadAlignGrid want;
    };
    PadAlignSettings portraitByColumns;  // the defaults: portrait, 2 columns
    PadAlignSettings landscapeFixed;
    landscapeFixed.portrait = false;
    landscapeFixed.alignByColumns = false;
    PadAlignSettings portraitFixed;
    portraitFixed.alignByColumns = false;
    PadAlignSettings covered = portraitFixed;
    covered.coverToolbar = true;
    PadAlignSettings noColumns = portraitByColumns;
    noColumns.alignColumns = 0;
    PadAlignSettings tooWide = portraitFixed;
    tooWide.windowWidth = 3000;
    PadAlignSettings landscapeByColumns;
    landscapeByColumns.portrait = false;
    landscapeByColumns.alignColumns = 3;
    const Case cases[] = {
        {"portrait by columns", 1920, {}, portraitByColumns, {960, 1706, 0, 2, 0}},
        {"landscape by columns: 0.5625 truncated", 1000, {}, landscapeByColumns, {333, 187, 0, 3, 1}},
        {"landscape, fixed: the portrait sizes swapped", 1920, {}, landscapeFixed, {720, 405, 0, 3, 0}},
        // 1920 = 4 x 405 + 300; 300 / 405 >= 0.44: a fifth column, no remainder
        {"remainder of 44 % adds a column", 1920, {}, portraitFixed, {405, 720, 0, 5, 0}},
        // inner width 405 - 10 - 40 = 355; 1700 = 4 x 405 + 80; 80 / 355 < 0.44
        {"small remainder kept", 1700, {5, 5, 5, 5}, covered, {405, 720, 40, 4, 80}},
        {"no columns asked: one", 1000, {}, noColumns, {1000, 1777, 0, 1, 0}},
        {"window wider than the work area: one column", 1920, {}, tooWide, {3000, 720, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PadAlignGrid got = ComputePadAlignGrid(c.workWidth, c.shadow, c.settings);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
        EXPECT_EQ(got.cover, c.want.cover);
        EXPECT_EQ(got.columns, c.want.columns);
        EXPECT_EQ(got.remainder, c.want.remainder);
    }
}

TEST(PadWindowLayout, PlacesRowByRowFromTheWorkAreasCorner) {
    const PadAlignGrid grid = ComputePadAlignGrid(1920, {}, PadAlignSettings{});
    // a work area that starts right of another monitor
    const auto places = PlacePadWindows(grid, 1920, 30, {}, {0, 40, 0});
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].x, 1920);
    EXPECT_EQ(places[0].y, 30);
    EXPECT_EQ(places[0].width, 960);
    EXPECT_EQ(places[0].height, 1706);
    EXPECT_EQ(places[1].x, 2880);
    EXPECT_EQ(places[1].height, 1746);  // its key strip is shown
    EXPECT_EQ(places[2].x, 1920);       // the second window ended the row, with its strip
    EXPECT_EQ(places[2].y, 30 + 40 + 1706);

    // shadows widen each frame; the remainder is spread over the gaps of a row
    const ShadowInsets shadow{5, 6, 7, 8};
    PadAlignGrid spread{300, 500, 40, 3, 20};
    const auto wide = PlacePadWindows(spread, 0, 0, shadow, {0, 0, 0, 0});
    EXPECT_EQ(wide[0].x, -5);
    EXPECT_EQ(wide[0].y, -6);
    EXPECT_EQ(wide[0].width, 300 + 5 + 7 + 40);
    EXPECT_EQ(wide[0].height, 500 + 6 + 8 + 40);
    EXPECT_EQ(wide[1].x, -5 + 300 + 10);
    EXPECT_EQ(wide[2].x, -5 + 2 * 310);
    EXPECT_EQ(wide[3].x, -5);
    EXPECT_EQ(wide[3].y, -6 + 500);
}

}  // namespace
