#include "common/ui/TypingLimit.h"

#include "common/Amounts.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace tolka {

TypingLimit::TypingLimit(QLineEdit* edit, int maxLength)
    : QValidator(edit), max_(maxLength), shown_(int(edit->text().size())) {
    // Text the program puts in the box passes no validator; it is what a change is measured by.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { shown_ = int(t.size()); });
}

QValidator::State TypingLimit::validate(QString& input, int&) const {
    if (input.size() > max_ && input.size() > shown_) return Invalid;
    return Acceptable;
}

void LimitTyping(QLineEdit* edit, int maxLength) { edit->setValidator(new TypingLimit(edit, maxLength)); }

namespace {

// The key a Latin character is typed with, for whoever reads key() rather than text().
int LatinKey(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return Qt::Key_0 + (c.unicode() - u'0');
    if (c == QLatin1Char('.')) return Qt::Key_Period;
    if (c == QLatin1Char(',')) return Qt::Key_Comma;
    return Qt::Key_unknown;
}

class LatinDigitKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto* k = static_cast<QKeyEvent*>(event);
        const QString text = k->text();
        const QString latin = LatinNumberText(text);
        if (latin == text) return false;
        // The same key again, typing the Latin character; it passes here unchanged.
        QKeyEvent retyped(k->type(), latin.size() == 1 ? LatinKey(latin.at(0)) : Qt::Key_unknown, k->modifiers(),
                          latin, k->isAutoRepeat(), k->count());
        QCoreApplication::sendEvent(watched, &retyped);
        return true;
    }
};

}  // namespace

void TakeLatinDigits(QWidget* box) {
    if (box) box->installEventFilter(new LatinDigitKeys(box));
}

}  // namespace tolka
