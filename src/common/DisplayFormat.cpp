#include "common/DisplayFormat.h"

#include "common/Amounts.h"

#include <QLocale>

namespace tolka {

QString FormatAmount(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QStringLiteral("0");
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok) return QStringLiteral("0");
    return GroupThousands(QString::number(RoundAmount(static_cast<long double>(d))));
}

QString FormatCount(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QString();
    const QString text = v.toString().trimmed();
    bool ok = false;
    double d = QLocale().toDouble(text, &ok);
    if (!ok) d = text.toDouble(&ok);
    if (!ok) return text;
    QString s = QString::number(d, 'f', 3);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.')))) s.chop(1);
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

}  // namespace tolka
