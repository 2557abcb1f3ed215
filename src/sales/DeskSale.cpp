#include "sales/DeskSale.h"

#include "common/ErrorLog.h"
#include "sales/LineMath.h"
#include "store/Database.h"

#include <QSqlQuery>

namespace tolka::sales {

namespace {
QPair<QString, QVariant> col(const char* name, const QVariant& v) { return {QLatin1String(name), v}; }
}

qint64 CardAmountCounted(const QSqlDatabase& db, qint64 factorId, qint64 posId, qint64 posPrice, const QString& date) {
    if (factorId == 0 || posId <= 0) return posPrice;
    QSqlQuery q = Exec(db, QStringLiteral("select FC_PosSum from Factor where ID=:ID and posId=:posId and "
                                          "FC_DateCreated=:date"),
                       {{"ID", factorId}, {"posId", posId}, {"date", date}});
    return q.next() ? posPrice - q.value(0).toLongLong() : posPrice;
}

FactorSave BuildDeskFactor(const DeskSaleInput& in, const DeskIdentity& id, const SaleClock& clock,
                           const QSqlDatabase& db) {
    FactorSave s;
    s.factorId = in.factorId;
    s.factorType = in.factorType;
    s.issueReceiptNo = id.veskTyp == 0;
    s.moveStock = true;
    s.userId = id.userId;
    s.fundId = id.fundId;
    s.deviceGuid = id.deviceGuid;
    s.cardLimit = {in.posId, in.posPrice};

    const qint64 storeId = id.storeId.toLongLong();
    QString stuffList = QStringLiteral(",");
    QSqlQuery q = Exec(db, QStringLiteral("select * from StuffListTemp where tempId=:tempId order by ID"),
                       {{"tempId", id.deviceGuid}});
    while (q.next()) {
        const qint64 stuffId = q.value(QStringLiteral("StuffID")).toLongLong();
        const double count = q.value(QStringLiteral("StuffCount")).toDouble();
        const qint64 boxes = q.value(QStringLiteral("StuffBox")).toLongLong();
        const qint64 inBox = q.value(QStringLiteral("countInBox")).toLongLong();
        const qint64 finalMilli = FinalCountMilli(count, boxes, inBox);
        const double finalCount = double(finalMilli) / 1000.0;
        const qint64 price = q.value(QStringLiteral("StuffPrice")).toLongLong();
        const qint64 dis = q.value(QStringLiteral("DisPrice")).toLongLong();
        const qint64 taxPrice = q.value(QStringLiteral("TaxPrice")).toLongLong();
        // The gross as the working line computed it, so the saved lines add up to the total shown.
        const qint64 gross = GrossAmount(price, finalMilli);
        const qint64 sum = gross - dis;

        s.stock.append({stuffId, finalCount});
        stuffList += QString::number(stuffId) + QLatin1Char(',');
        s.lines.append({
            col("StuffID", stuffId), col("CountNo", count), col("StuffUnit", q.value(QStringLiteral("StuffUnit")).toString()),
            col("UnitPrice", price), col("RialDiscount", dis), col("PercDiscount", 0), col("PercDiscountPrice", 0),
            col("SumPrice", sum), col("PercStoreMan", 0), col("SumPriceAfterStore", sum), col("TaxPrice", taxPrice),
            col("TaxVal", taxPrice > 0 ? double(in.tax) : 0.0), col("SumPriceAfterTax", sum + taxPrice),
            col("Des", q.value(QStringLiteral("StuffDes")).toString()), col("IsService", 0), col("DiscountPrice", dis),
            col("KolNo", boxes), col("FinalCount", finalCount), col("StorePrice", 0), col("StoreID", storeId),
            col("SubStoreID", 0), col("SumPriceBeforeDis", gross),
            col("TotalUnit", q.value(QStringLiteral("TotalUnit")).toString()),
            col("DateStr", q.value(QStringLiteral("DateCreated")).toString()),
            col("TimeStr", q.value(QStringLiteral("TimeCreated")).toString()),
            col("UserID", q.value(QStringLiteral("UserCreated")).toLongLong()), col("countInBox", inBox),
        });
    }
    if (s.lines.isEmpty()) stuffList.clear();

    s.columns = {
        col("FC_AccGrp", in.accGrp), col("FC_Exchange", 1), col("FC_LDR", in.ldr), col("FC_DPT", in.dpt),
        col("FC_DTD", in.dtd), col("FC_NDTD", 0), col("FC_AccCode", in.accCode), col("FC_DocNo", 0),
        col("FC_SaveHalfDoc", 1), col("FC_LiqTime", 0), col("FC_LiqTyp", 0), col("FC_LiqDate", QString()),
        col("FC_SendSms", 0), col("FC_DeliveryDate", QString()), col("FC_Des", in.description.trimmed()),
        col("FC_HavaleSum", 0), col("FC_PosSum", in.posPrice), col("FC_NaghdSum", in.cashPrice),
        col("FC_ChequeSum", 0), col("FC_Mande", in.remain), col("FC_Mojodi", 0),
        col("FC_Inc1", 0), col("FC_Inc1Price", 0), col("FC_Inc1Sum", 0), col("FC_Inc2", 0), col("FC_Inc2Price", 0),
        col("FC_Inc2Sum", 0), col("FC_Dec1", 0), col("FC_Dec1Price", 0), col("FC_Dec1Sum", 0), col("FC_Dec2", 0),
        col("FC_Dec2Price", 0), col("FC_Dec2Sum", 0), col("FC_SumPriceTax", in.taxTotal),
        col("FC_SumPriceDis", in.lineDiscountTotal + in.invoiceDiscount), col("FC_SumPrice", in.payable),
        col("FC_StuffList", stuffList), col("FC_ServiceList", QString()), col("FC_VisitorList", QString()),
        col("FC_Driver", 0), col("FC_Mobile", in.mobile), col("FC_Car", QString()), col("FC_Pelak", QString()),
        col("FC_TransDes", QString()), col("FC_Addr", in.address), col("FC_SumPriceDisRow", in.lineDiscountTotal),
        col("FC_SumPriceDisFactor", in.invoiceDiscount), col("FC_NameFamily", in.buyerName),
        col("FC_IsLiq", in.remain > 0 ? 0 : 1), col("posId", in.posId), col("factorCust", in.customerText),
        col("FC_TableNo", in.tableNo), col("FC_CustCount", in.custCount), col("FC_SendType", in.sendType),
    };
    s.editOnly = {col("FC_RemainFactor", QVariant())};
    if (in.factorId != 0 && in.posId > 0) {
        // Read inside the save's transaction, where the writer checks the ceiling next.
        s.onEdit = [db, in, date = clock.date](const StoredFactor&, FactorSave& save) {
            save.cardLimit.amount = CardAmountCounted(db, in.factorId, in.posId, in.posPrice, date);
        };
    }
    return s;
}

qint64 saveFactorDB(const DeskSaleInput& in, const DeskIdentity& identity, const SaleClock& clock,
                    SavedFactor* saved) {
    try {
        const QSqlDatabase db = Db();
        const SavedFactor r = WriteFactor(BuildDeskFactor(in, identity, clock, db), clock, db);
        if (saved) *saved = r;
        return identity.veskTyp == 0 ? r.fishNo : r.factorNo;
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("MainFrm saveFactorDB> ") + e.text());
    } catch (const SaveRefused& e) {
        WriteErrorLog(QStringLiteral("MainFrm saveFactorDB> ") + e.text());
    }
    return -1;
}

}  // namespace tolka::sales

