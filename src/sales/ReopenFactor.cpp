/*
 * Brings a saved factor back to the desk. ReadFactorForDesk reads the factor row and its
 * customer's ID into a ReopenedFactor. CopyFactorLinesToWorkingLines copies the factor's StuffList
 * lines into StuffListTemp as working lines of this device. ReopenedCaption builds the title the
 * desk shows. Only the copy writes, inside its own transaction, and it returns how many lines it
 * copied.
 */
#include "sales/ReopenFactor.h"

#include "store/Database.h"
#include "store/SqlValues.h"

#include <QSqlQuery>

namespace tolka::sales {

std::optional<ReopenedFactor> ReadFactorForDesk(const QSqlDatabase& db, qint64 factorId) {
    // The LEFT join keeps a factor whose account code matches no customer. No updStatus filter
    // applies, so a factor marked deleted is read too.
    QSqlQuery q = Exec(db, QStringLiteral("select Factor.*, Customers.ID as custId from Factor LEFT OUTER JOIN Customers "
                                          "ON Factor.FC_AccCode = Customers.DTD_FullCode where Factor.ID = :id"),
                       {{"id", factorId}});
    if (!q.next()) return std::nullopt;
    ReopenedFactor f;
    f.id = factorId;
    f.factorNo = IntOf(q.value(QStringLiteral("FC_FactorNo")));
    f.fishNo = IntOf(q.value(QStringLiteral("FC_FishNo")));
    f.dateStr = q.value(QStringLiteral("FC_DateStr")).toString();
    // Any non-empty FC_DateModified marks the factor as rewritten before.
    f.editedBefore = !q.value(QStringLiteral("FC_DateModified")).toString().isEmpty();
    f.address = q.value(QStringLiteral("FC_Addr")).toString();
    f.description = q.value(QStringLiteral("FC_Des")).toString();
    f.buyerName = q.value(QStringLiteral("FC_NameFamily")).toString();
    f.tableNo = q.value(QStringLiteral("FC_TableNo")).toString();
    f.mobile = q.value(QStringLiteral("FC_Mobile")).toString();
    f.custCount = static_cast<int>(IntOf(q.value(QStringLiteral("FC_CustCount"))));
    f.sendType = static_cast<int>(IntOf(q.value(QStringLiteral("FC_SendType"))));
    f.posId = IntOf(q.value(QStringLiteral("posId")));
    f.posSum = IntOf(q.value(QStringLiteral("FC_PosSum")));
    f.cashSum = IntOf(q.value(QStringLiteral("FC_NaghdSum")));
    f.invoiceDiscount = IntOf(q.value(QStringLiteral("FC_SumPriceDisFactor")));
    // With no matching customer the ID is -1, not 0.
    f.customerId = q.value(QStringLiteral("custId")).isNull() ? -1 : IntOf(q.value(QStringLiteral("custId")));
    return f;
}

int CopyFactorLinesToWorkingLines(const QSqlDatabase& db, qint64 factorId, const QString& deviceGuid,
                                  qint32 userId, const SaleClock& clock) {
    // Nothing is committed until every line has been inserted.
    WriteTransaction tx(db);
    // Lines come in ID order, so the working lines keep the saved order. The LEFT join still
    // copies a line whose goods row is gone, with the Stuff columns read as NULL.
    QSqlQuery lines = Exec(db, QStringLiteral("select StuffList.*, Stuff.STF_Code, Stuff.STF_Name, Stuff.STF_SalePrice2, "
                                              "Stuff.STF_BuyPrice, Stuff.STF_PerCost, Stuff.ID as goodsId from StuffList "
                                              "LEFT OUTER JOIN Stuff ON Stuff.ID = StuffList.StuffID "
                                              "where StuffList.FactorID = :id order by StuffList.ID"),
                           {{"id", factorId}});
    // One prepared insert serves every line; each pass rebinds all 23 placeholders before
    // executing.
    QSqlQuery ins = Prepare(
        db, QStringLiteral("insert into StuffListTemp(DateCreated,TimeCreated,UserCreated,StuffID,StuffCode,StuffName,"
                           "StuffCount,StuffBox,StuffPrice,StuffPrice2,StuffPriceSum,StuffPrice2Sum,STF_SalePrice,STF_BuyPrice,"
                           "STF_PerCost,TaxPrice,DisPrice,RemainStuffCount,StuffDes,tempId,countInBox,StuffUnit,TotalUnit) "
                           "Values(:DateCreated,:TimeCreated,:UserCreated,:StuffID,:StuffCode,:StuffName,:StuffCount,:StuffBox,"
                           ":StuffPrice,:StuffPrice2,:StuffPriceSum,:StuffPrice2Sum,:STF_SalePrice,:STF_BuyPrice,:STF_PerCost,"
                           ":TaxPrice,:DisPrice,:RemainStuffCount,:StuffDes,:tempId,:countInBox,:StuffUnit,:TotalUnit)"));
    int copied = 0;
    while (lines.next()) {
        auto v = [&lines](const char* name) { return lines.value(QLatin1String(name)); };
        const qint64 sumAfterTax = IntOf(v("SumPriceAfterTax"));
        // Each working line is stamped with the current clock and user, not the factor's creation
        // values.
        BindValue(ins, QStringLiteral(":DateCreated"), clock.date);
        BindValue(ins, QStringLiteral(":TimeCreated"), clock.time);
        BindValue(ins, QStringLiteral(":UserCreated"), userId);
        BindValue(ins, QStringLiteral(":StuffID"), IntOf(v("StuffID")));
        BindValue(ins, QStringLiteral(":StuffCode"), v("STF_Code").toString());
        BindValue(ins, QStringLiteral(":StuffName"), v("STF_Name").toString());
        BindValue(ins, QStringLiteral(":StuffCount"), v("CountNo").toDouble());
        BindValue(ins, QStringLiteral(":StuffBox"), IntOf(v("KolNo")));
        BindValue(ins, QStringLiteral(":StuffPrice"), IntOf(v("UnitPrice")));
        BindValue(ins, QStringLiteral(":StuffPrice2"), IntOf(v("STF_SalePrice2")));
        // Both sums take the saved SumPriceAfterTax, and STF_SalePrice repeats the saved
        // UnitPrice, so the line carries the sold prices. StuffPrice2 alone comes from the goods
        // row.
        BindValue(ins, QStringLiteral(":StuffPriceSum"), sumAfterTax);
        BindValue(ins, QStringLiteral(":StuffPrice2Sum"), sumAfterTax);
        BindValue(ins, QStringLiteral(":STF_SalePrice"), IntOf(v("UnitPrice")));
        BindValue(ins, QStringLiteral(":STF_BuyPrice"), IntOf(v("STF_BuyPrice")));
        BindValue(ins, QStringLiteral(":STF_PerCost"), v("STF_PerCost").toDouble());
        BindValue(ins, QStringLiteral(":TaxPrice"), IntOf(v("TaxPrice")));
        BindValue(ins, QStringLiteral(":DisPrice"), IntOf(v("DiscountPrice")));
        BindValue(ins, QStringLiteral(":RemainStuffCount"), 0);
        BindValue(ins, QStringLiteral(":StuffDes"), v("Des").toString());
        // Each copied line is tagged with deviceGuid as its tempId.
        BindValue(ins, QStringLiteral(":tempId"), deviceGuid);
        BindValue(ins, QStringLiteral(":countInBox"), IntOf(v("countInBox")));
        BindValue(ins, QStringLiteral(":StuffUnit"), v("StuffUnit").toString());
        BindValue(ins, QStringLiteral(":TotalUnit"), v("TotalUnit").toString());
        ExecPrepared(ins);
        ++copied;
    }
    tx.commit();
    return copied;
}

QString ReopenedCaption(const ReopenedFactor& f, int veskTyp) {
    // Any terminal kind but 0 names the factor by its factor number, and kind 0 by its receipt
    // number, the same split FactorNumberConditions uses; both captions end with the date.
    if (veskTyp != 0)
        return QStringLiteral("فاکتور فروش شماره  ") + QString::number(f.factorNo) + QStringLiteral("  --  ") + f.dateStr;
    return QStringLiteral("فاکتور فروش به شماره فیش  ") + QString::number(f.fishNo) + QStringLiteral("  --  ") + f.dateStr;
}

}  // namespace tolka::sales
