#include "waiter/WaiterOrder.h"

#include "common/ErrorLog.h"
#include "common/Jalali.h"
#include "desk/LineMath.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "waiter/WaiterJson.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <cmath>
#include <limits>
#include <mutex>

namespace tolka::waiter {

namespace {

using Wide = __int128;

// Amounts and counts a phone may send; anything beyond is not an order but a broken or hostile
// request, and the whole basket is refused.
constexpr qint64 kMaxAmount = 1'000'000'000'000'000;  // 10^15
constexpr double kMaxCount = 1'000'000;
constexpr double kMaxPercent = 1000;

const QString kEmptyBasket = QStringLiteral("سبد سفارش خالی است");
const QString kNoEditRight = QStringLiteral("شما سطح دسترسی لازم جهت ویرایش فاکتور را ندارید");
const QString kRemainder = QStringLiteral("مانده مبلغ سفارش باید صفر و یا مساوی با مبلغ سفارش باشد");
const QString kWaiterNotFound = QStringLiteral("گارسون در سیستم یافت نشد");
const QString kWaiterUnknown = QStringLiteral("گارسون شناسایی نشد");
const QString kNoCustomer = QStringLiteral("حساب تفضیلی مشتری به حساب کاربری شما تخصیص داده نشده است");
const QString kDeleted = QStringLiteral("فاکتور فوق از سیستم حذف شده است!");
const QString kSaveFailed = QStringLiteral("عملیات با خطا مواجه شد");
const QString kStoreBusy = QStringLiteral("سیستم در حال ثبت اطلاعات دیگری است و سفارش ثبت نشد، لطفا چند لحظه بعد مجددا ارسال نمایید");
// The same submission key came with another order: what was saved under it is not this.
const QString kKeyReused = QStringLiteral("این سفارش با شناسه ارسال سفارش دیگری رسیده است و ثبت نشد، لطفا مجددا ارسال نمایید");
const QString kTotalDiffers = QStringLiteral("مبلغ سفارش با جمع مبلغ کالاهای سبد برابر نیست، لطفا سبد سفارش را مجددا بررسی نمایید");

// Days a submission key is kept: far longer than a phone retries an unanswered order.
constexpr int kOrderKeyDays = 7;

// A value no order can hold; `message` names the member, its line and the value.
struct Malformed {
    QString message;
};

QString ValueText(const rapidjson::Value& v) {
    if (v.IsString()) return QString::fromUtf8(v.GetString(), v.GetStringLength()).left(40);
    if (v.IsInt64()) return QString::number(v.GetInt64());
    if (v.IsUint64()) return QString::number(v.GetUint64());
    if (v.IsNumber()) return QString::number(v.GetDouble(), 'g', 17);
    if (v.IsBool()) return v.GetBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("null");
}

// `row` 0 is the header, n the n-th element after it.
[[noreturn]] void Invalid(const char* key, int row, const rapidjson::Value* v) {
    const QString where = row > 0 ? QStringLiteral(" ردیف %1").arg(row) : QString();
    throw Malformed{QStringLiteral("مقدار «%1»%2 سفارش صحیح نمی باشد: %3")
                        .arg(QLatin1String(key), where, v ? ValueText(*v) : QString())};
}

bool IsIntegerText(const QString& t) {
    int i = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
    if (i >= t.size()) return false;
    for (; i < t.size(); ++i)
        if (!t.at(i).isDigit() || t.at(i).unicode() > 127) return false;
    return true;
}

const rapidjson::Value* Member(const rapidjson::Value& obj, const char* key) {
    const auto it = obj.FindMember(key);
    return it == obj.MemberEnd() ? nullptr : &it->value;
}

// A whole number: a JSON integer, an integral JSON real, or a text holding an integer.
// Missing gives `missing`, anything else that is not a number gives `unconvertible`; a number
// outside 0..10^15 makes the basket malformed.
qint64 ReadInt(const rapidjson::Value& obj, const char* key, qint64 missing, qint64 unconvertible, int row = 0) {
    const rapidjson::Value* v = Member(obj, key);
    if (!v) return missing;
    qint64 n = 0;
    if (v->IsInt64()) {
        n = v->GetInt64();
    } else if (v->IsNumber()) {
        const double d = v->GetDouble();
        if (std::fabs(d) > double(kMaxAmount)) Invalid(key, row, v);
        if (d != std::trunc(d)) return unconvertible;
        n = static_cast<qint64>(d);
    } else if (v->IsString()) {
        const QString t = QString::fromUtf8(v->GetString(), v->GetStringLength()).trimmed();
        bool ok = false;
        n = t.toLongLong(&ok);
        if (!ok) {
            if (IsIntegerText(t)) Invalid(key, row, v);  // digits, but too many of them
            return unconvertible;
        }
    } else {
        return unconvertible;
    }
    if (n < 0 || n > kMaxAmount) Invalid(key, row, v);
    return n;
}

// A real: a JSON number or a text holding one; missing or not a number gives 0.
double ReadReal(const rapidjson::Value& obj, const char* key, double limit, int row) {
    const rapidjson::Value* v = Member(obj, key);
    if (!v) return 0;
    double d = 0;
    if (v->IsNumber()) {
        d = v->GetDouble();
    } else if (v->IsString()) {
        bool ok = false;
        d = QString::fromUtf8(v->GetString(), v->GetStringLength()).trimmed().toDouble(&ok);
        if (!ok) return 0;
    } else {
        return 0;
    }
    if (!std::isfinite(d) || d < 0 || d > limit) Invalid(key, row, v);
    return d;
}

QString ReadText(const rapidjson::Value& obj, const char* key) {
    const rapidjson::Value* v = Member(obj, key);
    if (!v) return {};
    if (v->IsString()) return QString::fromUtf8(v->GetString(), v->GetStringLength());
    if (v->IsInt64()) return QString::number(v->GetInt64());
    if (v->IsNumber()) return GeneralNumber(v->GetDouble());
    if (v->IsBool()) return v->GetBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Percent-decoding that keeps '+' (the app encodes blanks as %20).
QString Decoded(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

qint64 Checked(Wide v) {
    if (v < 0 || v > kMaxAmount) throw Malformed{kEmptyBasket};
    return static_cast<qint64>(v);
}

struct Header {
    qint64 factorId = 0, gId = 0, sumPrice = 0, pos = 0, cash = 0, prePaid = 0, tableNo = 0, tableCount = 0;
    QString orderDes, custName, custMobile, posBackNo, orderKey;
};

// The app's submission key: up to 64 letters, digits, "-" or "_"; anything else is no order.
QString ReadOrderKey(const rapidjson::Value& h) {
    const QString key = ReadText(h, "orderKey").trimmed();
    bool ok = key.size() <= 64;
    for (const QChar c : key)
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))) ok = false;
    if (!ok) Invalid("orderKey", 0, Member(h, "orderKey"));
    return key;
}

// Guests 1 to 1000 and tables 0 to 9999, as the order dialog takes them; a missing guest count
// is one guest.
constexpr qint64 kMaxGuests = 1000;
constexpr qint64 kMaxTableNo = 9999;

Header ReadHeader(const rapidjson::Value& h) {
    Header out;
    out.factorId = ReadInt(h, "factorId", 0, 0);
    out.gId = ReadInt(h, "gId", 0, 0);
    out.sumPrice = ReadInt(h, "sumPrice", 0, 0);
    out.pos = ReadInt(h, "pos", 0, 0);
    out.cash = ReadInt(h, "cash", 0, 0);
    out.prePaid = ReadInt(h, "prePaidPrice", 0, 0);
    out.tableNo = ReadInt(h, "tableNo", 0, 0);
    if (out.tableNo > kMaxTableNo) Invalid("tableNo", 0, Member(h, "tableNo"));
    out.tableCount = ReadInt(h, "tableCount", 1, 1);
    if (out.tableCount < 1 || out.tableCount > kMaxGuests) Invalid("tableCount", 0, Member(h, "tableCount"));
    out.orderDes = Decoded(ReadText(h, "orderDes"));
    out.custName = Decoded(ReadText(h, "custName"));
    out.custMobile = ReadText(h, "custMobile");
    out.posBackNo = ReadText(h, "posBackNo");
    out.orderKey = ReadOrderKey(h);
    return out;
}

struct Line {
    qint64 id = 0;
    qint64 countMilli = 0;
    qint64 pprice = 0;
    double dis = 0, tax = 0;
    qint64 gross = 0, discount = 0, taxAmount = 0;
    QString partUnit, totalUnit;
};

QPair<QString, QVariant> col(const char* name, const QVariant& v) { return {QLatin1String(name), v}; }

void SetColumn(sales::ColumnValues& cols, const char* name, const QVariant& v) {
    for (auto& c : cols)
        if (c.first == QLatin1String(name)) {
            c.second = v;
            return;
        }
    cols.append(col(name, v));
}

std::string ListAnswer(const char* result, const QStringList& ids) {
    JsonWriter w;
    w.beginObject().key("result").text(QByteArray(result)).key("list").text(ids.join(QLatin1Char(','))).endObject();
    return w.take();
}

}  // namespace

