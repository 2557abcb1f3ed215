/*
 * Moves invoices between three stores: this terminal's working lines in StuffListTemp, held
 * invoices in Factor_Draft and StuffList_Draft, and the web draft in invoice_drafts row 0 with its
 * invoice_drafts_items. SaveFactor_Draft copies working lines into a held invoice. ResumeHeldLines
 * and LoadWebDraft go the other way: each builds WorkingLine values through NewLine and the
 * reusable GoodsLookup query, then hands the whole list to ReplaceWorkingLines, which deletes and
 * reinserts in one transaction. DeleteHeldRows and ClearWebDraft open no transaction of their own,
 * so a caller's transaction can take them in. SaveFactor_Draft, ResumeHeldLines and LoadWebDraft
 * catch DbError, log it and return 0, false or nothing.
 */
#include "desk/HeldInvoices.h"

#include "common/Amounts.h"
#include "common/ErrorLog.h"
#include "desk/DeskInvoice.h"
#include "desk/LineMath.h"
#include "store/SqlValues.h"
#include "store/Database.h"

#include <QSqlRecord>
#include <cmath>

namespace tolka::desk {

namespace {

// Divisor for a price times a percent in the micro scale this value implies (100 for the percent,
// 1,000,000 for the scale). For example, 9% is 9,000,000, so price 10,000 gives 10,000 × 9,000,000
// / 100,000,000 = 900.
constexpr Wide kPercentDen = Wide(100) * 1'000'000;
// Read once, at static initialisation; SendTypeIndex maps any stored kind outside 1..kSendTypes to
// item 0.
const int kSendTypes = int(SendTypeNames().size());

// The delivery list's item for a stored kind (1-based); the first item when it does not fit.
int SendTypeIndex(const QVariant& v) {
    bool ok = false;
    // Stored kinds are 1-based text: "3" gives item 2 when the list has at least three items. "0",
    // an empty or non-numeric text, or a kind past the list's end gives 0.
    const int i = v.toString().trimmed().toInt(&ok) - 1;
    return ok && i >= 0 && i < kSendTypes ? i : 0;
}

// A stored text read as a non-negative number; 0 when it cannot be.
double NumberText(const QVariant& v) {
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    // A negative or non-finite value becomes 0, so the price and percent arithmetic in
    // LoadWebDraft never multiplies by one.
    return ok && std::isfinite(d) && d >= 0 ? d : 0;
}

}  // namespace

QString held::HeldToast(qint64 id) {
    return QStringLiteral("ذخیره موقت فاکتور با شماره ") + QString::number(id) + QStringLiteral(" با موفقیت انجام شد");
}

QString HeldInvoiceLabel(qint64 id, qint64 sumPrice, const QString& currencyName) {
    return QStringLiteral("فاکتور موقت ") + QString::number(id) + QStringLiteral(" (") +
           GroupThousands(QString::number(sumPrice)) + QLatin1Char(' ') + currencyName + QLatin1Char(')');
}

qint64 SaveFactor_Draft(const DeskContext& ctx, const sales::DeskSaleInput& in, const QString& storeId,
                        bool takesWebDraft) {
    // All writes share the WriteTransaction below. A DbError thrown before tx.commit() skips the
    // commit and returns 0.
    try {
        // Read once, so the creation, document and date-string columns all carry the same day.
        const QString today = ctx.today();
        const QString now = ctx.now();
        WriteTransaction tx(ctx.db);
        // FC_SumPriceDis is the line discounts plus the invoice discount, while FC_SumPriceDisRow
        // and FC_SumPriceDisFactor keep the two apart. FC_SumPrice stores the payable.
        // editFactorId carries in.factorId, so a resumed hold still edits the same saved factor.
        Exec(ctx.db,
             QStringLiteral(
                 "insert into Factor_Draft(FC_DateCreated, FC_TimeCreated, FC_UserCreated, FC_FactorType, FC_FactorNo, "
                 "FC_AccGrp, FC_DocNo,FC_DocDate,FC_DateStr, FC_Exchange, FC_LDR, FC_DPT, FC_DTD, FC_NDTD, FC_AccCode, "
                 "FC_SaveHalfDoc, FC_LiqTime, FC_LiqTyp,FC_LiqDate, FC_SendSms, FC_DeliveryDate, FC_Des, FC_HavaleSum, "
                 "FC_PosSum, FC_NaghdSum, FC_ChequeSum, FC_Mande, FC_Mojodi, FC_Inc1, FC_Inc1Price, FC_Inc1Sum, FC_Inc2, "
                 "FC_Inc2Price, FC_Inc2Sum, FC_Dec1, FC_Dec1Price, FC_Dec1Sum, FC_Dec2, FC_Dec2Price, FC_Dec2Sum, "
                 "FC_SumPriceTax, FC_SumPriceDis, FC_SumPrice, FC_StuffList, FC_ServiceList, FC_VisitorList,FC_Driver,"
                 "FC_Mobile,FC_Car,FC_Pelak,FC_TransDes,FC_Addr,FC_SumPriceDisRow,FC_SumPriceDisFactor,FC_FishNo,"
                 "FC_NameFamily,updStatus,GUID,FC_FundID,FC_IsLiq,posId,factorCust,FC_TableNo,FC_CustCount,FC_SendType,"
                 "editFactorId) "
                 "values(:FC_DateCreated, :FC_TimeCreated, :FC_UserCreated, 1, 0, :FC_AccGrp, 0,:FC_DocDate,:FC_DateStr, "
                 "1, :FC_LDR, :FC_DPT, :FC_DTD, 0, :FC_AccCode, 1, 0, 0,'', 0, '', :FC_Des, 0, :FC_PosSum, "
                 ":FC_NaghdSum, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, :FC_SumPriceTax, :FC_SumPriceDis, "
                 ":FC_SumPrice, '', '', '',0,:FC_Mobile,'','','',:FC_Addr,:FC_SumPriceDisRow,:FC_SumPriceDisFactor,0,"
                 ":FC_NameFamily,0,'',0,0,:posId,:factorCust,:FC_TableNo,:FC_CustCount,:FC_SendType,:editFactorId)"),
             {{"FC_DateCreated", today},
              {"FC_TimeCreated", now},
              {"FC_UserCreated", ctx.userId},
              {"FC_AccGrp", in.accGrp},
              {"FC_DocDate", today},
              {"FC_DateStr", today},
              {"FC_LDR", in.ldr},
              {"FC_DPT", in.dpt},
              {"FC_DTD", in.dtd},
              {"FC_AccCode", in.accCode},
              {"FC_Des", in.description.trimmed()},
              {"FC_PosSum", in.posPrice},
              {"FC_NaghdSum", in.cashPrice},
              {"FC_SumPriceTax", in.taxTotal},
              {"FC_SumPriceDis", in.lineDiscountTotal + in.invoiceDiscount},
              {"FC_SumPrice", in.payable},
              {"FC_Mobile", in.mobile},
              {"FC_Addr", in.address},
              {"FC_SumPriceDisRow", in.lineDiscountTotal},
              {"FC_SumPriceDisFactor", in.invoiceDiscount},
              {"FC_NameFamily", in.buyerName},
              {"posId", in.posId},
              {"factorCust", in.customerText},
              {"FC_TableNo", in.tableNo.trimmed()},
              {"FC_CustCount", in.custCount},
              {"FC_SendType", in.sendType},
              {"editFactorId", in.factorId}});
        // Read straight after the header insert and before any line insert; it becomes every
        // line's FactorID and the return value.
        const qint64 id = LastInsertId(ctx.db);

        // Only this terminal's lines (ctx.tempId), in entry order.
        QSqlQuery lines = Exec(ctx.db, QStringLiteral("select * from StuffListTemp where tempId=:tempId order by ID"),
                               {{"tempId", ctx.tempId}});
        // Prepared once and rebound for each line.
        QSqlQuery ins = Prepare(ctx.db, QStringLiteral(
            "insert into StuffList_Draft(StuffID,CountNo,StuffUnit,UnitPrice,RialDiscount,PercDiscount,PercDiscountPrice,"
            "SumPrice,PercStoreMan,SumPriceAfterStore,TaxPrice,TaxVal,SumPriceAfterTax,Des,IsService,DiscountPrice,"
            "FactorID,Factor_No,FactorType,KolNo,FinalCount,StorePrice,StoreID,SubStoreID,SumPriceBeforeDis,TotalUnit,"
            "DateStr,TimeStr,UserID,countInBox) Values(:StuffID,:CountNo,:StuffUnit,:UnitPrice,:RialDiscount,0,0,"
            ":SumPrice,0,:SumPriceAfterStore,:TaxPrice,0,:SumPriceAfterTax,:Des,0,:DiscountPrice,:FactorID,0,1,:KolNo,"
            ":FinalCount,0,:StoreID,0,:SumPriceBeforeDis,:TotalUnit,:DateStr,:TimeStr,:UserID,:countInBox)"));
        // A non-numeric store text parses to 0.
        const qint64 store = storeId.toLongLong();
        while (lines.next()) {
            const double count = RealCol(lines, "StuffCount");
            const qint64 boxes = IntCol(lines, "StuffBox");
            const qint64 inBox = IntCol(lines, "countInBox");
            // The final count in thousandths; FinalCount stores it divided by 1000.
            const qint64 milli = FinalCountMilli(count, boxes, inBox);
            const qint64 price = IntCol(lines, "StuffPrice");
            const qint64 dis = IntCol(lines, "DisPrice");
            const qint64 tax = IntCol(lines, "TaxPrice");
            // The sum is price × count minus the line discount, truncated. For example, price
            // 12,500, milli 2,500 (2.5) and discount 1,000 give (31,250,000 − 1,000,000) / 1000 =
            // 30,250.
            const qint64 sum = TruncRatio(Wide(price) * milli - Wide(dis) * 1000, 1000);
            BindValue(ins, QStringLiteral(":StuffID"), IntCol(lines, "StuffID"));
            BindValue(ins, QStringLiteral(":CountNo"), count);
            BindValue(ins, QStringLiteral(":StuffUnit"), TextCol(lines, "StuffUnit"));
            BindValue(ins, QStringLiteral(":UnitPrice"), price);
            BindValue(ins, QStringLiteral(":RialDiscount"), dis);
            BindValue(ins, QStringLiteral(":SumPrice"), sum);
            // No store markup is applied: PercStoreMan is bound as 0, so the after-store sum
            // equals the sum.
            BindValue(ins, QStringLiteral(":SumPriceAfterStore"), sum);
            BindValue(ins, QStringLiteral(":TaxPrice"), tax);
            // Tax is added after the discount has come off.
            BindValue(ins, QStringLiteral(":SumPriceAfterTax"), sum + tax);
            BindValue(ins, QStringLiteral(":Des"), TextCol(lines, "StuffDes"));
            BindValue(ins, QStringLiteral(":DiscountPrice"), dis);
            BindValue(ins, QStringLiteral(":FactorID"), id);
            BindValue(ins, QStringLiteral(":KolNo"), boxes);
            BindValue(ins, QStringLiteral(":FinalCount"), double(milli) / 1000.0);
            BindValue(ins, QStringLiteral(":StoreID"), store);
            // Before-discount sum: 12,500 × 2.5 = 31,250 in the example above.
            BindValue(ins, QStringLiteral(":SumPriceBeforeDis"), TruncRatio(Wide(price) * milli, 1000));
            BindValue(ins, QStringLiteral(":TotalUnit"), TextCol(lines, "TotalUnit"));
            // Each line keeps the date and time it was entered at the desk, not the time of the
            // hold.
            BindValue(ins, QStringLiteral(":DateStr"), TextCol(lines, "DateCreated"));
            BindValue(ins, QStringLiteral(":TimeStr"), TextCol(lines, "TimeCreated"));
            BindValue(ins, QStringLiteral(":UserID"), IntCol(lines, "UserCreated"));
            BindValue(ins, QStringLiteral(":countInBox"), inBox);
            ExecPrepared(ins);
        }
        // Done inside the same transaction, so the web draft's slot is emptied only when the hold
        // commits.
        if (takesWebDraft) ClearWebDraft(ctx.db);
        tx.commit();
        return id;
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("MainFrm SaveFactor_Draft> ") + e.text());
        return 0;
    }
}

