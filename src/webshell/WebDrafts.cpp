/*
 * Reads a draft invoice sent by the web page, stores it in the draft slot (row 0 of invoice_drafts
 * plus invoice_drafts_items), and later turns the stored draft into a sales factor. ReadDraft is
 * the one reader: ValidateDraft and SaveDraftInvoice both call it, and it stops at the first fault
 * by throwing Refused, which they turn into the refusal text. BuildDraftFactor reads the slot back
 * as text and computes amounts in whole units, with quantities in thousandths and percents in
 * millionths. saveInvoiceDraftToFactor passes the result to sales::WriteFactor, clears the slot in
 * the same transaction, then prints.
 */
#include "webshell/WebDrafts.h"

#include "common/ErrorLog.h"
#include "desk/LineMath.h"
#include "store/Database.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QMap>
#include <QStringList>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <exception>

namespace tolka::webshell {

namespace {

using desk::Wide;

// Pairs a column name with its value for the lines and columns of a FactorSave.
QPair<QString, QVariant> col(const char* name, const QVariant& v) { return {QLatin1String(name), v}; }

// Header members stored as texts, with their columns.
struct TextMember {
    const char* key;
    const char* column;
};
constexpr TextMember kHeaderTexts[] = {
    {"description", "description"}, {"addr", "addr"}, {"bill", "bill"}, {"table", "tableNo"},
    {"custcount", "custcount"}, {"sendtyp", "sendtyp"}, {"namefamily", "namefamily"},
};
// Members of the "customer" object; each is stored in a column prefixed "cust_".
constexpr TextMember kCustomerTexts[] = {
    {"fullcode", "cust_fullcode"}, {"ldr", "cust_ldr"}, {"dpt", "cust_dpt"}, {"dtd", "cust_dtd"},
    {"name", "cust_name"}, {"grp", "cust_grp"}, {"mobile", "cust_mobile"}, {"bale", "cust_bale"},
    {"wallet", "cust_wallet"},
};
// Item members stored as given; each name is both the JSON key and the invoice_drafts_items
// column.
constexpr const char* kItemTexts[] = {"name", "note", "catId", "catName"};

// Thrown by the readers. member is the path of the member at fault, such as "items[3].qty". A
// non-empty text is shown instead of the standard refusal.
struct Refused {
    QString member;
    QString text;  // the whole refusal when it is more than a member at fault
};

// "کالای «کیک» (شناسه 777) در سیستم یافت نشد، ...": the goods of the draft unknown here, so the
// cashier knows what to download before the page sends the draft again.
QString MissingGoodsText(const QList<QPair<QString, qint64>>& goods) {
    // Each goods is named by its trimmed name and id, or by its id alone when the name is blank:
    // ("کیک", 777) gives «کیک» (شناسه 777). One goods takes the singular word and several take the
    // plural.
    QStringList named;
    for (const auto& [name, id] : goods) {
        const QString number = QStringLiteral("شناسه ") + QString::number(id);
        named << (name.trimmed().isEmpty() ? number
                                           : QStringLiteral("«") + name.trimmed() + QStringLiteral("» (") + number +
                                                 QLatin1Char(')'));
    }
    return (goods.size() == 1 ? QStringLiteral("کالای ") : QStringLiteral("کالاهای ")) +
           named.join(QStringLiteral("، ")) + QStringLiteral(" در سیستم یافت نشد، لطفا کالاها را بارگزاری نمایید");
}

// A member read as text: a JSON text, or a number written as text. Anything else is refused.
QString TextOf(const QJsonObject& o, const char* key, const QString& path) {
    const QJsonValue v = o.value(QLatin1String(key));
    QString t;
    if (v.isString()) {
        t = v.toString();
    } else if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers below 10^15 are written without a fraction (12 gives "12"). Anything else
        // is written with 15 significant digits (12.5 gives "12.5", and 2e15 gives "2e+15"). The
        // bound keeps the qint64 cast exact.
        t = (d == std::trunc(d) && std::fabs(d) < 1e15) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    } else {
        throw Refused{path + QLatin1String(key)};
    }
    // Length is counted in UTF-16 units, the size of the QString.
    if (t.size() > kMaxDraftText) throw Refused{path + QLatin1String(key)};
    return t;
}

// A number in [0, max], given as a JSON number or a text holding one; `whole` refuses fractions.
// An empty text counts as 0 where `emptyIsZero`.
double NumberOf(const QJsonObject& o, const char* key, const QString& path, double max, bool whole,
                bool emptyIsZero = false) {
    // A missing member reads as undefined and is refused below like any other non-number.
    const QJsonValue v = o.value(QLatin1String(key));
    double d = 0;
    if (v.isDouble()) {
        d = v.toDouble();
    } else if (v.isString()) {
        // The text is trimmed first, so " 5 " reads as 5.
        const QString t = v.toString().trimmed();
        if (t.isEmpty() && emptyIsZero) return 0;
        bool ok = false;
        d = t.toDouble(&ok);
        if (!ok) throw Refused{path + QLatin1String(key)};
    } else {
        throw Refused{path + QLatin1String(key)};
    }
    // Catches non-finite values, negatives, values above max, and fractions where whole numbers
    // are required. For example, "2.5" for a whole member is refused.
    if (!std::isfinite(d) || d < 0 || d > max || (whole && d != std::trunc(d))) throw Refused{path + QLatin1String(key)};
    return d;
}

qint64 WholeOf(const QJsonObject& o, const char* key, const QString& path, double max = double(kMaxDraftAmount)) {
    // Values within the 10^12 default are whole and exact in a double, so the cast loses nothing.
    return static_cast<qint64>(NumberOf(o, key, path, max, true));
}

// The draft as it will be stored, read and checked in one pass.
struct CheckedDraft {
    qint64 factorId = 0;
    qint64 discount = 0;
    qint64 liqPos = 0, liqCash = 0, liqWallet = 0;
    qint64 customerId = 0;
    // Header columns first, then customer columns, in table order; SaveDraftInvoice binds them by
    // name.
    QList<QPair<QString, QString>> texts;  // column, value
    QList<QMap<QString, QString>> items;   // column, value
};

CheckedDraft ReadDraft(const QJsonObject& data, const QSqlDatabase& db) {
    CheckedDraft d;
    // Every header member must be present, even when empty. The first one missing names the
    // refusal.
    for (const char* key : {"factorId", "discount", "description", "addr", "bill", "table", "custcount", "sendtyp",
                            "namefamily", "liqPos", "liqCash", "liqWallet", "customer", "items"})
        if (!data.contains(QLatin1String(key))) throw Refused{QLatin1String(key)};

    d.factorId = WholeOf(data, "factorId", QString());
    // 0 asks for a new factor. A positive id must name an existing Factor row of type 1, or the
    // draft is refused.
    if (d.factorId > 0) {
        QSqlQuery q = Exec(db, QStringLiteral("select ID from Factor where ID=:ID and FC_FactorType=1"),
                           {{"ID", d.factorId}});
        if (!q.next()) throw Refused{QStringLiteral("factorId")};
    }
    // Unlike the payment amounts below, the discount may be an empty text, which counts as 0.
    d.discount = static_cast<qint64>(NumberOf(data, "discount", QString(), double(kMaxDraftAmount), true, true));
    // TextOf also accepts numbers, so a table given as 5 is stored as "5".
    for (const TextMember& m : kHeaderTexts) d.texts.append(qMakePair(QString(QLatin1String(m.column)), TextOf(data, m.key, QString())));
    d.liqPos = WholeOf(data, "liqPos", QString());
    d.liqCash = WholeOf(data, "liqCash", QString());
    d.liqWallet = WholeOf(data, "liqWallet", QString());

    if (!data.value(QLatin1String("customer")).isObject()) throw Refused{QStringLiteral("customer")};
    const QJsonObject cust = data.value(QLatin1String("customer")).toObject();
    const QString cpath = QStringLiteral("customer.");
    if (!cust.contains(QLatin1String("id"))) throw Refused{cpath + QLatin1String("id")};
    // All customer members are checked for presence before any of them is read, so a missing
    // member is named before a member of the wrong type.
    for (const TextMember& m : kCustomerTexts)
        if (!cust.contains(QLatin1String(m.key))) throw Refused{cpath + QLatin1String(m.key)};
    d.customerId = WholeOf(cust, "id", cpath);
    for (const TextMember& m : kCustomerTexts) d.texts.append(qMakePair(QString(QLatin1String(m.column)), TextOf(cust, m.key, cpath)));

    if (!data.value(QLatin1String("items")).isArray()) throw Refused{QStringLiteral("items")};
    const QJsonArray items = data.value(QLatin1String("items")).toArray();
    if (items.isEmpty() || items.size() > kMaxDraftItems) throw Refused{QStringLiteral("items")};
    // One prepared lookup is reused for every item. finish() below releases each result before the
    // next bind.
    QSqlQuery goods = Prepare(db, QStringLiteral("select ID from Stuff where ID=:ID"));
    long double total = 0;  // price × qty of the lines so far
    QList<QPair<QString, qint64>> missing;  // goods unknown here: named together after every item
    for (int i = 0; i < items.size(); ++i) {
        const QString ipath = QStringLiteral("items[%1].").arg(i);
        if (!items.at(i).isObject()) throw Refused{QStringLiteral("items[%1]").arg(i)};
        const QJsonObject it = items.at(i).toObject();
        for (const char* key : {"id", "name", "qty", "price", "dis", "tax", "note", "catId", "catName"})
            if (!it.contains(QLatin1String(key))) throw Refused{ipath + QLatin1String(key)};
        QMap<QString, QString> row;
        const qint64 id = WholeOf(it, "id", ipath);
        goods.bindValue(QStringLiteral(":ID"), id);
        ExecPrepared(goods);
        const bool known = goods.next();
        goods.finish();
        // WholeOf has already refused negatives, so this refuses id 0. The lookup above runs
        // first, but its result is not used when this throws.
        if (id <= 0) throw Refused{ipath + QLatin1String("id")};
        // Unknown goods do not stop the loop, so the refusal can name all of them. A later item
        // with a fault of another kind still throws first.
        if (!known) missing.append({TextOf(it, "name", ipath), id});
        row.insert(QStringLiteral("stuffId"), QString::number(id));
        const double qty = NumberOf(it, "qty", ipath, kMaxDraftQty, false);
        if (qty <= 0) throw Refused{ipath + QLatin1String("qty")};
        // The stored text is the sender's own, only trimmed, not the parsed number: "2.50" stays
        // "2.50".
        row.insert(QStringLiteral("qty"), TextOf(it, "qty", ipath).trimmed());
        const double price = NumberOf(it, "price", ipath, double(kMaxDraftAmount), false);
        // A line, and the lines together, stay within the largest amount, so that no sum of the
        // factor (tax of up to 100 % on top) can overflow.
        const long double line = static_cast<long double>(price) * qty;
        // Example: price 10^9 × qty 2000 = 2×10^12 is more than 10^12, so the line is refused as
        // its qty. The running total is bounded the same way, and long double keeps the product
        // exact enough for both tests.
        if (line > kMaxDraftAmount) throw Refused{ipath + QLatin1String("qty")};
        total += line;
        if (total > kMaxDraftAmount) throw Refused{QStringLiteral("items[%1]").arg(i)};
        row.insert(QStringLiteral("price"), TextOf(it, "price", ipath).trimmed());
        // Only checked, as 0..100 with empty allowed; the text below is what gets stored. The same
        // holds for tax.
        NumberOf(it, "dis", ipath, 100, false, true);
        row.insert(QStringLiteral("dis"), TextOf(it, "dis", ipath).trimmed());
        NumberOf(it, "tax", ipath, 100, false, true);
        row.insert(QStringLiteral("tax"), TextOf(it, "tax", ipath).trimmed());
        for (const char* key : kItemTexts) row.insert(QLatin1String(key), TextOf(it, key, ipath));
        d.items.append(row);
    }
    // Goods unknown here are reported only after every item has passed its other checks. Their
    // text replaces the standard prefix.
    if (!missing.isEmpty()) throw Refused{QStringLiteral("items"), MissingGoodsText(missing)};
    return d;
}

// Reads a stored text as a number; what cannot be read is 0.
double StoredNumber(const QVariant& v) {
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) && d >= 0 ? d : 0;
}