qint64 CountMilli(double count) { return desk::CountMilli(count); }

qint64 PercentMicro(long double percent) { return desk::PercentMicro(percent); }

qint64 TruncGross(qint64 unitPrice, qint64 countMilli) { return desk::TruncRatio(Wide(unitPrice) * countMilli, 1000); }

qint64 TruncPercentOf(qint64 amount, qint64 percentMicro) {
    return desk::TruncRatio(Wide(amount) * percentMicro, Wide(100'000'000));
}

qint64 StoredPrice(const QVariant& value) {
    if (value.isNull()) return 0;
    bool ok = false;
    if (value.typeId() != QMetaType::Double) {
        const qint64 n = value.toLongLong(&ok);
        if (ok) return n;
    }
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return 0;
    return desk::RoundRatio(desk::CountMilli(d), 1000);
}

qint64 WaiterUnitPrice(qint64 price, qint64 discountMicro, qint64 taxMicro) {
    if (discountMicro > 0) price -= TruncPercentOf(price, discountMicro);
    if (taxMicro > 0) price += TruncPercentOf(price, taxMicro);
    return price;
}

namespace {

// What the phone sent, read and checked for form, before the store is asked anything.
struct Submission {
    Header h;
    QList<Line> lines;  // without the lines of id 0 or count 0
};

Submission ReadSubmission(const rapidjson::Value& order) {
    Submission out;
    if (!order.IsArray() || order.Size() < 2) throw Malformed{kEmptyBasket};
    for (rapidjson::SizeType i = 0; i < order.Size(); ++i) {
        const rapidjson::Value& e = order[i];
        if (!e.IsObject()) continue;
        if (i == 0) {
            out.h = ReadHeader(e);
            continue;
        }
        const int row = int(i);
        Line l;
        l.id = ReadInt(e, "id", 0, 0, row);
        l.countMilli = CountMilli(ReadReal(e, "qty", kMaxCount, row));
        l.pprice = ReadInt(e, "pprice", 0, 0, row);
        l.dis = ReadReal(e, "dis", kMaxPercent, row);
        l.tax = ReadReal(e, "tax", kMaxPercent, row);
        if (l.id == 0 || l.countMilli == 0) continue;
        out.lines.append(l);
    }
    return out;
}

// SHA-256 of what a submission asks to be saved: the factor, the header, the payments and the
// lines as sent. "prePaidPrice" is left out: the store's own payments count, not the phone's.
QString Fingerprint(const Submission& s) {
    QByteArray c;
    const auto add = [&c](const QByteArray& v) {
        c += v;
        c += '\x1f';
    };
    const Header& h = s.h;
    for (const qint64 n : {h.factorId, h.gId, h.sumPrice, h.pos, h.cash, h.tableNo, h.tableCount})
        add(QByteArray::number(n));
    for (const QString* t : {&h.orderDes, &h.custName, &h.custMobile, &h.posBackNo}) add(t->toUtf8().toPercentEncoding());
    for (const Line& l : s.lines) {
        c += '\x1e';
        for (const qint64 n : {l.id, l.countMilli, l.pprice, PercentMicro(l.dis), PercentMicro(l.tax)})
            add(QByteArray::number(n));
    }
    return QString::fromLatin1(QCryptographicHash::hash(c, QCryptographicHash::Sha256).toHex());
}

// The first pass over an order: the header's rules, then every line against the goods as they
// are now. `refusal` is set when the order is answered without saving.
struct PricedOrder {
    Header h;
    QList<Line> lines;
    Wide discountTotal = 0, taxTotal = 0;
    qint64 total = 0;  // as the server prices it
    std::optional<std::string> refusal;
};

// A line of the factor being edited, by goods, with the count not yet claimed by this order.
struct StoredLine {
    qint64 pprice = 0, disMicro = 0, taxMicro = 0, countMilli = 0;
    QString partUnit, totalUnit;
};

PricedOrder PriceOrder(Submission sub, int editFactor, const OrderEnv& env) {
    PricedOrder out;
    const SettingsValues& s = env.settings;
    out.h = sub.h;
    const Header& h = out.h;
    if (env.sessionGarsonId >= 0 && h.gId != env.sessionGarsonId) {
        out.refusal = ErrorAnswer(kWaiterUnknown);
        return out;
    }
    if (editFactor == 0 && h.factorId != 0) {
        out.refusal = ErrorAnswer(kNoEditRight);
        return out;
    }
    QStringList removed, priceChanged, discountChanged, taxChanged;
    Wide total = 0;
    try {
        const QSqlDatabase db = Db();
        // What was paid before is what the store holds for the factor, never the phone's figure.
        qint64 paidBefore = 0;
        QHash<qint64, QList<StoredLine>> storedLines;
        if (h.factorId != 0) {
            QSqlQuery f = Exec(db, QStringLiteral("select FC_PosSum,FC_NaghdSum from Factor where ID=:id and updStatus <> 3"),
                               {{"id", h.factorId}});
            if (f.next()) paidBefore = IntOf(f.value(0)) + IntOf(f.value(1));
            f.finish();
            QSqlQuery l = Exec(db, QStringLiteral("select StuffID,UnitPrice,PercDiscount,TaxVal,FinalCount,StuffUnit,TotalUnit "
                                                  "from StuffList where FactorID=:id"),
                               {{"id", h.factorId}});
            while (l.next())
                storedLines[IntOf(l.value(0))].append({StoredPrice(l.value(1)), PercentMicro(RealOf(l.value(2))),
                                                       PercentMicro(RealOf(l.value(3))), CountMilli(RealOf(l.value(4))),
                                                       l.value(5).toString(), l.value(6).toString()});
        }
        const qint64 now = h.pos + h.cash;
        if (now != 0 && now + paidBefore != h.sumPrice) {
            out.refusal = ErrorAnswer(kRemainder);
            return out;
        }

        QSqlQuery goods = Prepare(db, QStringLiteral(
            "select s.STF_SalePrice,s.STF_BarcodePerc,s.STF_WithoutTax,pu.STFD_Name,tu.STFD_Name from Stuff s "
            "left join StuffDetails pu on pu.ID=s.STF_PartUnit left join StuffDetails tu on tu.ID=s.STF_TotalUnit "
            "where s.ID=:ID"));
        goods.setForwardOnly(true);
        for (Line l : sub.lines) {
            const QString id = QString::number(l.id);
            qint64 price = 0, disMicro = 0, taxMicro = 0;
            goods.bindValue(QStringLiteral(":ID"), l.id);
            ExecPrepared(goods);
            if (goods.next()) {
                price = StoredPrice(goods.value(0));
                disMicro = PercentMicro(goods.value(1).toDouble());
                bool withoutOk = false;
                const qint64 without = goods.value(2).toLongLong(&withoutOk);
                const bool taxed = (withoutOk ? without : 0) != 1 && env.taxSwitch;
                taxMicro = taxed ? PercentMicro(s.TaxPercent) : 0;
                l.partUnit = goods.value(3).toString();
                l.totalUnit = goods.value(4).toString();
                goods.finish();
                if (price != l.pprice) priceChanged << id;
                if (disMicro != PercentMicro(l.dis)) discountChanged << id;
                if (taxMicro != PercentMicro(l.tax)) taxChanged << id;
            } else {
                goods.finish();
                // Goods gone from the menu stay on the order they were sold on: an edit keeps such
                // a line at its stored price, up to its stored count.
                StoredLine* kept = nullptr;
                for (StoredLine& st : storedLines[l.id])
                    if (st.pprice == l.pprice && st.disMicro == PercentMicro(l.dis) && st.taxMicro == PercentMicro(l.tax) &&
                        st.countMilli >= l.countMilli)
                        kept = &st;
                if (!kept) {
                    removed << id;
                    continue;
                }
                kept->countMilli -= l.countMilli;
                price = kept->pprice;
                disMicro = kept->disMicro;
                taxMicro = kept->taxMicro;
                l.partUnit = kept->partUnit;
                l.totalUnit = kept->totalUnit;
            }

            // The line as the goods stand now; equal to the phone's values once nothing changed.
            const qint64 g = Checked(Wide(price) * l.countMilli / 1000);
            const qint64 d = disMicro > 0 ? TruncPercentOf(g, disMicro) : 0;
            const qint64 t = taxMicro > 0 ? TruncPercentOf(g - d, taxMicro) : 0;
            out.discountTotal += d;
            out.taxTotal += t;
            // The phone totals count × shown unit price and truncates once.
            total += Wide(WaiterUnitPrice(price, disMicro, taxMicro)) * l.countMilli;
            Checked(total / 1000);

            // The StuffList row comes from the phone's own values.
            l.gross = Checked(Wide(l.pprice) * l.countMilli / 1000);
            l.discount = l.dis > 0 ? TruncPercentOf(l.gross, PercentMicro(l.dis)) : 0;
            l.taxAmount = l.tax > 0 ? TruncPercentOf(l.gross - l.discount, PercentMicro(l.tax)) : 0;
            out.lines.append(l);
        }
        Checked(out.discountTotal);
        Checked(out.taxTotal);
    } catch (const Malformed& m) {
        out.refusal = ErrorAnswer(m.message);
        return out;
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("saveFactorGarson> ") + e.text());
        out.refusal = ErrorAnswer(kSaveFailed);
        return out;
    }
    if (!removed.isEmpty()) out.refusal = ListAnswer("2", removed);
    else if (!priceChanged.isEmpty()) out.refusal = ListAnswer("3", priceChanged);
    else if (!discountChanged.isEmpty()) out.refusal = ListAnswer("4", discountChanged);
    else if (!taxChanged.isEmpty()) out.refusal = ListAnswer("5", taxChanged);
    else if (out.lines.isEmpty()) out.refusal = ErrorAnswer(kEmptyBasket);
    out.total = desk::TruncRatio(total, 1000);
    return out;
}

