#include "sales/FactorLookup.h"

#include "store/Database.h"
#include "store/SqlValues.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace tolka::sales {

void BoundConditions::add(const QString& condition, const char* name, const QVariant& value) {
    text += condition;
    binds.append({QLatin1Char(':') + QLatin1String(name), value});
}

bool IsBlankDate(const QString& text) {
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return !text.contains(digit);
}

BoundConditions FactorNumberConditions(const FactorNumberFilter& f, const QString& alias) {
    BoundConditions c;
    const QString a = QStringLiteral(" and ") + alias + QLatin1Char('.');
    c.text = a + QStringLiteral("updStatus <> 3");
    if (f.veskTyp != 0 && f.factorNo != 0) c.add(a + QStringLiteral("FC_FactorNo = :fFactorNo"), "fFactorNo", f.factorNo);
    if (f.veskTyp == 0 && f.fishNo != 0) c.add(a + QStringLiteral("FC_FishNo = :fFishNo"), "fFishNo", f.fishNo);
    if (!IsBlankDate(f.dateFrom)) c.add(a + QStringLiteral("FC_DateStr >= :fDateFrom"), "fDateFrom", f.dateFrom.trimmed());
    if (!IsBlankDate(f.dateTo)) c.add(a + QStringLiteral("FC_DateStr <= :fDateTo"), "fDateTo", f.dateTo.trimmed());
    return c;
}

QString ListedFactorsFrom() {
    // "+" keeps the factor type off an index: nearly every factor is of type 1, and searching by
    // it walked every factor the shop ever made instead of the day asked for.
    return QStringLiteral(
        " from Factor INNER JOIN Customers ON Factor.FC_AccCode = Customers.DTD_FullCode "
        "LEFT OUTER JOIN UsersTbl ON Factor.FC_UserCreated = UsersTbl.ID where +Factor.FC_FactorType = 1 ");
}

QString NewestFirst(const QString& dateFrom, const QString& dateTo) {
    // Between dates, the day's few factors come by the date index and are sorted; without one,
    // the newest are read backwards and the limit ends the read.
    return IsBlankDate(dateFrom) && IsBlankDate(dateTo) ? QStringLiteral(" ORDER BY Factor.ID DESC")
                                                        : QStringLiteral(" ORDER BY +Factor.ID DESC");
}

qint64 FindFactorByFishNo(const QSqlDatabase& db, qint64 fishNo, const QString& date, int veskTyp) {
    if (fishNo <= 0) return 0;
    FactorNumberFilter f;
    f.veskTyp = veskTyp;
    f.fishNo = fishNo;
    f.dateFrom = date;
    f.dateTo = date;
    const BoundConditions c = FactorNumberConditions(f, QStringLiteral("Factor"));
    QSqlQuery q = Prepare(db, QStringLiteral("select Factor.ID") + ListedFactorsFrom() + c.text +
                                  NewestFirst(f.dateFrom, f.dateTo) + QStringLiteral(" LIMIT 1"));
    for (const auto& b : c.binds) q.bindValue(b.first, b.second);
    ExecPrepared(q);
    return q.next() ? IntOf(q.value(0)) : 0;
}

}  // namespace tolka::sales