// Wraps DeleteHeldRows in a transaction of its own.
void DeleteHeldInvoice(const QSqlDatabase& db, qint64 id) {
    WriteTransaction tx(db);
    DeleteHeldRows(db, id);
    tx.commit();
}

// Deletes the header first, then its lines by FactorID. Neither statement fails on an ID that is
// already gone.
void DeleteHeldRows(const QSqlDatabase& db, qint64 id) {
    Exec(db, QStringLiteral("delete from Factor_Draft where ID=:ID"), {{"ID", id}});
    Exec(db, QStringLiteral("delete from StuffList_Draft where FactorID=:FactorID"), {{"FactorID", id}});
}

// Items come in ascending ID order. An openId of 0 ticks no item, because 0 is never matched.
QList<HeldInvoiceItem> HeldInvoiceMenu(const QSqlDatabase& db, qint64 openId, const QString& currencyName) {
    QList<HeldInvoiceItem> items;
    QSqlQuery q = Exec(db, QStringLiteral("select ID,FC_SumPrice from Factor_Draft order by ID"));
    while (q.next()) {
        const qint64 id = IntOf(q.value(0));
        items.append(HeldInvoiceItem{id, HeldInvoiceLabel(id, IntOf(q.value(1)), currencyName), openId != 0 && id == openId});
    }
    // The placeholder item has ID 0, so choosing it opens nothing.
    if (items.isEmpty()) items.append(HeldInvoiceItem{0, held::NoHeldInvoices(), false});
    return items;
}

