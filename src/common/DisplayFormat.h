#pragma once
// How amounts and counts read in grids and on receipts.
#include <QString>
#include <QVariant>

namespace tolka {

// "#,##0": rounded to a whole number with thousands separators; "0" when empty.
QString FormatAmount(const QVariant& v);
// "0.###": up to three decimals, no trailing zeros; empty when null; unparsable text unchanged.
QString FormatCount(const QVariant& v);

}  // namespace tolka
