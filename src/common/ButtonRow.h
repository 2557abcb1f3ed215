#pragma once
#include <QList>

namespace tolka {

struct ButtonSlot {
    int x = 0;
    int width = 0;
};

// Shares a panel between `count` buttons from the left with a gap of `gap` pixels: each gets
// (panelWidth + gap - gap * count) div count (never below 0) and the last takes the rest.
QList<ButtonSlot> SplitButtonRow(int panelWidth, int count, int gap = 8);

}  // namespace tolka