std::mutex g_purgeLock;
QString g_keysPurgedOn;  // the day old submission keys were last removed

bool KeysPurgeDue(const QString& today) {
    std::lock_guard l(g_purgeLock);
    return g_keysPurgedOn != today;
}

void KeysPurged(const QString& today) {
    std::lock_guard l(g_purgeLock);
    g_keysPurgedOn = today;
}

// The first answer to a submission key of this waiter when it came with the same order; a
// refusal when the key came with another order (or from another waiter); nothing when the key
// is new. A key stored before fingerprints were kept answers as it did.
std::optional<std::string> AnswerOfKey(const QSqlDatabase& db, const QString& key, qint64 garsonId,
                                       const QString& fingerprint) {
    QSqlQuery q = Exec(db, QStringLiteral("select garsonId, answer, fingerprint from WaiterOrderKeys where orderKey=:k"),
                       {{"k", key}});
    if (!q.next()) return std::nullopt;
    if (q.value(0).toLongLong() != garsonId) return ErrorAnswer(kSaveFailed);
    const QString stored = q.value(2).toString();
    if (!stored.isEmpty() && stored != fingerprint) return ErrorAnswer(kKeyReused);
    return q.value(1).toString().toStdString();
}

}  // namespace

std::string StoreBusyAnswer() {
    JsonWriter w;
    w.beginObject().key("result").text(QByteArray("0")).key("msg").text(kStoreBusy).key("retry").text(QByteArray("1")).endObject();
    return SpacedAfterResult(w.take());
}

