#include "common/ui/TypingLimit.h"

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

}  // namespace tolka
