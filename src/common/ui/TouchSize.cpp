#include "common/ui/TouchSize.h"

#include <QWidget>
#include <algorithm>

namespace tolka {

void FitForTouch(std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets) {
        if (!w) continue;
        w->setMinimumHeight(std::max(w->minimumHeight(), kTouchPixels));
        w->setMinimumWidth(std::max(w->minimumWidth(), kTouchPixels));
    }
}

}  // namespace tolka
