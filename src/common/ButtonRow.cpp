/*
 * Lays out a row of buttons from the left edge. With 300 px, 3 buttons and a gap of 8, each gets
 * 94, the slots start at 0, 102 and 204, and the last is 96 wide to absorb the remainder.
 */
#include "common/ButtonRow.h"

#include <algorithm>

namespace tolka {

QList<ButtonSlot> SplitButtonRow(int panelWidth, int count, int gap) {
    QList<ButtonSlot> row;
    if (count <= 0) return row;
    const int each = std::max(0, (panelWidth + gap - gap * count) / count);
    int x = 0;
    for (int i = 0; i < count; ++i) {
        ButtonSlot s;
        s.x = x;
        s.width = (i == count - 1) ? std::max(0, panelWidth - x) : each;
        row.append(s);
        x += each + gap;
    }
    return row;
}

}  // namespace tolka
