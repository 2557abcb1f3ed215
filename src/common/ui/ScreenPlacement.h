#pragma once
// Where windows open on the terminal's screen.
class QWidget;

namespace tolka {

// Opens the window maximised. A terminal that runs without a window manager ignores the state
// alone, so the window also takes the primary screen's free area itself.
void OpenMaximised(QWidget* window);

}  // namespace tolka
