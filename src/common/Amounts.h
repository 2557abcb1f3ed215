#pragma once
// Money amounts: rounding of computed prices and thousands grouping for display.
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace tolka {

// Nearest whole amount, halves away from zero (2610.5 → 2611, -2610.5 → -2611). Takes long
// double so sums of prices and percentages keep their extra precision until this point.
qint64 RoundAmount(long double v);

// "1234567" → "1,234,567". Meant for digit texts; other characters are grouped as they come.
QString GroupThousands(const QString& digits);

// The house's way of showing a signed amount: the minus at the left of the digits in every
// window, right to left or not. A text starting with a minus and a digit gets a left-to-right
// mark before it, so right-to-left text does not move the minus to the digits' right; any other
// text is returned as it is.
QString SignPlaced(const QString& amountText);
// A whole amount as shown: grouped, its sign placed.
QString AmountText(qint64 v);

// A number as typed on any keyboard layout, in Latin characters: Persian and Arabic-Indic digits
// as 0-9 (common/TextFold's LatinDigits), the Arabic decimal separator as ".", the Arabic
// thousands separator and the Persian comma as ","; everything else as it is, one character for
// one.
QString LatinNumberText(QStringView text);

// A number as the cashier reads it in a sentence: Persian digits, "٬" between thousands and "٫"
// before decimals ("45,000" → "۴۵٬۰۰۰").
QString PersianNumberText(QStringView text);
// A whole amount in a sentence: grouped, in Persian digits.
QString PersianAmountText(qint64 v);

}  // namespace tolka
