#pragma once
// Money amounts: rounding of computed prices and thousands grouping for display.
#include <QString>
#include <QtGlobal>

namespace tolka {

// Nearest whole amount, halves away from zero (2610.5 → 2611, -2610.5 → -2611). Takes long
// double so sums of prices and percentages keep their extra precision until this point.
qint64 RoundAmount(long double v);

// "1234567" → "1,234,567". Meant for digit texts; other characters are grouped as they come.
QString GroupThousands(const QString& digits);

}  // namespace tolka
