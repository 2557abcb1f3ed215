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

// A box that takes a number (a code, a count, a price, an amount, a mobile, a percent): the
// Persian and Arabic-Indic digits and separators a Persian or Arabic layout types reach it as the
// Latin ones (LatinNumberText), so its validator and its reader take them. Install it after the
// box's other key filters: it sees a key first.
void TakeLatinDigits(QWidget* box);

}  // namespace tolka