// Truncates and caps: "12.9" gives 12, and anything above kMaxDraftAmount gives kMaxDraftAmount.
qint64 WholePart(const QVariant& v) {
    const double d = std::trunc(StoredNumber(v));
    return d > double(kMaxDraftAmount) ? kMaxDraftAmount : static_cast<qint64>(d);
}

// The arithmetic below treats the result as thousandths of a unit: it multiplies by the price and
// divides by 1000.
qint64 QtyMilli(const QVariant& v) { return desk::CountMilli(std::min(StoredNumber(v), kMaxDraftQty)); }

qint64 PercentOf(const QVariant& v) { return desk::PercentMicro(std::min(StoredNumber(v), 1000.0)); }

// Percents are held in millionths: 9 % is 9,000,000, and dividing by 100 × 10^6 gives 0.09.
constexpr Wide kPercentDen = Wide(100) * 1'000'000;

}  // namespace

QString DraftRefusalText(const QString& member) {
    return QStringLiteral("پیش فاکتور دریافتی معتبر نیست: ") + member;
}

QString ValidateDraft(const QJsonObject& data, const QSqlDatabase& db) {
    try {
        // The checked draft is discarded; only the refusal matters here.
        ReadDraft(data, db);
        return {};
    } catch (const Refused& r) {
        return r.text.isEmpty() ? DraftRefusalText(r.member) : r.text;
    }
}