bool IsStoreBusy(const DbError& e) {
    const QString t = e.text().toLower();
    return t.contains(QLatin1String("database is locked")) || t.contains(QLatin1String("database is busy"));
}

std::optional<qint64> PricedOrderTotal(const rapidjson::Value& order, const OrderEnv& env) {
    try {
        const PricedOrder p = PriceOrder(ReadSubmission(order), 1, env);
        if (p.refusal) return std::nullopt;
        return p.total;
    } catch (const Malformed&) {
        return std::nullopt;
    }
}

std::string saveFactorGarson(const rapidjson::Value& order, int editFactor, qint64 posId, const OrderEnv& env) {
    if (!order.IsArray() || order.Size() < 2) return ErrorAnswer(kEmptyBasket);
    const SettingsValues& s = env.settings;
    Submission sub;
    try {
        sub = ReadSubmission(order);
    } catch (const Malformed& m) {
        return ErrorAnswer(m.message);
    }
    // A submission seen before answers as it did then, whatever changed in the store since; the
    // same key with another order is refused, and nothing is saved under it.
    const QString key = sub.h.orderKey;
    const QString fingerprint = key.isEmpty() ? QString() : Fingerprint(sub);
    const qint64 keyOwner = env.sessionGarsonId >= 0 ? env.sessionGarsonId : sub.h.gId;
    try {
        if (!key.isEmpty())
            if (auto first = AnswerOfKey(Db(), key, keyOwner, fingerprint)) return *first;
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("saveFactorGarson> ") + e.text());
        return ErrorAnswer(kSaveFailed);
    }

    PricedOrder priced = PriceOrder(std::move(sub), editFactor, env);
    if (priced.refusal) return *priced.refusal;
    const Header& h = priced.h;
    const QList<Line>& lines = priced.lines;
    const Wide discountTotal = priced.discountTotal, taxTotal = priced.taxTotal;
    if (h.sumPrice != priced.total) return ErrorAnswer(kTotalDiffers);

    const auto answerOf = [&s](const sales::SavedFactor& saved) {
        const qint64 billNo = s.VeskTyp != 0 ? saved.factorNo : saved.fishNo;
        JsonWriter w;
        w.beginObject()
            .key("result").text(QByteArray("1"))
            .key("msg").text(QByteArray())
            .key("factorId").text(QString::number(saved.id))
            .key("factorNo").text(QString::number(saved.factorNo))
            .key("billNo").text(QString::number(billNo))
            .endObject();
        return w.take();
    };

    sales::SavedFactor saved;
    try {
        const QSqlDatabase db = Db();
        QSqlQuery g = Exec(db, QStringLiteral("select custLDR,custDPT,custDTD,custAccName,custAccGrp from Garsons where id=:id"),
                           {{"id", h.gId}});
        if (!g.next()) return ErrorAnswer(kWaiterNotFound);
        const QString ldr = g.value(0).toString(), dpt = g.value(1).toString(), dtd = g.value(2).toString();
        const QString accName = g.value(3).toString();
        bool grpOk = false;
        const qint64 grp = g.value(4).toLongLong(&grpOk);
        const qint64 accGrp = (grpOk && !g.value(4).isNull()) ? grp : 1;
        g.finish();
        if (ldr.isEmpty()) return ErrorAnswer(kNoCustomer);
        // A waiter edits only what the waiter channel saved for that waiter, never a desk sale.
        if (h.factorId != 0 &&
            !OneValue(db, QStringLiteral("select 1 from Factor where ID=:id and factorSaveTyp=2 and FC_GarsonID=:g"),
                      {{"id", h.factorId}, {"g", h.gId}})
                 .isValid())
            return ErrorAnswer(kDeleted);

        sales::FactorSave f;
        f.factorId = h.factorId;
        f.factorType = 1;
        f.issueReceiptNo = s.VeskTyp == 0;
        f.moveStock = false;
        f.refuseDeleted = true;
        f.deletedMessage = kDeleted;
        f.userId = s.UserId;
        f.fundId = s.FundId;
        f.deviceGuid = s.DeviceGUID;
        // The ceiling counts what the reader takes now; earlier payments of an edited order
        // are already in the day's sum when the order is from today.
        f.cardLimit = {posId, h.pos};

        const qint64 remain = h.sumPrice - h.pos - h.cash;
        f.columns = {
            col("FC_AccGrp", accGrp), col("FC_Exchange", 1), col("FC_LDR", ldr), col("FC_DPT", dpt), col("FC_DTD", dtd),
            col("FC_NDTD", 0), col("FC_AccCode", ldr + dpt + dtd), col("FC_DocNo", 0), col("FC_SaveHalfDoc", 1),
            col("FC_LiqTime", 0), col("FC_LiqTyp", 0), col("FC_LiqDate", QString()), col("FC_SendSms", 0),
            col("FC_DeliveryDate", QString()), col("FC_Des", h.orderDes.trimmed()), col("FC_HavaleSum", 0),
            col("FC_PosSum", h.pos), col("FC_NaghdSum", h.cash), col("FC_ChequeSum", 0), col("FC_Mande", remain),
            col("FC_Mojodi", 0), col("FC_Inc1", 0), col("FC_Inc1Price", 0), col("FC_Inc1Sum", 0), col("FC_Inc2", 0),
            col("FC_Inc2Price", 0), col("FC_Inc2Sum", 0), col("FC_Dec1", 0), col("FC_Dec1Price", 0),
            col("FC_Dec1Sum", 0), col("FC_Dec2", 0), col("FC_Dec2Price", 0), col("FC_Dec2Sum", 0),
            col("FC_SumPriceTax", static_cast<qint64>(taxTotal)), col("FC_SumPriceDis", static_cast<qint64>(discountTotal)),
            col("FC_SumPrice", h.sumPrice), col("FC_StuffList", QString()), col("FC_ServiceList", QString()),
            col("FC_VisitorList", QString()), col("FC_Driver", 0), col("FC_Mobile", h.custMobile), col("FC_Car", QString()),
            col("FC_Pelak", QString()), col("FC_TransDes", QString()), col("FC_Addr", QString()),
            col("FC_SumPriceDisRow", static_cast<qint64>(discountTotal)), col("FC_SumPriceDisFactor", 0),
            col("FC_NameFamily", h.custName), col("FC_IsLiq", remain > 0 ? 0 : 1), col("posId", posId),
            col("factorCust", accName), col("FC_TableNo", QString::number(h.tableNo)), col("FC_CustCount", h.tableCount),
            col("FC_GarsonID", h.gId), col("posBackNo", h.posBackNo),
        };
        f.newOnly = {col("factorSaveTyp", 2)};
        f.editOnly = {col("FC_RemainFactor", QVariant()), col("factorEditTyp", 2)};
        // An edit: the stored payments and this call's make the order's whole payments.
        f.onEdit = [h](const sales::StoredFactor& stored, sales::FactorSave& save) {
            // The payments rule against what the store holds now, inside the save's transaction.
            if (h.pos + h.cash != 0 && h.pos + h.cash + stored.posSum + stored.cashSum != h.sumPrice)
                throw sales::SaveRefused(kRemainder);
            const qint64 pos = h.pos + stored.posSum;
            const qint64 cash = h.cash + stored.cashSum;
            const qint64 rest = h.sumPrice - pos - cash;
            SetColumn(save.columns, "FC_PosSum", pos);
            SetColumn(save.columns, "FC_NaghdSum", cash);
            SetColumn(save.columns, "FC_Mande", rest);
            SetColumn(save.columns, "FC_IsLiq", rest > 0 ? 0 : 1);
        };

        const qint64 storeId = s.StoreId.toLongLong();
        for (const Line& l : lines) {
            const double count = double(l.countMilli) / 1000.0;
            const qint64 net = l.gross - l.discount;
            f.lines.append({
                col("StuffID", l.id), col("CountNo", count), col("StuffUnit", l.partUnit), col("UnitPrice", l.pprice),
                col("RialDiscount", 0), col("PercDiscount", l.dis), col("PercDiscountPrice", l.discount),
                col("SumPrice", net), col("PercStoreMan", 0), col("SumPriceAfterStore", net),
                col("TaxPrice", l.taxAmount), col("TaxVal", l.tax > 0 ? l.tax : 0.0),
                col("SumPriceAfterTax", net + l.taxAmount), col("Des", QString()), col("IsService", 0),
                col("DiscountPrice", l.discount), col("KolNo", 0), col("FinalCount", count), col("StorePrice", 0),
                col("StoreID", storeId), col("SubStoreID", 0), col("SumPriceBeforeDis", l.gross),
                col("TotalUnit", l.totalUnit), col("DateStr", env.clock.date), col("TimeStr", env.clock.time),
                col("UserID", s.UserId),
            });
        }
        // Old keys go with the first order of the day: the delete reads every key, and at every
        // order it held the writer queue (the desk's save behind it) for a whole week's keys.
        const bool purgeKeys = !key.isEmpty() && KeysPurgeDue(env.clock.date);
        if (!key.isEmpty()) {
            const QString today = env.clock.date;
            f.beforeCommit = [&, today](const sales::SavedFactor& done, const QSqlDatabase& tx) {
                if (purgeKeys) Exec(tx, QStringLiteral("delete from WaiterOrderKeys where createdDate < :d"),
                                    {{"d", JalaliStepDays(today, kOrderKeyDays, false)}});
                Exec(tx, QStringLiteral("insert into WaiterOrderKeys(orderKey,garsonId,factorId,answer,createdDate,fingerprint) "
                                        "values(:k,:g,:f,:a,:d,:fp)"),
                     {{"k", key}, {"g", h.gId}, {"f", done.id}, {"a", QString::fromStdString(answerOf(done))}, {"d", today},
                      {"fp", fingerprint}});
            };
        }
        // Phones take turns here, in the order they came, rather than in SQLite's busy wait, which
        // sleeps and retries and lets one order wait a second behind a dozen others.
        static FifoLock orderWrites;
        FifoLock::Turn turn(orderWrites);
        saved = sales::WriteFactor(std::move(f), env.clock, db);
        if (purgeKeys) KeysPurged(env.clock.date);
    } catch (const sales::SaveRefused& e) {
        return ErrorAnswer(e.text());
    } catch (const DbError& e) {
        // The same submission, committed meanwhile by a request that overtook this one.
        if (!key.isEmpty()) {
            try {
                if (auto first = AnswerOfKey(Db(), key, keyOwner, fingerprint)) return *first;
            } catch (const DbError&) {
            }
        }
        WriteErrorLog(QStringLiteral("saveFactorGarson> ") + e.text());
        if (IsStoreBusy(e)) return StoreBusyAnswer();
        return ErrorAnswer(kSaveFailed);
    } catch (const std::invalid_argument&) {
        return ErrorAnswer(kSaveFailed);
    }

    if (env.printFactor) env.printFactor(saved.id);
    if (env.startUpload) env.startUpload();
    return answerOf(saved);
}

}  // namespace tolka::waiter
