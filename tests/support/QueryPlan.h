#pragma once
// The store's query plans of what a piece of code runs: every select it steps on the thread's
// connection is caught with its values bound and explained (EXPLAIN QUERY PLAN, the steps joined
// by '|'), so a test can say a day's work reads the day by an index and not the whole history.
#include "store/Database.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <sqlite3.h>

namespace tolka::test {

inline QStringList PlansOf(const std::function<void()>& action) {
    QSqlDatabase db = Db();
    sqlite3* raw = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
    QStringList sqls;
    sqlite3_trace_v2(
        raw, SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* stmt, void*) -> int {
            if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
                static_cast<QStringList*>(out)->append(QString::fromUtf8(sql));
                sqlite3_free(sql);
            }
            return 0;
        },
        &sqls);
    action();
    sqlite3_trace_v2(raw, 0, nullptr, nullptr);
    QStringList plans;
    for (const QString& sql : sqls) {
        const QString s = sql.trimmed();
        if (!s.startsWith(QLatin1String("select"), Qt::CaseInsensitive) && !s.startsWith(QLatin1String("with"), Qt::CaseInsensitive))
            continue;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + s)) continue;
        QStringList steps;
        while (q.next()) steps << q.value(3).toString();
        plans << steps.join(QLatin1Char('|'));
    }
    return plans;
}

}  // namespace tolka::test