QString SaveDraftInvoice(const QJsonObject& data, const QSqlDatabase& db) {
    CheckedDraft d;
    try {
        // Reading and checking come before the transaction, so a refused draft writes nothing.
        d = ReadDraft(data, db);
    } catch (const Refused& r) {
        return r.text.isEmpty() ? DraftRefusalText(r.member) : r.text;
    }
    WriteTransaction tx(db);
    // Makes sure row 0 exists, so the update below always has exactly one row to change.
    Exec(db, QStringLiteral("insert into invoice_drafts(id) select 0 where not exists "
                            "(select 1 from invoice_drafts where id = 0)"));
    QSqlQuery head = Prepare(db, QStringLiteral(
        "update invoice_drafts set factorId=:factorId,discount=:discount,description=:description,addr=:addr,"
        "bill=:bill,tableNo=:tableNo,custcount=:custcount,sendtyp=:sendtyp,cust_id=:cust_id,"
        "cust_fullcode=:cust_fullcode,cust_ldr=:cust_ldr,cust_dpt=:cust_dpt,cust_dtd=:cust_dtd,"
        "cust_name=:cust_name,cust_grp=:cust_grp,cust_mobile=:cust_mobile,cust_bale=:cust_bale,"
        "cust_wallet=:cust_wallet,namefamily=:namefamily,liqPos=:liqPos,liqCash=:liqCash,liqWallet=:liqWallet "
        "where id = 0"));
    BindValue(head, QStringLiteral(":factorId"), d.factorId);
    // The discount is bound as text; the ids and payments are bound as numbers.
    BindValue(head, QStringLiteral(":discount"), QString::number(d.discount));
    BindValue(head, QStringLiteral(":cust_id"), d.customerId);
    BindValue(head, QStringLiteral(":liqPos"), d.liqPos);
    BindValue(head, QStringLiteral(":liqCash"), d.liqCash);
    BindValue(head, QStringLiteral(":liqWallet"), d.liqWallet);
    for (const auto& t : d.texts) BindValue(head, QLatin1Char(':') + t.first, t.second);
    ExecPrepared(head);
    // Every line in the table is removed before the new draft's lines are inserted.
    Exec(db, QStringLiteral("delete from invoice_drafts_items"));
    QSqlQuery ins = Prepare(db, QStringLiteral(
        "insert into invoice_drafts_items(stuffId,name,qty,price,dis,tax,note,catId,catName) "
        "values(:stuffId,:name,:qty,:price,:dis,:tax,:note,:catId,:catName)"));
    for (const auto& row : d.items) {
        // Each row holds exactly the nine placeholders: stuffId, qty, price, dis and tax, plus the
        // four item texts. Binding is by name, so QMap's key order does not matter.
        for (auto it = row.begin(); it != row.end(); ++it) BindValue(ins, QLatin1Char(':') + it.key(), it.value());
        ExecPrepared(ins);
    }
    // An exception before this line leaves nothing committed.
    tx.commit();
    return {};
}

