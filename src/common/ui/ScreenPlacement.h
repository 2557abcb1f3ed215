#pragma once
// Where windows open on the terminal's screen.
class QWidget;

namespace tolka {

// Opens the window maximised. A terminal that runs without a window manager ignores the state
// alone, so the window also takes the primary screen's free area itself.
void OpenMaximised(QWidget* window);

// Makes the window no larger than the free area of the screen it opens on (a 1024×768 screen
// takes a window designed larger whole).
void FitOnScreen(QWidget* window);

}  // namespace tolka
