#include "common/ui/InputBox.h"

#include "common/ui/EnterAsTab.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QInputDialog>
#include <algorithm>

namespace tolka {

int WidthForTitle(const QWidget* w) {
    // Title bars draw somewhat larger than the window's text; the rest is the frame's icon and
    // buttons.
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    return QFontMetrics(f).horizontalAdvance(w->windowTitle()) + 160;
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
    dlg.setMinimumWidth(std::max(WidthForTitle(&dlg), QFontMetrics(dlg.font()).horizontalAdvance(label) + 40));
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (ok) *ok = accepted;
    return accepted ? dlg.textValue() : QString();
}

}  // namespace tolka
