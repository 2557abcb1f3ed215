/*
 * Pixel arithmetic for sharing a small screen between the goods pages, the lines grid and the
 * goods buttons.
 */
#include "desk/DeskFit.h"

#include <algorithm>

namespace tolka::desk {

int GoodsPagesWidth(int rowWidth, int gridWants) {
    const int row = std::max(0, rowWidth);
    // Example: row 1000 and grid 700 give 300; grid 200 gives 500 (half the row); grid 1200 gives
    // 0.
    return std::clamp(row - std::max(0, gridWants), 0, row / 2);
}

GoodsButtonGrid FitGoodsButtons(int clientWidth, int scrollBar) {
    GoodsButtonGrid g = GoodsButtonLayout(clientWidth);
    const int room = std::max(0, clientWidth - std::max(0, scrollBar));
    g.perRow = std::max(1, std::min(g.perRow, room / std::max(1, g.size)));
    if (g.captionPointSize < kSmallestCaptionPoints) {
        // The note grows by the same points, keeping its size gap to the caption.
        g.notePointSize += kSmallestCaptionPoints - g.captionPointSize;
        g.captionPointSize = kSmallestCaptionPoints;
    }
    return g;
}

}  // namespace tolka::desk