std::optional<sales::FactorSave> BuildDraftFactor(const QSqlDatabase& db, const SettingsValues& s,
                                                  const sales::SaleClock& clock) {
    // Makes two passes: the first over lines whose goods exist, for the header totals, and the
    // second over every slot line, for the factor lines.
    QSqlQuery head = Exec(db, QStringLiteral("select * from invoice_drafts where id = 0"));
    if (!head.next()) return std::nullopt;
    auto h = [&head](const char* name) { return head.value(QLatin1String(name)); };
    bool ok = false;
    qint64 factorId = h("factorId").toLongLong(&ok);
    // An unreadable or negative stored id becomes 0, a new factor.
    if (!ok || factorId < 0) factorId = 0;

    // Totals: the terminal's rate on the discounted amount, tax-free goods skipped, goods that
    // are missing here left out.
    const qint64 rate = desk::PercentMicro(s.TaxPercent);
    Wide disSum = 0, taxSum = 0, netSum = 0;
    // The inner join drops lines whose goods no longer exist, so they add nothing to the totals.
    QSqlQuery known = Exec(db, QStringLiteral(
        "select invoice_drafts_items.*,Stuff.STF_WithoutTax from invoice_drafts_items inner join Stuff "
        "on invoice_drafts_items.stuffId = Stuff.ID where invoice_drafts_items.invoiceId = 0"));
    bool any = false;
    while (known.next()) {
        any = true;
        const qint64 price = WholePart(known.value(QStringLiteral("price")));
        // Example: price 12000, qty "1.5" (1500 thousandths) gives gross 18000. A 10 % discount
        // takes off 1800, leaving 16200. A 9 % terminal rate adds 1458, so the net is 17658.
        qint64 gross = desk::TruncRatio(Wide(price) * QtyMilli(known.value(QStringLiteral("qty"))), 1000);
        const qint64 dis = PercentOf(known.value(QStringLiteral("dis")));
        qint64 lineDis = 0, lineTax = 0;
        if (dis > 0) {
            lineDis = desk::TruncRatio(Wide(gross) * dis, kPercentDen);
            gross -= lineDis;
        }
        // Goods with STF_WithoutTax = 1 carry no tax; all others carry the terminal's rate, not
        // the line's own.
        const qint64 r = known.value(QStringLiteral("STF_WithoutTax")).toLongLong() == 1 ? 0 : rate;
        if (r > 0) {
            lineTax = desk::TruncRatio(Wide(gross) * r, kPercentDen);
            gross += lineTax;
        }
        disSum += lineDis;
        taxSum += lineTax;
        netSum += gross;
    }
    if (!any) return std::nullopt;
    // A draft stored before its amounts were bound may not fit; it becomes no factor.
    if (netSum > Wide(2) * kMaxDraftAmount || disSum > kMaxDraftAmount || taxSum > kMaxDraftAmount) {
        WriteErrorLog(QStringLiteral("saveInvoiceDraftToFactor> the draft's amounts do not fit a factor"));
        return std::nullopt;
    }

    sales::FactorSave f;
    f.factorId = factorId;
    f.factorType = 1;
    f.issueReceiptNo = s.VeskTyp == 0;
    f.moveStock = false;
    f.updStatus = 4;
    f.renumberOnEdit = true;
    f.userId = s.UserId;
    f.fundId = s.FundId;
    f.deviceGuid = s.DeviceGUID;

    const qint64 storeId = s.StoreId.toLongLong();
    // The list is wrapped in commas: goods 5 and 9 give ",5,9,". It is cleared when there are no
    // lines.
    QString stuffList = QStringLiteral(",");
    QSqlQuery lines = Exec(db, QStringLiteral("select * from invoice_drafts_items where invoiceId = 0 order by ID"));
    while (lines.next()) {
        const QString stuffId = lines.value(QStringLiteral("stuffId")).toString();
        const qint64 price = WholePart(lines.value(QStringLiteral("price")));
        const double qty = StoredNumber(lines.value(QStringLiteral("qty")));
        const qint64 qtyMilli = QtyMilli(lines.value(QStringLiteral("qty")));
        const qint64 dis = PercentOf(lines.value(QStringLiteral("dis")));
        const qint64 tax = PercentOf(lines.value(QStringLiteral("tax")));
        // Discount and tax are divided once from this product in thousandths, so each truncates
        // only once. Price 12000 × 1500 gives 18,000,000. At 10 % the discount is 18,000,000 ×
        // 10,000,000 / (10^8 × 1000) = 1800. At 9 % the tax is 1620, taken before the discount.
        const Wide base = Wide(price) * qtyMilli;  // price × qty, in thousandths
        const qint64 before = desk::TruncRatio(base, 1000);
        const qint64 lineDis = desk::TruncRatio(base * dis, kPercentDen * 1000);
        const qint64 sum = before - lineDis;
        // The line's own rate on the amount before the discount.
        const qint64 taxPrice = desk::TruncRatio(base * tax, kPercentDen * 1000);
        stuffList += stuffId + QLatin1Char(',');
        f.lines.append({
            col("StuffID", stuffId.toLongLong()), col("CountNo", qty), col("StuffUnit", QString()),
            col("UnitPrice", price), col("RialDiscount", 0), col("PercDiscount", StoredNumber(lines.value(QStringLiteral("dis")))),
            col("PercDiscountPrice", lineDis), col("SumPrice", sum), col("PercStoreMan", 0),
            col("SumPriceAfterStore", sum), col("TaxPrice", taxPrice), col("TaxVal", tax > 0 ? double(s.TaxPercent) : 0.0),
            col("SumPriceAfterTax", sum + taxPrice), col("Des", lines.value(QStringLiteral("note")).toString()),
            col("IsService", 0), col("DiscountPrice", lineDis), col("KolNo", 0), col("FinalCount", qty),
            col("StorePrice", 0), col("StoreID", storeId), col("SubStoreID", 0), col("SumPriceBeforeDis", before),
            col("TotalUnit", QString()), col("DateStr", clock.date), col("TimeStr", clock.time), col("UserID", s.UserId),
        });
    }
    if (f.lines.isEmpty()) stuffList.clear();

    const qint64 discount = WholePart(h("discount"));
    const qint64 liqPos = h("liqPos").toLongLong();
    const qint64 liqCash = h("liqCash").toLongLong();
    const qint64 sumPrice = static_cast<qint64>(netSum);
    // What is still owed: the net of the known lines less the POS and cash payments. Example:
    // 17658 − (10000 + 7658) = 0, which marks the factor settled through FC_IsLiq.
    const qint64 mande = sumPrice - (liqPos + liqCash);
    f.columns = {
        col("FC_AccGrp", h("cust_grp").toString()), col("FC_Exchange", 1), col("FC_LDR", h("cust_ldr").toString()),
        col("FC_DPT", h("cust_dpt").toString()), col("FC_DTD", h("cust_dtd").toString()), col("FC_NDTD", 0),
        col("FC_AccCode", h("cust_fullcode").toString()), col("FC_DocNo", 0), col("FC_SaveHalfDoc", 1),
        col("FC_LiqTime", 0), col("FC_LiqTyp", 0), col("FC_LiqDate", QString()), col("FC_SendSms", 0),
        col("FC_DeliveryDate", QString()), col("FC_Des", h("description").toString()), col("FC_HavaleSum", 0),
        col("FC_PosSum", liqPos), col("FC_NaghdSum", liqCash), col("FC_ChequeSum", 0), col("FC_Mande", mande),
        col("FC_Mojodi", 0), col("FC_Inc1", 0), col("FC_Inc1Price", 0), col("FC_Inc1Sum", 0), col("FC_Inc2", 0),
        col("FC_Inc2Price", 0), col("FC_Inc2Sum", 0), col("FC_Dec1", 0), col("FC_Dec1Price", 0), col("FC_Dec1Sum", 0),
        col("FC_Dec2", 0), col("FC_Dec2Price", 0), col("FC_Dec2Sum", 0), col("FC_SumPriceTax", qint64(taxSum)),
        col("FC_SumPriceDis", qint64(disSum) + discount), col("FC_SumPrice", sumPrice), col("FC_StuffList", stuffList),
        col("FC_ServiceList", QString()), col("FC_VisitorList", QString()), col("FC_Driver", 0),
        col("FC_Mobile", h("cust_mobile").toString()), col("FC_Car", QString()), col("FC_Pelak", QString()),
        col("FC_TransDes", QString()), col("FC_Addr", h("addr").toString()), col("FC_SumPriceDisRow", qint64(disSum)),
        col("FC_SumPriceDisFactor", discount), col("FC_NameFamily", h("cust_name").toString()),
        col("FC_IsLiq", mande > 0 ? 0 : 1),
    };
    f.newOnly = {col("factorSaveTyp", 1)};
    f.editOnly = {col("FC_RemainFactor", QVariant()), col("factorEditTyp", 1)};
    return f;
}

