/*
 * Builds the SQL for the factor list, its totals and the card-reader report from one FactorFilter.
 * BuildFactorConditions turns the filter into " and alias.column" clauses, each with a bound
 * value, on top of FactorNumberConditions. The dates are first folded to Latin digits. The list
 * and the totals share these clauses, the newest-first order and the row limit, so the totals sum
 * the same rows the list shows. The card-reader report uses the clauses with neither the order nor
 * the limit.
 */
#include "dialogs/FactorSearch.h"

#include "common/Jalali.h"
#include "common/TextFold.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "sync/FactorUpload.h"


namespace tolka {

namespace {

// The columns of Factor the list carries: what its grid shows or offers (the titled columns),
// the ID the desk opens, and what names a row's channel, day, card reader and upload state.
const QString kListedFactorColumns = QStringLiteral(
    "Factor.ID,Factor.FC_FactorType,Factor.FC_DateStr,Factor.FC_DateCreated,Factor.FC_TimeCreated,"
    "Factor.FC_TimeModified,Factor.FC_FactorNo,Factor.FC_FishNo,Factor.FC_DocNo,Factor.FC_AccCode,"
    "Factor.FC_SumPriceDis,Factor.FC_SumPriceTax,Factor.FC_SumPrice,Factor.FC_NaghdSum,Factor.FC_PosSum,"
    "Factor.FC_HavaleSum,Factor.FC_ChequeSum,Factor.FC_Des,Factor.FC_Inc1Sum,Factor.FC_Inc2Sum,Factor.FC_Dec1Sum,"
    "Factor.FC_Dec2Sum,Factor.FC_DeliveryDate,Factor.FC_LiqTime,Factor.FC_SendType,Factor.FC_UserCreated,"
    "Factor.factorSaveTyp,Factor.factorEditTyp,Factor.posId,Factor.updStatus,Factor.updTry,Factor.srvFactorNo");

// Binds by the names stored in the conditions, as they are.
void bindAll(QSqlQuery& q, const BoundConditions& c) {
    for (const auto& b : c.binds) q.bindValue(b.first, b.second);
}

// The stored dates have Latin digits; a date box typed on a Persian keyboard has Persian ones.
FactorFilter latinDates(FactorFilter f) {
    f.dateFrom = Folded(f.dateFrom, FoldKind::UserName);
    f.dateTo = Folded(f.dateTo, FoldKind::UserName);
    return f;
}

QString NewestOrder(const FactorFilter& filter) {
    const FactorFilter f = latinDates(filter);
    return sales::NewestFirst(f.dateFrom, f.dateTo);
}

}  // namespace

// With both dates blank, only the newest 5000 factors are taken. Otherwise the limit is the
// largest 32-bit int, which takes every row.
qint64 FactorRowLimit(const FactorFilter& filter) {
    const FactorFilter f = latinDates(filter);
    return IsBlankDate(f.dateFrom) && IsBlankDate(f.dateTo) ? 5000 : 2147483647;
}

// Index i of this list names the stored FC_SendType i + 1, so the order of the list is part of the
// stored meaning.
QStringList SendTypeNames() {
    return {QStringLiteral("حضوری"), QStringLiteral("بیرون بر"), QStringLiteral("پیک"), QStringLiteral("اسنپ"),
            QStringLiteral("تپ سی"), QStringLiteral("زودکس"), QStringLiteral("روزیما")};
}

QStringList ChannelNames() {
    return {QStringLiteral("وسک آفلاین"), QStringLiteral("وسک آنلاین"), QStringLiteral("گارسون")};
}

QStringList UploadStateNames() { return {QStringLiteral("در انتظار ارسال"), QStringLiteral("ارسال ناموفق")}; }

BoundConditions BuildFactorConditions(const FactorFilter& filter, const QString& alias) {
    const FactorFilter f = latinDates(filter);
    BoundConditions c = sales::FactorNumberConditions({f.veskTyp, f.factorNo, f.fishNo, f.dateFrom, f.dateTo}, alias);
    // Every added clause begins with " and ", so c.text is placed after a condition that is
    // already there.
    const QString a = QStringLiteral(" and ") + alias + QLatin1Char('.');
    // Index 0 means any send type, and this filter applies only when veskTyp is 0.
    if (f.veskTyp == 0 && f.sendTypeIndex > 0)
        c.add(a + QStringLiteral("FC_SendType = :fSendType"), "fSendType", f.sendTypeIndex);
    // Time index n compares FC_TimeCreated, as text, with HalfHourText(n - 1) plus ":00"; index 0
    // means no bound.
    if (f.fromTimeIndex > 0)
        c.add(a + QStringLiteral("FC_TimeCreated >= :fTimeFrom"), "fTimeFrom",
              HalfHourText(static_cast<quint8>(f.fromTimeIndex - 1)) + QStringLiteral(":00"));
    if (f.toTimeIndex > 0)
        c.add(a + QStringLiteral("FC_TimeCreated <= :fTimeTo"), "fTimeTo",
              HalfHourText(static_cast<quint8>(f.toTimeIndex - 1)) + QStringLiteral(":00"));
    // The stored type is the index minus one; index 0 means any type.
    if (f.saveTypIndex > 0) c.add(a + QStringLiteral("factorSaveTyp = :fSaveTyp"), "fSaveTyp", f.saveTypIndex - 1);
    if (f.editTypIndex > 0) c.add(a + QStringLiteral("factorEditTyp = :fEditTyp"), "fEditTyp", f.editTypIndex - 1);
    if (f.posId > 0) c.add(a + QStringLiteral("posId = :fPosId"), "fPosId", f.posId);
    // Index 1 keeps updStatus from 1 to 3 with fewer than kMaxUploadTries attempts, and index 2
    // keeps the same statuses with at least that many. Any other index adds no upload condition.
    if (f.uploadIndex == 1 || f.uploadIndex == 2)
        c.add(a + QStringLiteral("updStatus > 0") + a + QStringLiteral("updStatus < 4") + a +
                  (f.uploadIndex == 1 ? QStringLiteral("updTry < :fMaxTries") : QStringLiteral("updTry >= :fMaxTries")),
              "fMaxTries", kMaxUploadTries);
    return c;
}

FactorListQuery FactorListSql(const FactorFilter& f) {
    const BoundConditions c = BuildFactorConditions(f, QStringLiteral("Factor"));
    // Turns each send-type number into its name in the SQL itself, with '' for any number outside
    // the list.
    QString sendName = QStringLiteral("case Factor.FC_SendType");
    const QStringList names = SendTypeNames();
    for (int i = 0; i < names.size(); ++i)
        sendName += QStringLiteral(" when %1 then '%2'").arg(i + 1).arg(names[i]);
    sendName += QStringLiteral(" else '' end as FC_SendTypeName");
    // The factor's columns the list shows or offers, not all eighty: a busy day's 2,000 rows
    // are read whole when the dialog opens.
    FactorListQuery q;
    q.sql = QStringLiteral("select ") + kListedFactorColumns + QLatin1Char(',') + sendName +
            QStringLiteral(",(Factor.FC_SumPrice-(Factor.FC_PosSum+Factor.FC_NaghdSum)) as remainPrice,"
                           "(Factor.FC_SumPrice + Factor.FC_SumPriceDis) as sumPrice,Customers.ID as custId,"
                           "Customers.DTD_FullCode,Customers.DTD_Name,UsersTbl.Usr_UN") +
            sales::ListedFactorsFrom() + c.text + NewestOrder(f) + QStringLiteral(" LIMIT :fLimit");
    q.binds = c.binds;
    // This bind name carries its colon, as load() in FactorListModel needs in order to find the
    // parameter.
    q.binds.append({QStringLiteral(":fLimit"), FactorRowLimit(f)});
    return q;
}

QSqlQuery RunFactorList(const QSqlDatabase& db, const FactorFilter& f) {
    const FactorListQuery list = FactorListSql(f);
    // The query is returned executed and positioned before its first row.
    QSqlQuery q = Prepare(db, list.sql);
    for (const auto& b : list.binds) q.bindValue(b.first, b.second);
    ExecPrepared(q);
    return q;
}

FactorTotals RunFactorTotals(const QSqlDatabase& db, const FactorFilter& f) {
    const BoundConditions c = BuildFactorConditions(f, QStringLiteral("Factor"));
    // Wraps the same filtered, ordered and limited select in a subquery. This way, with blank
    // dates, the sums cover only the newest 5000 factors that the list shows.
    QSqlQuery q = Prepare(
        db, QStringLiteral("SELECT SUM(FC_SumPrice-(FC_PosSum+FC_NaghdSum)) AS remainprice,SUM(FC_SumPrice) AS sump, "
                           "SUM(FC_SumPriceDis) AS sumpdis, SUM(FC_NaghdSum) AS naghdisum, SUM(FC_PosSum) AS possum, "
                           "COUNT(*) AS cnt FROM (select Factor.ID,Factor.FC_SumPrice,Factor.FC_SumPriceDis,FC_NaghdSum,"
                           "FC_PosSum,Customers.ID AS Expr1,Customers.DTD_FullCode,UsersTbl.ID AS Expr4") +
                sales::ListedFactorsFrom() + c.text + NewestOrder(f) + QStringLiteral(" LIMIT :fLimit) as tbl"));
    bindAll(q, c);
    q.bindValue(QStringLiteral(":fLimit"), FactorRowLimit(f));
    ExecPrepared(q);
    FactorTotals t;
    if (q.next()) {
        t.remain = IntOf(q.value(0));
        t.sumPrice = IntOf(q.value(1));
        t.sumDis = IntOf(q.value(2));
        t.cash = IntOf(q.value(3));
        t.card = IntOf(q.value(4));
        t.count = IntOf(q.value(5));
    }
    return t;
}

QList<PosTotal> RunPosReport(const QSqlDatabase& db, const FactorFilter& f) {
    const BoundConditions c = BuildFactorConditions(f, QStringLiteral("f"));
    // The conditions extend the join's own condition, as the report always did.
    QSqlQuery q = Prepare(db, QStringLiteral("SELECT f.posId, p.PBnk_DispName, SUM(f.FC_PosSum) AS sumPrice "
                                             "FROM Factor f INNER JOIN PosBank p ON f.posId = p.ID") +
                                  c.text + QStringLiteral(" GROUP BY f.posId, p.PBnk_DispName"));
    bindAll(q, c);
    ExecPrepared(q);
    QList<PosTotal> out;
    while (q.next()) out.append({IntOf(q.value(0)), q.value(1).toString(), IntOf(q.value(2))});
    return out;
}

}  // namespace tolka
