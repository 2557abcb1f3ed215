#pragma once
// Reading one column of a row: a value that cannot be read gives 0 or the empty text, each
// column on its own.
#include "store/Database.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <cmath>

namespace tolka {

inline qint64 IntOf(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return 0;
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (ok) return i;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<qint64>(d) : 0;
}

inline double RealOf(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

inline QString TextOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

inline qint64 IntCol(const QSqlQuery& q, const char* name) { return IntOf(q.value(QLatin1String(name))); }
inline double RealCol(const QSqlQuery& q, const char* name) { return RealOf(q.value(QLatin1String(name))); }
inline QString TextCol(const QSqlQuery& q, const char* name) { return TextOf(q.value(QLatin1String(name))); }

// The first column of the first row of a query; an invalid QVariant when there is no row.
// Kept prepared on this thread's connection (see Statement).
inline QVariant OneValue(const QSqlDatabase& db, const QString& sql, std::initializer_list<Binding> binds = {}) {
    Statement st(db, sql);
    for (const auto& [name, value] : binds) st.bind(name, SqlValue(value));
    return st.next() ? st.valueAt(0) : QVariant();
}

}  // namespace tolka