// Selects Factor_Draft.*, so which optional columns exist depends on the table as it stands; `has`
// checks before they are read.
std::optional<HeldHeader> ReadHeldInvoice(const QSqlDatabase& db, qint64 id) {
    // A customer no longer among the customers leaves custId empty: the held invoice still comes back.
    QSqlQuery q = Exec(db, QStringLiteral("select Factor_Draft.*,Customers.ID as custId from Factor_Draft LEFT JOIN "
                                          "Customers ON Factor_Draft.FC_AccCode = Customers.DTD_FullCode "
                                          "where Factor_Draft.ID=:ID"),
                       {{"ID", id}});
    // An ID with no header row gives nothing.
    if (!q.next()) return std::nullopt;
    const QSqlRecord rec = q.record();
    auto has = [&rec](const char* name) { return rec.indexOf(QLatin1String(name)) >= 0; };
    HeldHeader h;
    h.id = id;
    // A null custId means the LEFT JOIN found no customer with that full code.
    h.custId = q.value(QStringLiteral("custId")).isNull() ? -1 : IntCol(q, "custId");
    h.sumPrice = IntCol(q, "FC_SumPrice");
    h.description = TextCol(q, "FC_Des");
    h.buyerName = TextCol(q, "FC_NameFamily");
    h.address = TextCol(q, "FC_Addr");
    h.mobile = TextCol(q, "FC_Mobile");
    // A store whose held rows carry the table, guests and delivery kind gives them back.
    if (has("FC_TableNo")) h.tableNo = TextCol(q, "FC_TableNo");
    // Set only when the column exists and its value converts to an int; otherwise the box keeps
    // what ClearForm left.
    if (has("FC_CustCount")) {
        bool ok = false;
        const int n = q.value(QStringLiteral("FC_CustCount")).toInt(&ok);
        if (ok) h.guestCount = n;
    }
    {
        bool ok = false;
        // Set only when the value converts to a number. SaveFactor_Draft writes 0 to this column.
        const qint64 n = q.value(QStringLiteral("FC_FishNo")).toLongLong(&ok);
        if (ok) h.receiptNo = n;
    }
    // A missing column gives item 0, the same as an out-of-range stored kind.
    h.sendTypeIndex = has("FC_SendType") ? SendTypeIndex(q.value(QStringLiteral("FC_SendType"))) : 0;
    h.posPrice = IntCol(q, "FC_PosSum");
    h.cashPrice = IntCol(q, "FC_NaghdSum");
    h.posId = IntCol(q, "posId");
    h.invoiceDiscount = IntCol(q, "FC_SumPriceDisFactor");
    h.editFactorId = IntCol(q, "editFactorId");
    return h;
}

