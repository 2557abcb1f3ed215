// How the desk shares a small screen between the lines grid and the goods pages.
#include "desk/DeskFit.h"

#include <gtest/gtest.h>

using namespace tolka::desk;

namespace {

TEST(DeskFit, PagesTakeWhatTheGridLeavesAtMostHalf) {
    struct Case {
        int row, gridWants, pages;
    };
    const Case cases[] = {
        {1000, 600, 400},  // a small screen: the grid's columns first
        {1900, 600, 950},  // a large one: half each, as ever
        {1000, 500, 500},
        {500, 600, 0},     // the grid wants more than there is
        {0, 100, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GoodsPagesWidth(c.row, c.gridWants), c.pages) << c.row << " " << c.gridWants;
}

TEST(DeskFit, GoodsButtonsFitTheirPageWhole) {
    for (const int width : {150, 300, 396, 450, 600, 700, 1000, 1300}) {
        for (const int scrollBar : {0, 17}) {
            const GoodsButtonGrid layout = GoodsButtonLayout(width);
            const GoodsButtonGrid g = FitGoodsButtons(width, scrollBar);
            SCOPED_TRACE(testing::Message() << width << " " << scrollBar);
            EXPECT_EQ(g.size, layout.size);  // the page's own button size
            EXPECT_LE(g.perRow, layout.perRow);
            EXPECT_GE(g.perRow, 1);
            // The row is whole beside the scroll bar, and no more whole button would fit.
            if (g.perRow > 1 || g.size <= width - scrollBar) EXPECT_LE(g.perRow * g.size, width - scrollBar);
            if (g.perRow < layout.perRow) EXPECT_GT((g.perRow + 1) * g.size, width - scrollBar);
            EXPECT_GE(g.captionPointSize, kSmallestCaptionPoints);
            EXPECT_GE(g.captionPointSize, layout.captionPointSize);
            EXPECT_EQ(g.notePointSize - g.captionPointSize, layout.notePointSize - layout.captionPointSize);
        }
    }
}

}  // namespace
