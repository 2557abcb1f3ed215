#pragma once
// Enter as the Tab key, for every window of the program: Enter moves the focus to the next
// control of the window (Shift+Enter to the previous one) and is consumed, except where Enter
// has a meaning of its own:
//  - while the focus mark is set: on the boxes that add, look up, edit or pick (each marked with
//    KeepEnterMeaning), and while a goods or customer search is open (FocusMarkHold);
//  - on a result grid with an action of its own (recent factors open, the searches pick): those
//    grids are marked with KeepEnterMeaning too, so Enter on a row does the action, never Tab;
//  - on multi-line text boxes and buttons; in open pop-ups and menus.
#include <QObject>

class QWidget;

namespace tolka {

// Installs the rule on the application, once.
void InstallEnterAsTab();

// Enter keeps its own meaning while `w` has the focus.
void KeepEnterMeaning(QWidget* w);

// Sets the focus mark for as long as it lives (the search dialogs hold one while open).
class FocusMarkHold {
public:
    FocusMarkHold();
    ~FocusMarkHold();
    FocusMarkHold(const FocusMarkHold&) = delete;
    FocusMarkHold& operator=(const FocusMarkHold&) = delete;
};

// True while the focused control keeps Enter, or a hold is alive.
bool FocusMarkSet();

// The next (or previous) control of w's window that takes the focus by Tab; nullptr if none.
QWidget* NextFocusTarget(QWidget* w, bool forward);

}  // namespace tolka