namespace {

// The goods columns a copied line takes from the goods as they are here; nothing when unknown.
struct GoodsColumns {
    QString code, name;
    qint64 secondPrice = 0, buyPrice = 0;
    double perCost = 0;
};

// Wraps one prepared Stuff query that is reused for every ID. It filters by ID only, so goods with
// a sale price of 0 are found too.
class GoodsLookup {
public:
    explicit GoodsLookup(const QSqlDatabase& db)
        : q_(Prepare(db, QStringLiteral("select STF_Code,STF_Name,STF_SalePrice2,STF_BuyPrice,STF_PerCost from Stuff "
                                        "where ID = :ID"))) {}
    std::optional<GoodsColumns> find(qint64 id) {
        BindValue(q_, QStringLiteral(":ID"), id);
        ExecPrepared(q_);
        // Empty when no Stuff row has this ID; only the first row is read.
        std::optional<GoodsColumns> g;
        if (q_.next())
            g = GoodsColumns{TextCol(q_, "STF_Code"), TextCol(q_, "STF_Name"), IntCol(q_, "STF_SalePrice2"),
                             IntCol(q_, "STF_BuyPrice"), RealCol(q_, "STF_PerCost")};
        // Releases the result so the same prepared query can run again for the next ID.
        q_.finish();
        return g;
    }

private:
    QSqlQuery q_;
};

// This terminal's working lines become `lines`, all or none.
void ReplaceWorkingLines(const DeskContext& ctx, const QList<WorkingLine>& lines) {
    // Deletes this terminal's lines, then inserts the new ones. An empty list therefore just
    // clears the working lines.
    WriteTransaction tx(ctx.db);
    Exec(ctx.db, QStringLiteral("delete from StuffListTemp where tempId=:tempId"), {{"tempId", ctx.tempId}});
    QSqlQuery ins = Prepare(ctx.db, QStringLiteral(
        "insert into StuffListTemp(DateCreated,TimeCreated,UserCreated,StuffID,StuffCode,StuffName,StuffCount,"
        "stuffBox,StuffPrice,StuffPrice2,StuffPriceSum,StuffPrice2Sum,STF_SalePrice,STF_BuyPrice,STF_PerCost,"
        "TaxPrice,DisPrice,RemainStuffCount,StuffDes,tempId,countInBox,StuffUnit,TotalUnit) "
        "values(:DateCreated,:TimeCreated,:UserCreated,:StuffID,:StuffCode,:StuffName,:StuffCount,:stuffBox,"
        ":StuffPrice,:StuffPrice2,:StuffPriceSum,:StuffPrice2Sum,:STF_SalePrice,:STF_BuyPrice,:STF_PerCost,"
        ":TaxPrice,:DisPrice,0,:StuffDes,:tempId,:countInBox,:StuffUnit,:TotalUnit)"));
    for (const WorkingLine& l : lines) {
        BindValue(ins, QStringLiteral(":DateCreated"), l.DateCreated);
        BindValue(ins, QStringLiteral(":TimeCreated"), l.TimeCreated);
        BindValue(ins, QStringLiteral(":UserCreated"), l.UserCreated);
        BindValue(ins, QStringLiteral(":StuffID"), l.StuffID);
        BindValue(ins, QStringLiteral(":StuffCode"), l.StuffCode);
        BindValue(ins, QStringLiteral(":StuffName"), l.StuffName);
        BindValue(ins, QStringLiteral(":StuffCount"), l.StuffCount);
        BindValue(ins, QStringLiteral(":stuffBox"), l.StuffBox);
        BindValue(ins, QStringLiteral(":StuffPrice"), l.StuffPrice);
        BindValue(ins, QStringLiteral(":StuffPrice2"), l.StuffPrice2);
        BindValue(ins, QStringLiteral(":StuffPriceSum"), l.StuffPriceSum);
        BindValue(ins, QStringLiteral(":StuffPrice2Sum"), l.StuffPrice2Sum);
        BindValue(ins, QStringLiteral(":STF_SalePrice"), l.STF_SalePrice);
        BindValue(ins, QStringLiteral(":STF_BuyPrice"), l.STF_BuyPrice);
        BindValue(ins, QStringLiteral(":STF_PerCost"), l.STF_PerCost);
        BindValue(ins, QStringLiteral(":TaxPrice"), l.TaxPrice);
        BindValue(ins, QStringLiteral(":DisPrice"), l.DisPrice);
        BindValue(ins, QStringLiteral(":StuffDes"), l.StuffDes);
        // tempId comes from ctx, not from the line, so every insert lands on this terminal.
        // RemainStuffCount is fixed at 0.
        BindValue(ins, QStringLiteral(":tempId"), ctx.tempId);
        BindValue(ins, QStringLiteral(":countInBox"), l.countInBox);
        BindValue(ins, QStringLiteral(":StuffUnit"), l.StuffUnit);
        BindValue(ins, QStringLiteral(":TotalUnit"), l.TotalUnit);
        ExecPrepared(ins);
    }
    tx.commit();
}

// A new working line as of now, with the goods' own columns.
WorkingLine NewLine(const DeskContext& ctx, qint64 stuffId, const std::optional<GoodsColumns>& g) {
    // Timestamps are taken now, not from the source. Without goods, code and name stay empty and
    // the copied prices stay 0.
    WorkingLine l;
    l.DateCreated = ctx.today();
    l.TimeCreated = ctx.now();
    l.UserCreated = ctx.userId;
    l.StuffID = stuffId;
    if (g) {
        l.StuffCode = g->code;
        l.StuffName = g->name;
        l.StuffPrice2 = g->secondPrice;
        l.STF_BuyPrice = g->buyPrice;
        l.STF_PerCost = g->perCost;
    }
    return l;
}

}  // namespace

