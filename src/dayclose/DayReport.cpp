/*
 * Builds a working day's sales report from the store and turns it to and from JSON. ReadDayReport
 * runs a fixed set of queries, each made by queryText and bound by bindsOf to the day's start
 * date, end date and boundary time. From them it fills one DayReport: totals, card reader sums,
 * sales channels, 24 hour slots, goods and their groups, edits, held drafts and late edits of
 * factors from closed days. DayReportQueries hands out the same texts and binds. DayReportToJson
 * and DayReportFromJson write and read the format-1 object stored with each closing.
 */
#include "dayclose/DayReport.h"

#include "store/Database.h"
#include "store/SqlValues.h"
#include "sync/FactorUpload.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <optional>

namespace tolka::dayclose {

QString DeskChannelName() { return QStringLiteral("صندوق"); }
QString WebChannelName() { return QStringLiteral("پیش نویس وب"); }
// A waiter's channel label is a fixed prefix followed by the waiter's name.
QString WaiterChannelName(const QString& waiter) { return QStringLiteral("گارسون: ") + waiter; }

// Card takings are the sum over readers. Each reader's sum covers only factors with a nonzero card
// amount, grouped by posId.
qint64 DayReport::card() const {
    qint64 s = 0;
    for (const NamedFigure& r : readers) s += r.sum;
    return s;
}

// An edit from 120000 to 100000 adds -20000.
qint64 DayReport::lateNetChange() const {
    qint64 s = 0;
    for (const LateChange& c : lateChanges) s += c.newNet - c.oldNet;
    return s;
}

qint64 DayReport::lateCashChange() const {
    qint64 s = 0;
    // Each cashChange is new cash minus old cash, taken from the edit record.
    for (const LateChange& c : lateChanges) s += c.cashChange;
    return s;
}

namespace {

// The moment pairs compare as row values, so the range is one scan of ix_Factor_Created.
QString range(const QString& a, const char* date, const char* time) {
    // Moments compare as date-then-time pairs, which only works when dates and times have a fixed
    // text width. The range is half-open: with day date D, end date E and boundary B, a factor at
    // exactly (D, B) belongs to the day before, and one at (E, B) belongs to this day.
    return QStringLiteral("(%1.%2, %1.%3) > (:dayFrom, :dayBoundary) and (%1.%2, %1.%3) <= (:dayTo, :dayBoundary)")
        .arg(a, QLatin1String(date), QLatin1String(time));
}

// Sales of the day; a factor marked deleted (3) is left out as the recent-factors list does.
QString sales(const QString& a) {
    // "+": the day's moments choose the index; by its type the store would read every factor.
    return QStringLiteral("+%1.FC_FactorType = 1 and ifnull(%1.updStatus, 0) <> 3 and ").arg(a) +
           range(a, "FC_DateCreated", "FC_TimeCreated");
}

// The order here sets the order DayReportQueries returns. QueryCount is only the loop bound and
// has no text.
enum Query { Totals, Readers, Channels, Hours, Goods, Edited, Held, Late, QueryCount };

QString queryText(Query q) {
    const QString f = QStringLiteral("f");
    switch (q) {
    case Totals:
        // ReadDayReport reads these thirteen columns by index. Unpaid is clamped per factor before
        // summing, so overpayment on one factor does not hide a shortfall on another: 10000 over
        // on one and 4000 short on another gives 4000. An edited factor is one with a nonblank
        // FC_DateModified. Status 4 counts as accepted; statuses 1 to 3 count as waiting below
        // maxTries and as given up at or above it.
        return QStringLiteral(
                   "select count(*), sum(ifnull(f.FC_SumPrice,0)), sum(ifnull(f.FC_SumPriceDisRow,0)), "
                   "sum(ifnull(f.FC_SumPriceDisFactor,0)), sum(ifnull(f.FC_SumPriceTax,0)), sum(ifnull(f.FC_NaghdSum,0)), "
                   "sum(ifnull(f.FC_WalletSum,0)), sum(max(0, ifnull(f.FC_SumPrice,0) - ifnull(f.FC_NaghdSum,0) - "
                   "ifnull(f.FC_PosSum,0) - ifnull(f.FC_WalletSum,0))), sum(ifnull(f.FC_DateModified,'') <> ''), "
                   "sum(f.updStatus = 4), sum(f.updStatus > 0 and f.updStatus < 4 and f.updTry < :maxTries), "
                   "sum(f.updStatus > 0 and f.updStatus < 4 and f.updTry >= :maxTries), sum(ifnull(f.FC_NaghdSum,0) <> 0) "
                   "from Factor f where ") +
               sales(f);
    case Readers:
        // Factors with no posId fall under reader 0.
        return QStringLiteral("select ifnull(f.posId,0), count(*), sum(f.FC_PosSum) from Factor f where ") + sales(f) +
               QStringLiteral(" and ifnull(f.FC_PosSum,0) <> 0 group by ifnull(f.posId,0)");
    case Channels:
        // factorSaveTyp 1 is the web channel and 2 is a waiter, split by FC_GarsonID; any other
        // value, null included, counts at the desk.
        return QStringLiteral("select case f.factorSaveTyp when 1 then 1 when 2 then 2 else 0 end as ch, "
                              "case when f.factorSaveTyp = 2 then ifnull(f.FC_GarsonID,0) else 0 end as waiter, "
                              "count(*), sum(ifnull(f.FC_SumPrice,0)) from Factor f where ") +
               sales(f) + QStringLiteral(" group by ch, waiter");
    case Hours:
        // The hour is the first two characters of the creation time, so the time text must start
        // with "HH".
        return QStringLiteral("select cast(substr(f.FC_TimeCreated,1,2) as integer) as h, count(*), "
                              "sum(ifnull(f.FC_SumPrice,0)) from Factor f where ") +
               sales(f) + QStringLiteral(" group by h");
    case Goods:
        // The left join keeps lines whose stuff row is gone; their blank name gets a numbered
        // label later.
        return QStringLiteral("select s.StuffID, sum(ifnull(s.FinalCount,0)), sum(ifnull(s.SumPrice,0)), g.STF_Name, "
                              "ifnull(g.STF_GRP,0) from Factor f join StuffList s on s.FactorID = f.ID "
                              "left join Stuff g on g.ID = s.StuffID where ") +
               sales(f) + QStringLiteral(" group by s.StuffID");
    case Edited:
        // The count is of distinct factors having edit records, while the sum adds every record's
        // change, so a factor edited twice contributes both changes.
        return QStringLiteral("select count(distinct e.factorId), sum(e.newSumPrice - e.oldSumPrice) from FactorEdits e "
                              "join Factor f on f.ID = e.factorId where ") +
               sales(f);
    case Held:
        // Drafts are filtered by their creation moment only, with no type or status test.
        return QStringLiteral("select count(*), sum(ifnull(d.FC_SumPrice,0)) from Factor_Draft d where ") +
               range(QStringLiteral("d"), "FC_DateCreated", "FC_TimeCreated");
    case Late:
        // Edits made during this day or the one before, of factors older than this day.
        return QStringLiteral(
            "select e.factorId, e.createdDate, e.createdTime, e.editDate, e.editTime, e.oldSumPrice, e.newSumPrice, "
            "e.oldNaghdSum, e.newNaghdSum, ifnull(f.FC_FactorNo,0), ifnull(f.FC_FishNo,0) from FactorEdits e "
            "left join Factor f on f.ID = e.factorId where (e.editDate, e.editTime) > (:prevFrom, :dayBoundary) and "
            "(e.editDate, e.editTime) <= (:dayTo, :dayBoundary) and (e.createdDate, e.createdTime) <= (:dayFrom, :dayBoundary) "
            "order by e.ID");
    case QueryCount: break;
    }
    return {};
}

QList<QPair<QString, QVariant>> bindsOf(Query q, const WorkingDay& day) {
    QList<QPair<QString, QVariant>> b{{QStringLiteral(":dayFrom"), day.date},
                                      {QStringLiteral(":dayTo"), day.endDate},
                                      {QStringLiteral(":dayBoundary"), day.boundary}};
    // Only Totals binds maxTries, and only Late binds prevFrom, which is the start date of the
    // working day one step back.
    if (q == Totals) b.append({QStringLiteral(":maxTries"), kMaxUploadTries});
    if (q == Late) b.append({QStringLiteral(":prevFrom"), StepWorkingDay(day, -1).date});
    return b;
}

void bindDay(Statement& st, Query q, const WorkingDay& day) {
    for (const auto& [name, value] : bindsOf(q, day)) st.bind(name.toLatin1().constData(), value);
}

// Names of rows the lists refer to, looked up one by one (a day names few of them).
class Names {
public:
    // `sql` selects the name (and a fallback in a second column when `columns` is 2) of ID ?1.
    Names(const QSqlDatabase& db, const QString& sql, int columns = 1) : db_(db), sql_(sql), columns_(columns) {}
    // Lookups that find nothing are cached as well, as an empty name, so each ID is queried at
    // most once. With two columns, the first nonblank one wins: a reader with a blank display name
    // shows its terminal number.
    QString of(qint64 id) {
        auto it = cache_.constFind(id);
        if (it != cache_.constEnd()) return *it;
        Statement st(db_, sql_);
        st.bind(1, id);
        QString name;
        if (st.next()) {
            for (int c = 0; name.trimmed().isEmpty() && c < columns_; ++c) name = st.textAt(c);
        }
        cache_.insert(id, name.trimmed());
        return name.trimmed();
    }

private:
    QSqlDatabase db_;
    QString sql_;
    int columns_;
    QHash<qint64, QString> cache_;
};

struct ClosedDay {
    QString dayDate, toDate, toTime, closedDate, closedTime;
};

// The closing whose bounds hold the moment, if that day was closed.
std::optional<ClosedDay> closedDayOf(const QSqlDatabase& db, const QString& date, const QString& time) {
    // This uses the same half-open bounds as range, applied to the stored from and to moments of
    // each closing.
    Statement st(db, QStringLiteral("select dayDate, toDate, toTime, closedDate, closedTime from DayClose where "
                                    "(fromDate, fromTime) < (:d, :t) and (toDate, toTime) >= (:d, :t) limit 1"));
    st.bind("d", date).bind("t", time);
    if (!st.next()) return std::nullopt;
    return ClosedDay{st.textAt(0), st.textAt(1), st.textAt(2), st.textAt(3), st.textAt(4)};
}

// The comparison is on text and is strict: the same moment is not after.
bool momentAfter(const QString& d1, const QString& t1, const QString& d2, const QString& t2) {
    return d1 > d2 || (d1 == d2 && t1 > t2);
}

void sortBySum(QList<NamedFigure>& l) {
    // Sorting is descending by sum and stable, so ties keep their query order.
    std::stable_sort(l.begin(), l.end(), [](const NamedFigure& a, const NamedFigure& b) { return a.sum > b.sum; });
}

}  // namespace

// Returns one entry per query, in enum order, each with the same binds ReadDayReport uses.
QList<DayQuery> DayReportQueries(const WorkingDay& day) {
    QList<DayQuery> out;
    for (int q = 0; q < QueryCount; ++q) out.append({queryText(Query(q)), bindsOf(Query(q), day)});
    return out;
}

DayReport ReadDayReport(const QSqlDatabase& db, const WorkingDay& day, const QString& madeDate, const QString& madeTime) {
    DayReport r;
    r.day = day;
    r.madeDate = madeDate;
    r.madeTime = madeTime;
    // An invalid day gives a report holding only the day and the made moment, with every figure at
    // zero.
    if (!day.isValid()) return r;

    {
        Statement st(db, queryText(Totals));
        bindDay(st, Totals, day);
        if (st.next()) {
            r.factorCount = st.intAt(0);
            r.net = st.intAt(1);
            r.lineDiscount = st.intAt(2);
            r.invoiceDiscount = st.intAt(3);
            r.tax = st.intAt(4);
            r.cash = st.intAt(5);
            r.wallet = st.intAt(6);
            r.unpaid = st.intAt(7);
            r.editedCount = st.intAt(8);
            r.uploadAccepted = st.intAt(9);
            r.uploadWaiting = st.intAt(10);
            r.uploadGivenUp = st.intAt(11);
            r.cashCount = st.intAt(12);
        }
        // The identity a receipt shows: net = gross - line discounts - invoice discount + tax.
        r.gross = r.net + r.lineDiscount + r.invoiceDiscount - r.tax;
    }
    {
        Names readers(db, QStringLiteral("select PBnk_DispName, PBnk_TerminalNo from PosBank where ID = ?1"), 2);
        Statement st(db, queryText(Readers));
        bindDay(st, Readers, day);
        while (st.next()) {
            const qint64 id = st.intAt(0);
            QString name = readers.of(id);
            if (name.isEmpty()) name = QStringLiteral("کارتخوان %1").arg(id);
            // For readers the count field holds the number of factors, and qty stays 0.
            r.readers.append({id, name, st.intAt(1), 0, st.intAt(2)});
        }
        sortBySum(r.readers);
    }
    {
        Names waiters(db, QStringLiteral("select dispName, un from Garsons where id = ?1"), 2);
        // Desk and web are always present, even at zero, while waiters appear only when they sold.
        r.desk = {0, DeskChannelName(), 0, 0, 0};
        r.web = {1, WebChannelName(), 0, 0, 0};
        Statement st(db, queryText(Channels));
        bindDay(st, Channels, day);
        while (st.next()) {
            const qint64 ch = st.intAt(0), id = st.intAt(1), count = st.intAt(2), sum = st.intAt(3);
            if (ch == 1) {
                r.web.count += count;
                r.web.sum += sum;
            } else if (ch == 2) {
                QString name = waiters.of(id);
                // A waiter with no name is labelled by their id.
                if (name.isEmpty()) name = QString::number(id);
                r.waiters.append({id, WaiterChannelName(name), count, 0, sum});
            } else {
                r.desk.count += count;
                r.desk.sum += sum;
            }
        }
        sortBySum(r.waiters);
    }
    {
        const int first = day.boundary.left(2).toInt();
        // Slot 0 is the boundary's hour. With boundary "06:00:00", the slots hold hours 6 to 23
        // and then 0 to 5. A sale at hour 2 lands in slot (2 - 6 + 24) % 24 = 20, which holds hour
        // (6 + 20) % 24 = 2.
        for (int i = 0; i < 24; ++i) r.hours.append({(first + i) % 24, 0, 0});
        Statement st(db, queryText(Hours));
        bindDay(st, Hours, day);
        while (st.next()) {
            const int h = int(st.intAt(0));
            // An hour outside 0 to 23, from malformed time text, is dropped.
            if (h < 0 || h > 23) continue;
            HourFigure& slot = r.hours[(h - first + 24) % 24];
            slot.count += st.intAt(1);
            slot.sum += st.intAt(2);
        }
    }
    {
        Names groups(db, QStringLiteral("select STFD_Name from StuffDetails where ID = ?1"));
        QList<NamedFigure> goods;
        QHash<qint64, int> groupAt;
        Statement st(db, queryText(Goods));
        bindDay(st, Goods, day);
        while (st.next()) {
            const qint64 id = st.intAt(0);
            QString name = st.textAt(3).trimmed();
            if (name.isEmpty()) name = QStringLiteral("کالای %1").arg(id);
            const NamedFigure g{id, name, 0, st.realAt(1), st.intAt(2)};
            goods.append(g);
            // Groups are keyed by id, in first-seen order. Group 0, and any group whose name
            // lookup is blank, gets the no-group label. A group's count is the number of distinct
            // goods sold in it, while qty and sum add up those goods' figures.
            const qint64 grp = st.intAt(4);
            auto it = groupAt.constFind(grp);
            if (it == groupAt.constEnd()) {
                QString gname = grp > 0 ? groups.of(grp) : QString();
                if (gname.isEmpty()) gname = QStringLiteral("بدون گروه");
                it = groupAt.insert(grp, int(r.groups.size()));
                r.groups.append({grp, gname, 0, 0, 0});
            }
            NamedFigure& gr = r.groups[*it];
            gr.count += 1;  // goods of the group sold
            gr.qty += g.qty;
            gr.sum += g.sum;
        }
        sortBySum(r.groups);
        // Goods rank by quantity, then by sum, and only the first kTopGoods are kept.
        std::stable_sort(goods.begin(), goods.end(), [](const NamedFigure& a, const NamedFigure& b) {
            return a.qty != b.qty ? a.qty > b.qty : a.sum > b.sum;
        });
        r.topGoods = goods.mid(0, kTopGoods);
    }
    {
        Statement st(db, queryText(Edited));
        bindDay(st, Edited, day);
        if (st.next()) {
            const qint64 logged = st.intAt(0);
            r.editedNetChange = st.intAt(1);
            // Edits saved before the store kept them leave their factors without a record.
            r.editedChangeKnown = logged >= r.editedCount;
        }
    }
    {
        Statement st(db, queryText(Held));
        bindDay(st, Held, day);
        if (st.next()) {
            r.heldCount = st.intAt(0);
            r.heldSum = st.intAt(1);
        }
    }
    {
        // The creation moment is needed only to find the factor's closing; LateChange does not
        // keep it.
        struct Candidate {
            LateChange c;
            QString createdDate, createdTime;
        };
        QList<Candidate> candidates;
        {
            Statement st(db, queryText(Late));
            bindDay(st, Late, day);
            while (st.next()) {
                Candidate k;
                k.c.factorId = st.intAt(0);
                k.createdDate = st.textAt(1);
                k.createdTime = st.textAt(2);
                k.c.editDate = st.textAt(3);
                k.c.editTime = st.textAt(4);
                k.c.oldNet = st.intAt(5);
                k.c.newNet = st.intAt(6);
                // Column 8 is the new cash and column 7 the old cash.
                k.c.cashChange = st.intAt(8) - st.intAt(7);
                k.c.factorNo = st.intAt(9);
                k.c.fishNo = st.intAt(10);
                candidates.append(k);
            }
        }
        for (Candidate& k : candidates) {
            const auto closed = closedDayOf(db, k.createdDate, k.createdTime);
            // An edit at or before its day's closing moment was already part of that closing's
            // figures.
            if (!closed) continue;  // its day is still open: its own report shows the edit
            if (!momentAfter(k.c.editDate, k.c.editTime, closed->closedDate, closed->closedTime)) continue;
            // An edit within this day, or one made after an early closing of the day before.
            const bool inDay = day.contains(k.c.editDate, k.c.editTime);
            // The closed day ends exactly where this day starts, so it is the day before. An edit
            // made after its early closing but before this day began is reported here, since it
            // falls in no later day's range.
            const bool afterEarlyClose = closed->toDate == day.date && closed->toTime == day.boundary;
            if (!inDay && !afterEarlyClose) continue;
            // factorDay names the closed day the factor belongs to.
            k.c.factorDay = closed->dayDate;
            r.lateChanges.append(k.c);
        }
    }
    return r;
}

namespace {

QJsonArray namedToJson(const QList<NamedFigure>& l) {
    QJsonArray a;
    for (const NamedFigure& n : l)
        a.append(QJsonObject{{"id", n.id}, {"name", n.name}, {"count", n.count}, {"qty", n.qty}, {"sum", n.sum}});
    return a;
}

NamedFigure namedFrom(const QJsonObject& o) {
    // Missing keys read as zero or empty.
    return {o.value("id").toInteger(), o.value("name").toString(), o.value("count").toInteger(), o.value("qty").toDouble(),
            o.value("sum").toInteger()};
}

QList<NamedFigure> namedFrom(const QJsonArray& a) {
    QList<NamedFigure> l;
    for (const QJsonValue& v : a) l.append(namedFrom(v.toObject()));
    return l;
}

}  // namespace

QByteArray DayReportToJson(const DayReport& r) {
    QJsonObject o;
    // DayReportFromJson rejects any other format value.
    o["format"] = 1;
    o["day"] = QJsonObject{{"date", r.day.date}, {"boundary", r.day.boundary}, {"endDate", r.day.endDate}};
    o["madeDate"] = r.madeDate;
    o["madeTime"] = r.madeTime;
    o["factorCount"] = r.factorCount;
    o["gross"] = r.gross;
    o["lineDiscount"] = r.lineDiscount;
    o["invoiceDiscount"] = r.invoiceDiscount;
    o["tax"] = r.tax;
    o["net"] = r.net;
    o["editedCount"] = r.editedCount;
    o["editedNetChange"] = r.editedNetChange;
    o["editedChangeKnown"] = r.editedChangeKnown;
    o["heldCount"] = r.heldCount;
    o["heldSum"] = r.heldSum;
    o["cash"] = r.cash;
    o["cashCount"] = r.cashCount;
    o["wallet"] = r.wallet;
    o["unpaid"] = r.unpaid;
    o["readers"] = namedToJson(r.readers);
    // Desk and web are single objects, written through a one-item list.
    o["desk"] = namedToJson({r.desk}).at(0);
    o["web"] = namedToJson({r.web}).at(0);
    o["waiters"] = namedToJson(r.waiters);
    o["groups"] = namedToJson(r.groups);
    o["topGoods"] = namedToJson(r.topGoods);
    o["uploadAccepted"] = r.uploadAccepted;
    o["uploadWaiting"] = r.uploadWaiting;
    o["uploadGivenUp"] = r.uploadGivenUp;
    QJsonArray hours;
    // Each hour is stored as a positional [hour, count, sum] array, in slot order.
    for (const HourFigure& h : r.hours) hours.append(QJsonArray{h.hour, h.count, h.sum});
    o["hours"] = hours;
    QJsonArray late;
    for (const LateChange& c : r.lateChanges)
        late.append(QJsonObject{{"factorId", c.factorId}, {"factorNo", c.factorNo}, {"fishNo", c.fishNo},
                                {"factorDay", c.factorDay}, {"editDate", c.editDate}, {"editTime", c.editTime},
                                {"oldNet", c.oldNet}, {"newNet", c.newNet}, {"cashChange", c.cashChange}});
    o["lateChanges"] = late;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool DayReportFromJson(const QByteArray& json, DayReport* out) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    // On a parse error, a non-object document or another format, *out is left untouched. It is
    // assigned only after every field has been read.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonObject o = doc.object();
    if (o.value("format").toInt() != 1) return false;
    DayReport r;
    const QJsonObject d = o.value("day").toObject();
    r.day = {d.value("date").toString(), d.value("boundary").toString(), d.value("endDate").toString()};
    r.madeDate = o.value("madeDate").toString();
    r.madeTime = o.value("madeTime").toString();
    r.factorCount = o.value("factorCount").toInteger();
    r.gross = o.value("gross").toInteger();
    r.lineDiscount = o.value("lineDiscount").toInteger();
    r.invoiceDiscount = o.value("invoiceDiscount").toInteger();
    r.tax = o.value("tax").toInteger();
    r.net = o.value("net").toInteger();
    r.editedCount = o.value("editedCount").toInteger();
    r.editedNetChange = o.value("editedNetChange").toInteger();
    // A report without this key is taken as fully known.
    r.editedChangeKnown = o.value("editedChangeKnown").toBool(true);
    r.heldCount = o.value("heldCount").toInteger();
    r.heldSum = o.value("heldSum").toInteger();
    r.cash = o.value("cash").toInteger();
    r.cashCount = o.value("cashCount").toInteger();
    r.wallet = o.value("wallet").toInteger();
    r.unpaid = o.value("unpaid").toInteger();
    r.readers = namedFrom(o.value("readers").toArray());
    r.desk = namedFrom(o.value("desk").toObject());
    r.web = namedFrom(o.value("web").toObject());
    r.waiters = namedFrom(o.value("waiters").toArray());
    r.groups = namedFrom(o.value("groups").toArray());
    r.topGoods = namedFrom(o.value("topGoods").toArray());
    r.uploadAccepted = o.value("uploadAccepted").toInteger();
    r.uploadWaiting = o.value("uploadWaiting").toInteger();
    r.uploadGivenUp = o.value("uploadGivenUp").toInteger();
    for (const QJsonValue& v : o.value("hours").toArray()) {
        const QJsonArray h = v.toArray();
        // Short hour arrays read their missing places as zero.
        r.hours.append({h.at(0).toInt(), h.at(1).toInteger(), h.at(2).toInteger()});
    }
    for (const QJsonValue& v : o.value("lateChanges").toArray()) {
        const QJsonObject c = v.toObject();
        r.lateChanges.append({c.value("factorId").toInteger(), c.value("factorNo").toInteger(), c.value("fishNo").toInteger(),
                              c.value("factorDay").toString(), c.value("editDate").toString(), c.value("editTime").toString(),
                              c.value("oldNet").toInteger(), c.value("newNet").toInteger(), c.value("cashChange").toInteger()});
    }
    *out = r;
    return true;
}

}  // namespace tolka::dayclose