namespace tolka::sales {

DeskSaveOutcome SaveFactor(const DeskSaleInput& in, const DeskIdentity& identity, int lineCount,
                           qint64 customerKey, const QString& customerText, const SaleClock& clock) {
    DeskSaveOutcome out;
    if (lineCount <= 0) {
        out.message = QStringLiteral("لیست کالا خالی می باشد");
        out.seconds = 4;
        return out;
    }
    if (customerKey <= 0 || customerText.isEmpty()) {
        out.message = QStringLiteral("لطفا مشتری را انتخاب نمایید");
        out.seconds = 4;
        out.focus = QStringLiteral("customer");
        return out;
    }
    if (in.posId > 0) {
        try {
            const QSqlDatabase db = Db();
            const qint64 counted = CardAmountCounted(db, in.factorId, in.posId, in.posPrice, clock.date);
            if (auto refusal = CardLimitRefusal(db, in.posId, counted, clock.date)) {
                out.message = *refusal;
                out.seconds = 4;
                return out;
            }
        } catch (const DbError&) {
            // The save below meets the same store and reports the failure.
        }
    }
    out.shown = saveFactorDB(in, identity, clock, &out.saved);
    if (out.shown == -1 || out.shown == 0) {
        out.kind = DeskSaveOutcome::Failed;
        out.message = QStringLiteral("عملیات با خطا مواجه شد");
        return out;
    }
    out.kind = DeskSaveOutcome::Saved;
    out.seconds = 3;
    const QString operation = in.factorId != 0 ? QStringLiteral("ویرایش") : QStringLiteral("ثبت");
    out.message = identity.veskTyp != 0
                      ? QStringLiteral("عملیات ") + operation + QStringLiteral(" فاکتور با شماره ی  ") +
                            QString::number(out.shown) + QStringLiteral("  انجام شد")
                      : QStringLiteral("عملیات ") + operation + QStringLiteral(" فاکتور با شماره فیش  ") +
                            QString::number(out.shown) + QStringLiteral("  انجام شد");
    return out;
}

}  // namespace tolka::sales
