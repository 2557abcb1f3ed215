#pragma once
// Draws the cashier's eye to an input box by blinking its background.
#include <QColor>

class QWidget;

namespace tolka {

// Only line edits and combo boxes blink; other widgets are left alone. Enables and focuses the
// box, alternates a and b five times, and leaves it in b. Main thread; keeps windows painting.
void FlashControl(QWidget* w, const QColor& a, const QColor& b);

}  // namespace tolka