std::optional<sales::SavedFactor> saveInvoiceDraftToFactor(const DraftConversionEnv& env) {
    std::optional<sales::SavedFactor> saved;
    try {
        // One clock reading serves both the line dates and the write.
        const sales::SaleClock clock = env.clock ? env.clock() : sales::SaleClock::Now();
        auto f = BuildDraftFactor(env.db, env.settings, clock);
        if (!f) return std::nullopt;
        const QSqlDatabase db = env.db;
        // The draft is taken with the factor: a second request finds nothing to convert.
        f->beforeCommit = [](const sales::SavedFactor&, const QSqlDatabase& tx) { desk::ClearWebDraft(tx); };
        saved = sales::WriteFactor(std::move(*f), clock, env.db);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("saveInvoiceDraftToFactor> ") + e.text());
        return std::nullopt;
    } catch (const sales::SaveRefused& e) {
        WriteErrorLog(QStringLiteral("saveInvoiceDraftToFactor> ") + e.text());
        return std::nullopt;
    }
    // Printing runs only after the write. A print failure is logged, and the saved factor is still
    // returned.
    if (env.print) {
        try {
            env.print(saved->id);
        } catch (const std::exception& e) {
            WriteErrorLog(QStringLiteral("saveInvoiceDraftToFactor> ") + QString::fromUtf8(e.what()));
        }
    }
    return saved;
}

}  // namespace tolka::webshell
