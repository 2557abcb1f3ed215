#include "common/ui/FlashControl.h"

#include "common/WaitResponsive.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace tolka {
namespace {
void paintBackground(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, colour);    // edit fields
    pal.setColor(QPalette::Button, colour);  // a combo box that is not editable
    w->setPalette(pal);
}
}  // namespace

void FlashControl(QWidget* w, const QColor& a, const QColor& b) {
    if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w)) return;
    QPointer<QWidget> target(w);
    w->setEnabled(true);
    w->setFocus();
    for (int i = 0; i < 5; ++i) {
        for (const QColor& c : {a, b}) {
            if (!target) return;  // closed while we blinked
            paintBackground(target, c);
            WaitResponsive(100);
        }
    }
}

}  // namespace tolka
