/*
 * Keeps an amount line edit grouped with thousands separators as it is typed. Each text change
 * regroups the text unless a regrouping is already under way, then emits valueChanged with the
 * parsed value. refuseNegative swaps in a validator without the minus and intercepts the minus key
 * to show a toast.
 */
#include "common/ui/MoneyEdit.h"

#include "common/Amounts.h"
#include "common/Messages.h"
#include "common/ui/TypingLimit.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace tolka {

MoneyEdit::MoneyEdit(QWidget* parent) : QLineEdit(parent) {
    // Amounts read left to right even in a right-to-left window.
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // An optional leading minus, then up to 24 digits and commas.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9,]{0,24}")), this));
    setText(QStringLiteral("0"));
    TakeLatinDigits(this);
    connect(this, &QLineEdit::textChanged, this, [this] {
        // Stops the setText inside reformat from recursing here; the outer change emits
        // valueChanged once.
        if (formatting_) return;
        reformat();
        emit valueChanged(value());
    });
}

qint64 MoneyEdit::value() const {
    QString digits = text();
    digits.remove(QLatin1Char(','));
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    // Text that fails to parse reads as 0; that covers an empty box, a lone minus and a number
    // beyond qint64.
    return ok ? v : 0;
}

void MoneyEdit::setValue(qint64 v) { setText(GroupThousands(QString::number(v))); }

void MoneyEdit::refuseNegative(const QString& toast, quint8 seconds) {
    negativeToast_ = toast;
    negativeSeconds_ = seconds;
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]{0,24}")), this));
}

void MoneyEdit::keyPressEvent(QKeyEvent* e) {
    if (!negativeToast_.isEmpty() && !isReadOnly() &&
        (e->text() == QLatin1String("-") || e->text() == QString(QChar(0x2212)))) {
        ShowMyToast(negativeSeconds_, negativeToast_);
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void MoneyEdit::reformat() {
    QString digits = text();
    digits.remove(QLatin1Char(','));
    if (digits.isEmpty() || digits == QLatin1String("-")) return;
    const QString grouped = GroupThousands(digits);
    if (grouped == text()) return;
    // Keep the caret at the same digit counted from the right.
    const int fromRight = int(text().size()) - cursorPosition();
    formatting_ = true;
    setText(grouped);
    setCursorPosition(qMax(0, int(grouped.size()) - fromRight));
    formatting_ = false;
}

}  // namespace tolka