// Reads every held line into memory and finishes the select before ReplaceWorkingLines writes
// anything.
bool ResumeHeldLines(const DeskContext& ctx, qint64 id) {
    try {
        GoodsLookup goods(ctx.db);
        QList<WorkingLine> out;
        QSqlQuery lines = Exec(ctx.db, QStringLiteral("select * from StuffList_Draft where FactorID = :id order by ID"),
                               {{"id", id}});
        while (lines.next()) {
            const qint64 stuffId = IntCol(lines, "StuffID");
            // Goods missing from Stuff are still copied, with empty code and name; LoadWebDraft
            // instead skips them.
            WorkingLine l = NewLine(ctx, stuffId, goods.find(stuffId));
            l.StuffCount = RealCol(lines, "CountNo");
            l.StuffBox = IntCol(lines, "KolNo");
            l.countInBox = IntCol(lines, "countInBox");
            // Unit price and sale price both take the stored UnitPrice.
            l.StuffPrice = l.STF_SalePrice = IntCol(lines, "UnitPrice");
            // Both sums take SumPriceAfterTax, which SaveFactor_Draft wrote as sum + tax.
            l.StuffPriceSum = l.StuffPrice2Sum = IntCol(lines, "SumPriceAfterTax");
            l.TaxPrice = IntCol(lines, "TaxPrice");
            l.DisPrice = IntCol(lines, "DiscountPrice");
            l.StuffDes = TextCol(lines, "Des");
            l.StuffUnit = TextCol(lines, "StuffUnit");
            l.TotalUnit = TextCol(lines, "TotalUnit");
            out.append(l);
        }
        lines.finish();
        ReplaceWorkingLines(ctx, out);
        return true;
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("MainFrm ShowFactor_Draft> ") + e.text());
        return false;
    }
}

