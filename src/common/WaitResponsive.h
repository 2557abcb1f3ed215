#pragma once

namespace tolka {
// Returns once at least `milliseconds` have passed. On the main thread it keeps processing
// window events meanwhile, so windows repaint and answer; on any other thread it just waits.
// A request below one millisecond still waits until the tick counter next advances.
void WaitResponsive(double milliseconds);
}
