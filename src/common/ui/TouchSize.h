#pragma once
// What a cashier presses on a touch screen: a fingertip on a 15-inch 1024×768 screen is about
// 35 pixels (9 mm); the controls take a little more.
#include <initializer_list>

class QAbstractScrollArea;
class QWidget;

namespace tolka {

constexpr int kTouchPixels = 40;

// Each widget at least a fingertip high and wide.
void FitForTouch(std::initializer_list<QWidget*> widgets);

// A list's scroll bars a fingertip wide, so a finger drags them.
void WidenScrollBars(QAbstractScrollArea* list);

}  // namespace tolka
