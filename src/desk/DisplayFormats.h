#pragma once
// How the desk's grids show amounts and counts.
#include <QString>
#include <QVariant>

namespace tolka::desk {

// "0" when null; else the value rounded to a whole amount with thousands separators ("#,##0").
QString FormatAmount(const QVariant& v);
// Empty when null; else the number with at most three decimals ("0.###"); a text that is no
// number (with the local or the "." decimal point) is shown as it is.
QString FormatCount(const QVariant& v);

}  // namespace tolka::desk