// Pending only when row 0 exists and has at least one item; a header without items counts as no
// draft.
bool WebDraftPending(const QSqlDatabase& db) {
    QSqlQuery q = Exec(db, QStringLiteral("select 1 from invoice_drafts d join invoice_drafts_items i "
                                          "on i.invoiceId = d.id where d.id = 0 limit 1"));
    return q.next();
}

// Keeps row 0 but removes its items and resets factorId. The row is deleted nowhere, and no
// transaction is opened here.
void ClearWebDraft(const QSqlDatabase& db) {
    Exec(db, QStringLiteral("delete from invoice_drafts_items where invoiceId = 0"));
    Exec(db, QStringLiteral("update invoice_drafts set factorId = 0 where id = 0"));
}

std::optional<WebDraftHeader> LoadWebDraft(const DeskContext& ctx) {
    try {
        // No row 0 gives nothing, and the working lines are left untouched.
        QSqlQuery head = Exec(ctx.db, QStringLiteral("select * from invoice_drafts where id = 0"));
        if (!head.next()) return std::nullopt;
        WebDraftHeader h;
        h.address = TextCol(head, "addr");
        h.description = TextCol(head, "description");
        h.tableNo = TextCol(head, "tableNo");
        h.guestCount = TextCol(head, "custcount");
        h.receiptNo = TextCol(head, "bill");
        h.mobile = TextCol(head, "cust_mobile");
        h.buyerName = TextCol(head, "cust_name");
        h.sendTypeIndex = SendTypeIndex(head.value(QStringLiteral("sendtyp")));
        {
            bool ok = false;
            const qint64 key = head.value(QStringLiteral("cust_id")).toLongLong(&ok);
            // A cust_id that does not convert gives -1.
            h.customerKey = ok ? key : -1;
        }
        head.finish();

        GoodsLookup goods(ctx.db);
        QList<WorkingLine> out;
        // Set by every item that is read, skipped ones included. A draft whose goods are all
        // unknown still counts as pending and replaces the working lines with an empty list.
        bool pending = false;
        QSqlQuery items = Exec(ctx.db, QStringLiteral("select * from invoice_drafts_items where invoiceId = 0 order by ID"));
        while (items.next()) {
            pending = true;
            bool ok = false;
            // stuffId is stored as text; a non-numeric one skips the line.
            const qint64 stuffId = TextCol(items, "stuffId").trimmed().toLongLong(&ok);
            const auto g = ok ? goods.find(stuffId) : std::nullopt;
            if (!g) continue;  // goods unknown here: the other lines still load
            // The price's fractional part is dropped.
            const qint64 price = static_cast<qint64>(std::trunc(NumberText(items.value(QStringLiteral("price")))));
            const double qty = NumberText(items.value(QStringLiteral("qty")));
            const qint64 qMilli = CountMilli(qty);
            const qint64 dis = PercentMicro(NumberText(items.value(QStringLiteral("dis"))));
            const qint64 tax = PercentMicro(NumberText(items.value(QStringLiteral("tax"))));
            // One rounding for unit amounts (halves away from zero); whole-line amounts truncated.
            const qint64 unitDis = dis > 0 ? RoundRatio(Wide(price) * dis, kPercentDen) : 0;
            const qint64 unitTax = tax > 0 ? RoundRatio(Wide(price - unitDis) * tax, kPercentDen) : 0;
            WorkingLine l = NewLine(ctx, stuffId, g);
            l.StuffCount = qty;
            l.StuffPrice = l.STF_SalePrice = price;
            l.DisPrice = TruncRatio(Wide(qMilli) * unitDis, 1000);
            l.TaxPrice = TruncRatio(Wide(qMilli) * unitTax, 1000);
            // Box count, unit fields and StuffPrice2Sum keep NewLine's defaults.
            l.StuffPriceSum = TruncRatio(Wide(price) * qMilli, 1000) + l.TaxPrice - l.DisPrice;
            l.StuffDes = TextCol(items, "note");
            out.append(l);
        }
        items.finish();
        // Only a slot with no items at all returns here, before any write.
        if (!pending) return std::nullopt;  // an empty slot: nothing waits
        ReplaceWorkingLines(ctx, out);
        return h;
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("MainFrm load_invoice_drafts> ") + e.text());
        return std::nullopt;
    }
}

}  // namespace tolka::desk
