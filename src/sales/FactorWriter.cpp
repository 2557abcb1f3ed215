/*
 * Writes a sales factor and its lines for every saving channel inside one WriteTransaction.
 * WriteFactor reads the stored row when rewriting, checks the card reader's daily ceiling, takes
 * the receipt and factor numbers, moves stock, writes the factor row and then its StuffList lines,
 * and commits before FactorSignals() announces the ID. Statement texts come from a per-thread
 * cache keyed by column names, and values are bound by position in the columns' order.
 * TakeNextFishNo, NextFactorNo and CardLimitRefusal work within the caller's transaction;
 * ProposeFishNo only reads the newest factor.
 */
#include "sales/FactorWriter.h"

#include "common/Jalali.h"
#include "store/Database.h"
#include "store/SqlValues.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

namespace tolka::sales {

SaleClock SaleClock::Now() {
    // One reading of the clock for the date and the time, so a save at midnight cannot mix days.
    const QDateTime now = QDateTime::currentDateTime();
    return {JalaliDateText(now.date()), TimeText(now.time())};
}

namespace {

// Runs a statement with its named values to the end; throws DbError on failure.
void run(const QSqlDatabase& db, const QString& sql, std::initializer_list<Binding> binds = {}) {
    Statement st(db, sql);
    for (const auto& [name, value] : binds) st.bind(name, SqlValue(value));
    st.exec();
}

QString insertSql(const QString& table, const ColumnValues& cols) {
    QStringList names, params;
    for (const auto& c : cols) {
        names << c.first;
        params << QLatin1Char(':') + c.first;
    }
    // Columns A,B give "insert into T(A,B) values(:A,:B)"; names go into the text unquoted, so
    // only code constants may be passed.
    return QStringLiteral("insert into %1(%2) values(%3)").arg(table, names.join(QLatin1Char(',')),
                                                              params.join(QLatin1Char(',')));
}

QString updateSql(const QString& table, const ColumnValues& cols) {
    QStringList sets;
    for (const auto& c : cols) sets << c.first + QStringLiteral("=:") + c.first;
    // The row's ID is the last placeholder, after every column, so its positional bind goes at
    // cols.size() + 1.
    return QStringLiteral("update %1 set %2 where ID = :FactorRowID").arg(table, sets.join(QLatin1Char(',')));
}

// The statement texts of this thread by the columns they write: the texts are built once, not
// at every save (a factor row has some 70 columns).
const QString& cachedSql(const QString& table, const ColumnValues& cols, bool update) {
    // Three maps hold the texts: other tables' inserts (0), Factor inserts (1) and updates (2).
    // The update map ignores the table name, so it can hold texts for one table only, Factor in
    // WriteFactor.
    thread_local QHash<QStringList, QString> texts[3];
    QStringList names;
    names.reserve(cols.size());
    for (const auto& c : cols) names << c.first;
    QHash<QStringList, QString>& byNames = texts[update ? 2 : table == QLatin1String("Factor") ? 1 : 0];
    auto it = byNames.find(names);
    if (it == byNames.end()) {
        // Past 64 column sets the map is dropped whole. The returned reference lasts only until
        // the next call on this thread, so the caller must use it at once, as WriteFactor does
        // when it builds the Statement.
        if (byNames.size() > 64) byNames.clear();
        it = byNames.insert(names, update ? updateSql(table, cols) : insertSql(table, cols));
    }
    return *it;
}

// By position: the statement names its placeholders in the columns' order.
void bindAll(Statement& st, const ColumnValues& cols) {
    // Positions are 1-based: column i binds to placeholder i + 1.
    for (int i = 0; i < cols.size(); ++i) st.bind(i + 1, cols[i].second);
}

}  // namespace

qint64 TakeNextFishNo(const QSqlDatabase& db, const SaleClock& clock) {
    int timeWork = 0;
    qint64 n = 0;
    QString fishDate;
    {
        // The read is finished and closed before Settings is updated; DbError is thrown if the row
        // is missing.
        Statement q(db, QStringLiteral("select timeWork,fishNo,fishDate from Settings"));
        if (!q.next()) throw DbError(QStringLiteral("The Settings table has no row"));
        timeWork = static_cast<int>(q.intAt(0));
        n = q.intAt(1);
        fishDate = q.textAt(2);
    }

    // timeWork 0 ends the working day at midnight; any other value becomes a time through
    // HalfHourText, with seconds appended to keep the HH:mm:ss width of clock.time.
    const QString boundary = timeWork == 0 ? QStringLiteral("00:00:00")
                                           : HalfHourText(static_cast<quint8>(timeWork)) + QStringLiteral(":00");
    if (n == 0) run(db, QStringLiteral("update Settings set fishNo=:fishNo"), {{"fishNo", 0}});
    // A blank fishDate is set to today, so today's first sale past the boundary restarts the
    // numbering.
    if (fishDate.isEmpty()) {
        run(db, QStringLiteral("update Settings set fishDate=:fishDate"), {{"fishDate", clock.date}});
        fishDate = clock.date;
    }
    // Fixed-width texts: comparing them as text compares them in time.
    if (clock.time > boundary && clock.date >= fishDate) {
        // Example: boundary 00:00:00, fishDate today, time 09:15:00. The test holds, so n goes 0
        // then 1. fishDate is stored as today stepped by JalaliStepDays, so later sales today fall
        // below it and count on 2, 3, …
        n = 0;
        run(db, QStringLiteral("update Settings set fishDate=:fishDate"),
             {{"fishDate", JalaliStepDays(clock.date, 1, true)}});
    }
    ++n;
    run(db, QStringLiteral("update Settings set fishNo=:fishNo"), {{"fishNo", n}});
    return n;
}

// The highest FC_FactorNo of this type, found by the descending LIMIT 1 read, plus one; numbers of
// other types do not count.
qint64 NextFactorNo(const QSqlDatabase& db, int factorType) {
    return IntOf(OneValue(db, QStringLiteral("select FC_FactorNo from Factor where FC_FactorType = :type "
                                             "Order by FC_FactorNo DESC LIMIT 1"),
                          {{"type", factorType}})) + 1;
}

std::optional<QString> CardLimitRefusal(const QSqlDatabase& db, qint64 posId, qint64 amount, const QString& date) {
    if (posId <= 0) return std::nullopt;
    qint64 limit = 0;
    QString name;
    {
        Statement q(db, QStringLiteral("select PBnk_DailyPrice,PBnk_DispName from PosBank where ID=:ID"));
        q.bind(1, posId);
        if (q.next()) {
            limit = q.intAt(0);
            name = q.textAt(1);
        }
    }
    // An ID missing from PosBank leaves limit at 0, so it is treated like a reader with no
    // ceiling.
    if (limit <= 0) return std::nullopt;
    const qint64 taken = IntOf(OneValue(db, QStringLiteral("select sum(FC_PosSum) as posSum from Factor "
                                                           "where FC_DateCreated=:FC_DateCreated and posId=:posId"),
                                        {{"FC_DateCreated", date}, {"posId", posId}}));
    // Only passing the ceiling refuses. Example: with limit 5,000,000 and 4,800,000 already taken
    // on that FC_DateCreated, an amount of 200,000 reaches it exactly and passes, while 300,000 is
    // refused.
    if (amount + taken > limit)
        return QStringLiteral("سقف تراکنش روزانه دستگاه کارتخوان ") + name + QStringLiteral(" ") +
               QStringLiteral("به اتمام رسیده است");
    return std::nullopt;
}

QString ProposeFishNo(const QSqlDatabase& db, int veskTyp) {
    // Any terminal kind but 0 proposes "0", the same split FactorNumberConditions makes between
    // factor and receipt numbers.
    if (veskTyp != 0) return QStringLiteral("0");
    // The newest factor, read backwards from the end ("+": not every factor by its type).
    Statement q(db, QStringLiteral("select FC_FishNo,FC_EndFishNo from Factor where +FC_FactorType = 1 "
                                   "ORDER BY ID DESC LIMIT 1"));
    if (!q.next()) return QStringLiteral("1");
    // The earlier terminal left the end mark empty: such a factor ends no working day.
    const QVariant mark = q.valueAt(1);
    bool ok = true;
    // A NULL mark counts as 0 and numbering continues. Text that is not a number sets ok false
    // and, like 1, restarts at "1". Example: newest FC_FishNo 41 with mark 0 proposes "42".
    const qint64 end = mark.isNull() ? 0 : mark.toLongLong(&ok);
    if (!ok || end == 1) return QStringLiteral("1");
    return QString::number(q.intAt(0) + 1);
}

SavedFactor WriteFactor(FactorSave save, const SaleClock& clock, const QSqlDatabase& db) {
    WriteTransaction tx(db);
    SavedFactor out;
    const bool editing = save.factorId != 0;

    if (editing) {
        QString sql = QStringLiteral("select FC_FactorNo,FC_FishNo,FC_PosSum,FC_NaghdSum from Factor where ID=:ID");
        // With refuseDeleted, a factor with updStatus 3 reads as missing and turns into
        // SaveRefused with the channel's text instead of DbError.
        if (save.refuseDeleted) sql += QStringLiteral(" and updStatus <> 3");
        StoredFactor stored;
        {
            Statement q(db, sql);
            q.bind(1, save.factorId);
            if (!q.next()) {
                if (save.refuseDeleted) throw SaveRefused(save.deletedMessage);
                throw DbError(QStringLiteral("factor %1 not found").arg(save.factorId));
            }
            stored = {q.intAt(0), q.intAt(1), q.intAt(2), q.intAt(3)};
        }
        out.factorNo = stored.factorNo;
        out.fishNo = stored.fishNo;
        // save is a by-value copy, so onEdit may rewrite its columns for this write without
        // touching the caller's FactorSave.
        if (save.onEdit) save.onEdit(stored, save);
    }

    // Inside the transaction: two channels cannot both pass the ceiling with one amount each.
    if (save.cardLimit.posId > 0)
        if (auto refusal = CardLimitRefusal(db, save.cardLimit.posId, save.cardLimit.amount, clock.date))
            throw SaveRefused(*refusal);

    // Numbers are taken after the ceiling check, so a refused save never reaches the Settings
    // counter. A rewrite keeps its stored numbers unless renumberOnEdit is set.
    if (!editing) {
        out.fishNo = save.issueReceiptNo ? TakeNextFishNo(db, clock) : 0;
        out.factorNo = NextFactorNo(db, save.factorType);
    } else if (save.renumberOnEdit) {
        out.factorNo = NextFactorNo(db, save.factorType);
    }

    if (editing && save.moveStock) {
        // Give the old lines' stock back before the new lines take theirs.
        QList<StockMove> back;
        {
            // Old lines are collected and the read closed before Stuff is updated.
            Statement old(db, QStringLiteral("select StuffID,FinalCount from StuffList where FactorID = :id"));
            old.bind(1, save.factorId);
            while (old.next()) back.append({old.intAt(0), old.realAt(1)});
        }
        Statement give(db, QStringLiteral("update Stuff set STF_Remain=STF_Remain+:StuffCount where ID=:ID"));
        for (const StockMove& m : back) {
            give.bind(1, m.finalCount).bind(2, m.stuffId).exec();
            give.reset();
        }
    }
    // Taking runs after any give-back, so rewriting with the same stock moves nets to no change in
    // STF_Remain.
    if (save.moveStock) {
        Statement take(db, QStringLiteral("update Stuff set STF_Remain=STF_Remain-:StuffCount where ID=:ID"));
        for (const StockMove& m : save.stock) {
            try {
                take.bind(1, m.finalCount).bind(2, m.stuffId).exec();
            } catch (const DbError&) {
                // one line's stock failing does not stop the sale
            }
            take.reset();
        }
    }

    ColumnValues cols;
    // 14 covers the writer's own columns: 11 on insert, at most 8 on update.
    cols.reserve(14 + save.columns.size() + (editing ? save.editOnly.size() : save.newOnly.size()));
    if (editing) {
        cols << qMakePair(QStringLiteral("FC_DateModified"), QVariant(clock.date))
             << qMakePair(QStringLiteral("FC_TimeModified"), QVariant(clock.time))
             << qMakePair(QStringLiteral("FC_UserModified"), QVariant(save.userId))
             << qMakePair(QStringLiteral("FC_FactorType"), QVariant(save.factorType));
        if (save.renumberOnEdit) cols << qMakePair(QStringLiteral("FC_FactorNo"), QVariant(out.factorNo));
    } else {
        cols << qMakePair(QStringLiteral("FC_DateCreated"), QVariant(clock.date))
             << qMakePair(QStringLiteral("FC_TimeCreated"), QVariant(clock.time))
             << qMakePair(QStringLiteral("FC_UserCreated"), QVariant(save.userId))
             << qMakePair(QStringLiteral("FC_FactorType"), QVariant(save.factorType))
             << qMakePair(QStringLiteral("FC_FactorNo"), QVariant(out.factorNo))
             << qMakePair(QStringLiteral("FC_FishNo"), QVariant(out.fishNo))
             << qMakePair(QStringLiteral("GUID"), QVariant(save.deviceGuid))
             << qMakePair(QStringLiteral("FC_FundID"), QVariant(save.fundId));
    }
    cols << qMakePair(QStringLiteral("FC_DocDate"), QVariant(clock.date))
         << qMakePair(QStringLiteral("FC_DateStr"), QVariant(clock.date))
         << qMakePair(QStringLiteral("updStatus"), QVariant(save.updStatus != 0 ? save.updStatus : (editing ? 2 : 1)));
    // Channel columns follow the writer's own, so a channel must not repeat those names.
    cols += save.columns;
    cols += editing ? save.editOnly : save.newOnly;

    {
        // The ordered column names are the cache key: a channel that writes the same columns
        // reuses one text.
        Statement write(db, cachedSql(QStringLiteral("Factor"), cols, editing));
        bindAll(write, cols);
        if (editing) write.bind(int(cols.size()) + 1, save.factorId);  // :FactorRowID, after the columns
        write.exec();
        out.id = editing ? save.factorId : write.lastInsertId();
    }

    if (editing) {
        // A rewrite deletes every old line and writes the current ones afresh under the same
        // factor ID.
        run(db, QStringLiteral("delete from StuffList where FactorID = :id"), {{"id", out.id}});
    } else {
        // The receipt number is read back so that out.fishNo is what the row holds.
        out.fishNo = IntOf(OneValue(db, QStringLiteral("select FC_FishNo from Factor where ID = :id"), {{"id", out.id}}));
    }

    if (!save.lines.isEmpty()) {
        ColumnValues first = save.lines.first();
        first << qMakePair(QStringLiteral("FactorID"), QVariant(out.id))
              << qMakePair(QStringLiteral("Factor_No"), QVariant(out.factorNo))
              << qMakePair(QStringLiteral("FactorType"), QVariant(save.factorType));
        // Every line has the same columns: one statement, bound once per line.
        Statement line(db, cachedSql(QStringLiteral("StuffList"), first, false));
        // own counts the channel's columns per line; the three added columns bind at own + 1 to
        // own + 3.
        const int own = int(first.size()) - 3;
        for (const ColumnValues& l : std::as_const(save.lines)) {
            // Only the count is checked, but the first line's names shape the statement, so every
            // line must list the same columns in the same order.
            if (l.size() != own) throw DbError(QStringLiteral("a factor's lines differ in their columns"));
            for (int i = 0; i < own; ++i) line.bind(i + 1, l[i].second);
            line.bind(own + 1, out.id).bind(own + 2, out.factorNo).bind(own + 3, qint64(save.factorType));
            line.exec();
            line.reset();
        }
    }
    if (save.beforeCommit) save.beforeCommit(out, db);
    tx.commit();
    // Emitted only after commit, so no receiver sees an uncommitted factor.
    emit FactorSignals().written(out.id);
    return out;
}

FactorEvents& FactorSignals() {
    // Whichever thread asks first (a waiter's order may), the object belongs to the main thread.
    static FactorEvents* events = [] {
        auto* e = new FactorEvents;
        if (QCoreApplication* app = QCoreApplication::instance()) e->moveToThread(app->thread());
        return e;
    }();
    return *events;
}

}  // namespace tolka::sales
