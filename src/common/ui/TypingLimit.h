#pragma once
// A length limit for what the user types into a box. QLineEdit::setMaxLength also cuts text the
// program puts there (a stored buyer name of 14 letters would be saved back cut to 11); this
// limit refuses only a change that makes a text longer than the limit and longer than before.
#include <QValidator>

class QLineEdit;

namespace tolka {

class TypingLimit : public QValidator {
public:
    TypingLimit(QLineEdit* edit, int maxLength);
    State validate(QString& input, int& pos) const override;

private:
    int max_;
    int shown_ = 0;  // the length of the text the box last showed
};

// Installs the limit on the box (as its validator).
void LimitTyping(QLineEdit* edit, int maxLength);

}  // namespace tolka
