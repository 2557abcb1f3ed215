#pragma once
// Which saved sales factors a number and a day name: the desk's open-by-receipt-number and the
// recent-factors search share these conditions, so both always find the same factor.
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace tolka::sales {

struct BoundConditions {
    QString text;  // " and ..." parts with :named parameters
    QList<QPair<QString, QVariant>> binds;
    void add(const QString& condition, const char* name, const QVariant& value);
};

struct FactorNumberFilter {
    int veskTyp = 0;       // decides whether the factor number or the receipt number counts
    qint64 factorNo = 0;   // 0: any
    qint64 fishNo = 0;     // 0: any
    QString dateFrom;      // Jalali; blank (no digits) = no bound
    QString dateTo;
};

// Not deleted, the number that counts, the date bounds; for the table alias ("Factor", "f").
BoundConditions FactorNumberConditions(const FactorNumberFilter& f, const QString& alias);

bool IsBlankDate(const QString& text);

// " from Factor ... where ..." of the listed factors: sales of a known customer, with their user.
QString ListedFactorsFrom();
// " ORDER BY" the newest first, so the store reads by the date index when dates bound the
// search and backwards from the newest when none does.
QString NewestFirst(const QString& dateFrom, const QString& dateTo);

// The newest listed factor of `date` with that receipt number, or 0.
qint64 FindFactorByFishNo(const QSqlDatabase& db, qint64 fishNo, const QString& date, int veskTyp);

}  // namespace tolka::sales
