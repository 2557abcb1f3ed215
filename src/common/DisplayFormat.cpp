/*
 * Formats values for grids and receipts: amounts as rounded whole numbers grouped by thousands,
 * counts with at most three decimals. Both accept any QVariant and fall back on parsing its text
 * when the value is not numeric.
 */
#include "common/DisplayFormat.h"

#include "common/Amounts.h"

#include <QLocale>
#include <cmath>

namespace tolka {

QString FormatAmount(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QStringLiteral("0");
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    // Only integer variants take the exact path; a double such as 2610.5 goes through its text and
    // RoundAmount to "2,611".
    if (ok && (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int))
        return GroupThousands(QString::number(i));
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok) return QStringLiteral("0");
    return GroupThousands(QString::number(RoundAmount(d)));
}

QString FormatCount(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QString();
    double d = 0;
    bool ok = false;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        d = v.toDouble(&ok);
    } else {
        const QString text = v.toString().trimmed();
        // The current locale's decimal separator is tried first, then the C locale's point.
        d = QLocale().toDouble(text, &ok);
        if (!ok) d = QLocale::c().toDouble(text, &ok);
        if (!ok) return v.toString();
    }
    if (!ok || !std::isfinite(d)) return v.toString();
    // Three decimals at most, trailing zeros dropped: 2.500 → "2.5", 23 → "23".
    QString t = QString::number(std::round(d * 1000.0) / 1000.0, 'f', 3);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    // A small negative such as -0.0001 rounds to "-0.000" and trims to "-0", which reads as plain
    // zero.
    if (t == QLatin1String("-0")) t = QStringLiteral("0");
    return t;
}

}  // namespace tolka
