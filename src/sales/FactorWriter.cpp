#include "sales/FactorWriter.h"

#include "common/Jalali.h"
#include "store/Database.h"

#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>

namespace tolka::sales {

SaleClock SaleClock::Now() {
    // One reading of the clock for the date and the time, so a save at midnight cannot mix days.
    const QDateTime now = QDateTime::currentDateTime();
    return {JalaliDateText(now.date()), TimeText(now.time())};
}

namespace {

qint64 intValue(const QVariant& v, qint64 def = 0) {
    if (v.isNull() || !v.isValid()) return def;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : def;
}

// The save's statements, prepared once per connection of this thread and kept by their text:
// preparing them anew cost more than the writes themselves on a fast disk.
struct StatementCache {
    QPointer<QSqlDriver> driver;  // null once the connection's driver is gone
    QHash<QString, QSqlQuery> statements;
};
thread_local QHash<QString, StatementCache> t_statements;

QSqlQuery& cached(const QSqlDatabase& db, const QString& sql) {
    if (!t_statements.contains(db.connectionName()))  // forget connections that are gone
        t_statements.removeIf([](const auto& e) { return e.value().driver.isNull(); });
    StatementCache& c = t_statements[db.connectionName()];
    if (c.driver.isNull() || c.driver != db.driver()) {
        c.statements.clear();
        c.driver = db.driver();
    }
    auto it = c.statements.find(sql);
    if (it == c.statements.end()) it = c.statements.insert(sql, Prepare(db, sql));
    return *it;
}

// Runs a cached statement with its named values; throws DbError on failure.
QSqlQuery& run(const QSqlDatabase& db, const QString& sql, std::initializer_list<Binding> binds = {}) {
    QSqlQuery& q = cached(db, sql);
    for (const auto& [name, value] : binds) BindValue(q, QLatin1Char(':') + QLatin1String(name), value);
    ExecPrepared(q);
    return q;
}

QString insertSql(const QString& table, const ColumnValues& cols) {
    QStringList names, params;
    for (const auto& c : cols) {
        names << c.first;
        params << QLatin1Char(':') + c.first;
    }
    return QStringLiteral("insert into %1(%2) values(%3)").arg(table, names.join(QLatin1Char(',')),
                                                              params.join(QLatin1Char(',')));
}

QString updateSql(const QString& table, const ColumnValues& cols) {
    QStringList sets;
    for (const auto& c : cols) sets << c.first + QStringLiteral("=:") + c.first;
    return QStringLiteral("update %1 set %2 where ID = :FactorRowID").arg(table, sets.join(QLatin1Char(',')));
}

// By position: the statement names its placeholders in the columns' order.
void bindAll(QSqlQuery& q, const ColumnValues& cols) {
    for (int i = 0; i < cols.size(); ++i) q.bindValue(i, SqlValue(cols[i].second));
}

}  // namespace

qint64 TakeNextFishNo(const QSqlDatabase& db, const SaleClock& clock) {
    QSqlQuery& q = run(db, QStringLiteral("select timeWork,fishNo,fishDate from Settings"));
    if (!q.next()) {
        q.finish();
        throw DbError(QStringLiteral("The Settings table has no row"));
    }
    const int timeWork = static_cast<int>(intValue(q.value(0)));
    qint64 n = intValue(q.value(1));
    QString fishDate = q.value(2).toString();
    q.finish();

    const QString boundary = timeWork == 0 ? QStringLiteral("00:00:00")
                                           : HalfHourText(static_cast<quint8>(timeWork)) + QStringLiteral(":00");
    if (n == 0) run(db, QStringLiteral("update Settings set fishNo=:fishNo"), {{"fishNo", 0}});
    if (fishDate.isEmpty()) {
        run(db, QStringLiteral("update Settings set fishDate=:fishDate"), {{"fishDate", clock.date}});
        fishDate = clock.date;
    }
    // Fixed-width texts: comparing them as text compares them in time.
    if (clock.time > boundary && clock.date >= fishDate) {
        n = 0;
        run(db, QStringLiteral("update Settings set fishDate=:fishDate"),
             {{"fishDate", JalaliStepDays(clock.date, 1, true)}});
    }
    ++n;
    run(db, QStringLiteral("update Settings set fishNo=:fishNo"), {{"fishNo", n}});
    return n;
}

qint64 NextFactorNo(const QSqlDatabase& db, int factorType) {
    QSqlQuery& q = run(db, QStringLiteral("select FC_FactorNo,FC_FishNo from Factor where FC_FactorType = :type "
                                          "Order by FC_FactorNo DESC LIMIT 1"),
                       {{"type", factorType}});
    const qint64 next = q.next() ? intValue(q.value(0)) + 1 : 1;
    q.finish();
    return next;
}

std::optional<QString> CardLimitRefusal(const QSqlDatabase& db, qint64 posId, qint64 amount, const QString& date) {
    if (posId <= 0) return std::nullopt;
    QSqlQuery& q = run(db, QStringLiteral("select PBnk_DailyPrice,PBnk_DispName from PosBank where ID=:ID"),
                       {{"ID", posId}});
    const bool found = q.next();
    const qint64 limit = found ? intValue(q.value(0)) : 0;
    const QString name = found ? q.value(1).toString() : QString();
    q.finish();
    if (limit <= 0) return std::nullopt;
    QSqlQuery& s = run(db, QStringLiteral("select sum(FC_PosSum) as posSum from Factor "
                                          "where FC_DateCreated=:FC_DateCreated and posId=:posId"),
                       {{"FC_DateCreated", date}, {"posId", posId}});
    const qint64 taken = s.next() ? intValue(s.value(0)) : 0;
    s.finish();
    if (amount + taken > limit)
        return QStringLiteral("سقف تراکنش روزانه دستگاه کارتخوان ") + name + QStringLiteral(" ") +
               QStringLiteral("به اتمام رسیده است");
    return std::nullopt;
}

QString ProposeFishNo(const QSqlDatabase& db, int veskTyp) {
    if (veskTyp != 0) return QStringLiteral("0");
    QSqlQuery q = Exec(db, QStringLiteral("select ID,FC_FishNo,FC_EndFishNo from Factor where FC_FactorType =1 "
                                          "ORDER BY ID DESC LIMIT 1"));
    if (!q.next()) return QStringLiteral("1");
    bool ok = false;
    const qint64 end = q.value(2).toLongLong(&ok);
    if (!ok || end == 1) return QStringLiteral("1");
    return QString::number(intValue(q.value(1)) + 1);
}

SavedFactor WriteFactor(FactorSave save, const SaleClock& clock, const QSqlDatabase& db) {
    WriteTransaction tx(db);
    SavedFactor out;
    const bool editing = save.factorId != 0;

    if (editing) {
        QString sql = QStringLiteral("select FC_FactorNo,FC_FishNo,FC_PosSum,FC_NaghdSum from Factor where ID=:ID");
        if (save.refuseDeleted) sql += QStringLiteral(" and updStatus <> 3");
        QSqlQuery& q = run(db, sql, {{"ID", save.factorId}});
        if (!q.next()) {
            q.finish();
            if (save.refuseDeleted) throw SaveRefused(save.deletedMessage);
            throw DbError(QStringLiteral("factor %1 not found").arg(save.factorId));
        }
        StoredFactor stored{intValue(q.value(0)), intValue(q.value(1)), intValue(q.value(2)), intValue(q.value(3))};
        q.finish();
        out.factorNo = stored.factorNo;
        out.fishNo = stored.fishNo;
        if (save.onEdit) save.onEdit(stored, save);
    }

    // Inside the transaction: two channels cannot both pass the ceiling with one amount each.
    if (save.cardLimit.posId > 0)
        if (auto refusal = CardLimitRefusal(db, save.cardLimit.posId, save.cardLimit.amount, clock.date))
            throw SaveRefused(*refusal);

    if (!editing) {
        out.fishNo = save.issueReceiptNo ? TakeNextFishNo(db, clock) : 0;
        out.factorNo = NextFactorNo(db, save.factorType);
    } else if (save.renumberOnEdit) {
        out.factorNo = NextFactorNo(db, save.factorType);
    }

    if (editing && save.moveStock) {
        // Give the old lines' stock back before the new lines take theirs.
        QSqlQuery& old = run(db, QStringLiteral("select StuffID,FinalCount from StuffList where FactorID = :id"),
                             {{"id", save.factorId}});
        QList<StockMove> back;
        while (old.next()) back.append({intValue(old.value(0)), old.value(1).toDouble()});
        old.finish();
        for (const StockMove& m : back)
            run(db, QStringLiteral("update Stuff set STF_Remain=STF_Remain+:StuffCount where ID=:ID"),
                {{"StuffCount", m.finalCount}, {"ID", m.stuffId}});
    }
    if (save.moveStock) {
        QSqlQuery& take = cached(db, QStringLiteral("update Stuff set STF_Remain=STF_Remain-:StuffCount where ID=:ID"));
        for (const StockMove& m : save.stock) {
            take.bindValue(QStringLiteral(":StuffCount"), m.finalCount);
            take.bindValue(QStringLiteral(":ID"), m.stuffId);
            take.exec();  // one line's stock failing does not stop the sale
        }
    }

    ColumnValues cols;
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
    cols += save.columns;
    cols += editing ? save.editOnly : save.newOnly;

    QSqlQuery& write = cached(db, editing ? updateSql(QStringLiteral("Factor"), cols)
                                          : insertSql(QStringLiteral("Factor"), cols));
    bindAll(write, cols);
    if (editing) write.bindValue(int(cols.size()), save.factorId);  // :FactorRowID, after the columns
    ExecPrepared(write);
    out.id = editing ? save.factorId : write.lastInsertId().toLongLong();

    if (editing) {
        run(db, QStringLiteral("delete from StuffList where FactorID = :id"), {{"id", out.id}});
    } else {
        QSqlQuery& back = run(db, QStringLiteral("select FC_FishNo from Factor where ID = :id"), {{"id", out.id}});
        out.fishNo = back.next() ? intValue(back.value(0)) : 0;
        back.finish();
    }

    if (!save.lines.isEmpty()) {
        ColumnValues first = save.lines.first();
        first << qMakePair(QStringLiteral("FactorID"), QVariant(out.id))
              << qMakePair(QStringLiteral("Factor_No"), QVariant(out.factorNo))
              << qMakePair(QStringLiteral("FactorType"), QVariant(save.factorType));
        // Every line has the same columns: one statement, bound once per line.
        QSqlQuery& line = cached(db, insertSql(QStringLiteral("StuffList"), first));
        for (ColumnValues l : save.lines) {
            l << qMakePair(QStringLiteral("FactorID"), QVariant(out.id))
              << qMakePair(QStringLiteral("Factor_No"), QVariant(out.factorNo))
              << qMakePair(QStringLiteral("FactorType"), QVariant(save.factorType));
            bindAll(line, l);
            ExecPrepared(line);
        }
    }
    if (save.beforeCommit) save.beforeCommit(out, db);
    tx.commit();
    return out;
}

}  // namespace tolka::sales
