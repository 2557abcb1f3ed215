#pragma once
// The recent-factors search: filters become bound conditions shared by the list, its totals
// and the card-reader report, so the three always cover the same factors.
#include "sales/FactorLookup.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tolka {

// The numbers as typed are read with TypedWholeNumber (common/TextFold), any digit set.
struct FactorFilter {
    int veskTyp = 0;          // decides whether the factor number or the receipt number counts
    qint64 factorNo = 0;      // 0: any
    qint64 fishNo = 0;        // 0: any
    int sendTypeIndex = 0;    // 0: any; else the stored FC_SendType
    QString dateFrom;         // Jalali, in any digit set; blank (no digits) = no bound
    QString dateTo;
    int fromTimeIndex = 0;    // 0: any; item i is half-hour mark i - 1
    int toTimeIndex = 0;
    int saveTypIndex = 0;     // 0: any; item i is channel code i - 1
    int editTypIndex = 0;
    qint64 posId = 0;         // 0: any card reader
    int uploadIndex = 0;      // 0: any; 1: not yet accepted by the service; 2: given up (see UploadStateNames)
};

using sales::BoundConditions;
using sales::IsBlankDate;

// The conditions for the table alias (e.g. "Factor" or "f"): the desk's number and day conditions
// (sales::FactorNumberConditions, deleted factors never) and the search's own.
BoundConditions BuildFactorConditions(const FactorFilter& f, const QString& alias);

// 5000 newest when neither date bound is given, otherwise no practical limit.
qint64 FactorRowLimit(const FactorFilter& f);

// Names of the delivery kinds (code = index + 1) and the save/edit channels (code = index).
QStringList SendTypeNames();
QStringList ChannelNames();
// Items of the upload filter after "any": still being sent, given up.
QStringList UploadStateNames();

// The list, newest first: its SQL with the :named values to bind, and prepared and executed.
struct FactorListQuery {
    QString sql;
    QList<QPair<QString, QVariant>> binds;
};
FactorListQuery FactorListSql(const FactorFilter& f);
QSqlQuery RunFactorList(const QSqlDatabase& db, const FactorFilter& f);

struct FactorTotals {
    qint64 count = 0;
    qint64 sumPrice = 0;     // after discounts
    qint64 sumDis = 0;
    qint64 cash = 0;
    qint64 card = 0;
    qint64 remain = 0;
    qint64 allPrice() const { return sumPrice + sumDis; }
    qint64 credit() const { return sumPrice - (cash + card); }
};
FactorTotals RunFactorTotals(const QSqlDatabase& db, const FactorFilter& f);

struct PosTotal {
    qint64 posId = 0;
    QString name;
    qint64 sum = 0;
};
QList<PosTotal> RunPosReport(const QSqlDatabase& db, const FactorFilter& f);

}  // namespace tolka
