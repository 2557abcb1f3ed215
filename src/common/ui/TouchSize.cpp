/*
 * Enlarges widgets for fingers. FitForTouch raises minimum sizes to kTouchPixels but never lowers
 * a larger minimum. WidenScrollBars gives each scroll bar of a list its own proxy style, which
 * widens only the scroll bar extent.
 */
#include "common/ui/TouchSize.h"

#include <QAbstractScrollArea>
#include <QProxyStyle>
#include <QScrollBar>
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

namespace {
class WideScrollBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override {
        // 40 − 8 = 32 pixels wide; every other metric goes to the base style.
        if (m == PM_ScrollBarExtent) return kTouchPixels - 8;
        return QProxyStyle::pixelMetric(m, o, w);
    }
};
}  // namespace

void WidenScrollBars(QAbstractScrollArea* list) {
    for (QScrollBar* bar : {list->verticalScrollBar(), list->horizontalScrollBar()}) {
        auto* style = new WideScrollBarStyle;
        // Parented to its bar, each style is deleted along with it.
        style->setParent(bar);
        bar->setStyle(style);
    }
}

}  // namespace tolka
