/*
 * Turns a desk sale into one factor save and writes it. BuildDeskFactor reads this terminal's
 * working lines from StuffListTemp into line columns and stock moves, then adds the factor's
 * header columns from the desk's input. saveFactorDB hands that save to WriteFactor and turns
 * store errors into a logged -1. SaveFactor runs the desk's checks in a fixed order (lines,
 * customer, negative amounts, card reader ceiling) before it calls saveFactorDB, and then builds
 * the message. CardAmountCounted is used twice: once before the write for the ceiling check, and
 * again inside the write's transaction when an edit is saved.
 */
#include "sales/DeskSale.h"

#include "common/ErrorLog.h"
#include "sales/LineMath.h"
#include "sales/Settlement.h"
#include "store/Database.h"
#include "store/SqlValues.h"

#include <QSqlQuery>

namespace tolka::sales {

using namespace Qt::StringLiterals;

namespace {
// Names as literals: the save builds some 600 of them and none is allocated.
QPair<QString, QVariant> col(const QString& name, const QVariant& v) { return {name, v}; }
}

qint64 CardAmountCounted(const QSqlDatabase& db, qint64 factorId, qint64 posId, qint64 posPrice, const QString& date) {
    // A new factor (ID 0), or a sale with no card reader, counts the whole card amount.
    if (factorId == 0 || posId <= 0) return posPrice;
    const QVariant taken = OneValue(db, QStringLiteral("select FC_PosSum from Factor where ID=:ID and posId=:posId and "
                                                       "FC_DateCreated=:date"),
                                    {{"ID", factorId}, {"posId", posId}, {"date", date}});
    // A factor on the same reader and the same day already has its old card sum in the day's
    // total, so only the difference counts. For example, 500000 now minus 300000 stored gives
    // 200000. When no row matches, the QVariant is invalid and the full amount counts.
    return taken.isValid() ? posPrice - IntOf(taken) : posPrice;
}

FactorSave BuildDeskFactor(const DeskSaleInput& in, const DeskIdentity& id, const SaleClock& clock,
                           const QSqlDatabase& db) {
    FactorSave s;
    s.factorId = in.factorId;
    s.factorType = in.factorType;
    // Only veskTyp 0 issues a receipt number; saveFactorDB and SaveFactor make the same split.
    s.issueReceiptNo = id.veskTyp == 0;
    s.moveStock = true;
    s.userId = id.userId;
    s.fundId = id.fundId;
    s.deviceGuid = id.deviceGuid;
    // The ceiling starts at the full card amount; for an edit, onEdit below lowers it inside the
    // transaction.
    s.cardLimit = {in.posId, in.posPrice};

    const qint64 storeId = id.storeId.toLongLong();
    QString stuffList = QStringLiteral(",");
    Statement q(db, QStringLiteral("select StuffID,StuffCount,StuffBox,countInBox,StuffPrice,DisPrice,TaxPrice,StuffUnit,"
                                   "StuffDes,TotalUnit,DateCreated,TimeCreated,UserCreated "
                                   "from StuffListTemp where tempId=:tempId order by ID"));
    // The working lines belong to this terminal and are keyed by its device guid.
    q.bind(1, id.deviceGuid);
    while (q.next()) {
        const qint64 stuffId = q.valueAt(0).toLongLong();
        const double count = q.valueAt(1).toDouble();
        const qint64 boxes = q.valueAt(2).toLongLong();
        const qint64 inBox = q.valueAt(3).toLongLong();
        const qint64 finalMilli = FinalCountMilli(count, boxes, inBox);
        // Stock moves and FinalCount take the milli count back in units, so 2500 becomes 2.5.
        const double finalCount = double(finalMilli) / 1000.0;
        const qint64 price = q.valueAt(4).toLongLong();
        const qint64 dis = q.valueAt(5).toLongLong();
        const qint64 taxPrice = q.valueAt(6).toLongLong();
        // The gross as the working line computed it, so the saved lines add up to the total shown.
        const qint64 gross = GrossAmount(price, finalMilli);
        // Line total after the rial discount. For example, gross 1000000 minus 50000 gives
        // SumPrice 950000, and SumPriceAfterTax adds the line's TaxPrice to that.
        const qint64 sum = gross - dis;

        // Each line moves its final count out of stock, because moveStock is set above.
        s.stock.append({stuffId, finalCount});
        // The list is built as ",12,34,", with a comma on both sides of every ID.
        stuffList += QString::number(stuffId) + QLatin1Char(',');
        s.lines.append({
            col(u"StuffID"_s, stuffId), col(u"CountNo"_s, count), col(u"StuffUnit"_s, q.textAt(7)),
            col(u"UnitPrice"_s, price), col(u"RialDiscount"_s, dis), col(u"PercDiscount"_s, 0), col(u"PercDiscountPrice"_s, 0),
            col(u"SumPrice"_s, sum), col(u"PercStoreMan"_s, 0), col(u"SumPriceAfterStore"_s, sum), col(u"TaxPrice"_s, taxPrice),
            col(u"TaxVal"_s, taxPrice > 0 ? double(in.tax) : 0.0), col(u"SumPriceAfterTax"_s, sum + taxPrice),
            col(u"Des"_s, q.textAt(8)), col(u"IsService"_s, 0), col(u"DiscountPrice"_s, dis),
            col(u"KolNo"_s, boxes), col(u"FinalCount"_s, finalCount), col(u"StorePrice"_s, 0), col(u"StoreID"_s, storeId),
            col(u"SubStoreID"_s, 0), col(u"SumPriceBeforeDis"_s, gross),
            col(u"TotalUnit"_s, q.textAt(9)),
            col(u"DateStr"_s, q.textAt(10)),
            col(u"TimeStr"_s, q.textAt(11)),
            col(u"UserID"_s, q.valueAt(12).toLongLong()), col(u"countInBox"_s, inBox),
        });
    }
    // With no lines the list is stored empty, not as a lone ",".
    if (s.lines.isEmpty()) stuffList.clear();

    // FC_SumPriceDis is the line discounts plus the invoice discount, and both parts are also
    // stored on their own. FC_IsLiq is 1 only when nothing remains unpaid.
    s.columns = {
        col(u"FC_AccGrp"_s, in.accGrp), col(u"FC_Exchange"_s, 1), col(u"FC_LDR"_s, in.ldr), col(u"FC_DPT"_s, in.dpt),
        col(u"FC_DTD"_s, in.dtd), col(u"FC_NDTD"_s, 0), col(u"FC_AccCode"_s, in.accCode), col(u"FC_DocNo"_s, 0),
        col(u"FC_SaveHalfDoc"_s, 1), col(u"FC_LiqTime"_s, 0), col(u"FC_LiqTyp"_s, 0), col(u"FC_LiqDate"_s, QString()),
        col(u"FC_SendSms"_s, 0), col(u"FC_DeliveryDate"_s, QString()), col(u"FC_Des"_s, in.description.trimmed()),
        col(u"FC_HavaleSum"_s, 0), col(u"FC_PosSum"_s, in.posPrice), col(u"FC_NaghdSum"_s, in.cashPrice),
        col(u"FC_ChequeSum"_s, 0), col(u"FC_Mande"_s, in.remain), col(u"FC_Mojodi"_s, 0),
        col(u"FC_Inc1"_s, 0), col(u"FC_Inc1Price"_s, 0), col(u"FC_Inc1Sum"_s, 0), col(u"FC_Inc2"_s, 0), col(u"FC_Inc2Price"_s, 0),
        col(u"FC_Inc2Sum"_s, 0), col(u"FC_Dec1"_s, 0), col(u"FC_Dec1Price"_s, 0), col(u"FC_Dec1Sum"_s, 0), col(u"FC_Dec2"_s, 0),
        col(u"FC_Dec2Price"_s, 0), col(u"FC_Dec2Sum"_s, 0), col(u"FC_SumPriceTax"_s, in.taxTotal),
        col(u"FC_SumPriceDis"_s, in.lineDiscountTotal + in.invoiceDiscount), col(u"FC_SumPrice"_s, in.payable),
        col(u"FC_StuffList"_s, stuffList), col(u"FC_ServiceList"_s, QString()), col(u"FC_VisitorList"_s, QString()),
        col(u"FC_Driver"_s, 0), col(u"FC_Mobile"_s, in.mobile), col(u"FC_Car"_s, QString()), col(u"FC_Pelak"_s, QString()),
        col(u"FC_TransDes"_s, QString()), col(u"FC_Addr"_s, in.address), col(u"FC_SumPriceDisRow"_s, in.lineDiscountTotal),
        col(u"FC_SumPriceDisFactor"_s, in.invoiceDiscount), col(u"FC_NameFamily"_s, in.buyerName),
        col(u"FC_IsLiq"_s, in.remain > 0 ? 0 : 1), col(u"posId"_s, in.posId), col(u"factorCust"_s, in.customerText),
        col(u"FC_TableNo"_s, in.tableNo), col(u"FC_CustCount"_s, in.custCount), col(u"FC_SendType"_s, in.sendType),
    };
    // FC_RemainFactor is given a null value and is listed only among the edit-only columns.
    s.editOnly = {col(u"FC_RemainFactor"_s, QVariant())};
    s.beforeCommit = in.beforeCommit;
    // Only an edit that pays by card needs the count again: a new factor counts its full card
    // amount anyway.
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
        // BuildDeskFactor and WriteFactor share one database handle, so the working lines are read
        // from the store the factor is written to.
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
    // The checks run in order and the first one that fails returns with kind still Refused, the
    // default.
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
    // A negative discount or payment would raise what the factor says was sold, or paid back.
    if (in.invoiceDiscount < 0) {
        out.message = InvoiceDiscountInvalid();
        out.seconds = 1;
        return out;
    }
    if (auto negative = NegativeSplitRefusal(in.cashPrice, in.posPrice)) {
        out.message = negative->text;
        out.seconds = negative->seconds;
        return out;
    }
    if (in.posId > 0) {
        try {
            const QSqlDatabase db = Db();
            // Counts the card amount the same way the write will, so an edit is not refused for
            // money the reader already counted today.
            const qint64 counted = CardAmountCounted(db, in.factorId, in.posId, in.posPrice, clock.date);
            // The refusal comes first; the write below checks the ceiling again inside its
            // transaction.
            if (auto refusal = CardLimitRefusal(db, in.posId, counted, clock.date)) {
                out.message = *refusal;
                out.seconds = 4;
                return out;
            }
        } catch (const DbError&) {
            // The save below meets the same store and reports the failure.
        }
    }
    // Fills out.saved with the IDs even when the number shown is later replaced.
    out.shown = saveFactorDB(in, identity, clock, &out.saved);
    if (out.shown == -1) {
        out.kind = DeskSaveOutcome::Failed;
        out.message = QStringLiteral("عملیات با خطا مواجه شد");
        return out;
    }
    out.kind = DeskSaveOutcome::Saved;
    out.seconds = 3;
    const QString operation = in.factorId != 0 ? QStringLiteral("ویرایش") : QStringLiteral("ثبت");
    // A factor edited without a receipt number (0) is told by its factor number.
    const bool byFactorNo = identity.veskTyp != 0 || out.shown == 0;
    if (byFactorNo) out.shown = out.saved.factorNo;
    // The two texts differ only in which number they name: the factor number or the receipt
    // number.
    out.message = byFactorNo
                      ? QStringLiteral("عملیات ") + operation + QStringLiteral(" فاکتور با شماره ی  ") +
                            QString::number(out.shown) + QStringLiteral("  انجام شد")
                      : QStringLiteral("عملیات ") + operation + QStringLiteral(" فاکتور با شماره فیش  ") +
                            QString::number(out.shown) + QStringLiteral("  انجام شد");
    return out;
}

}  // namespace tolka::sales
