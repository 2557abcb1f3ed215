#include "common/ui/InputBox.h"

#include "common/ui/EnterAsTab.h"

#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QInputDialog>
#include <algorithm>

namespace tolka {

int WidthForTitle(const QWidget* w) {
    // Title bars draw in bold and up to half as large again as the window's text (a Persian title
    // falls back to a wider font there); the rest is the frame's icon and three buttons.
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(w->windowTitle()) + 200;
}

QString AskText(QWidget* parent, const QString& title, const QString& label, bool* ok, const QString& text) {
    QInputDialog dlg(parent);
    dlg.setLayoutDirection(Qt::RightToLeft);
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setWindowTitle(title);
    dlg.setLabelText(label);
    dlg.setTextValue(text);
    // The one box: Enter answers at once rather than moving to the button.
    if (auto* box = dlg.findChild<QLineEdit*>()) KeepEnterMeaning(box);
    dlg.setOkButtonText(QStringLiteral("تایید"));
    dlg.setCancelButtonText(QStringLiteral("انصراف"));
    // The dialog's layout sets its least width from what it holds: the box is made that wide.
    const int width = std::max(WidthForTitle(&dlg), QFontMetrics(dlg.font()).horizontalAdvance(label) + 40);
    if (auto* box = dlg.findChild<QLineEdit*>()) {
        const QMargins m = dlg.layout() ? dlg.layout()->contentsMargins() : QMargins();
        box->setMinimumWidth(width - m.left() - m.right());
    }
    dlg.setMinimumWidth(width);
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (ok) *ok = accepted;
    return accepted ? dlg.textValue() : QString();
}

}  // namespace tolka
