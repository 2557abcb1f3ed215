/*
 * Stores a working day's closing in the DayClose table and reads it back by the day's date.
 * CloseDay checks the day, the counted cash and whether the day has ended before any write. Then,
 * inside one write transaction, it refuses a date that already has a row, reads the day's figures
 * afresh through ReadDayReport and inserts one row holding both summary columns and the whole
 * report as JSON. ReadClosing fetches such a row through readRow.
 */
#include "dayclose/DayClosing.h"

#include "store/Database.h"
#include "store/SqlValues.h"

namespace tolka::dayclose {

QString AlreadyClosedText(const QString& dayDate) {
    return QStringLiteral("روز %1 قبلا بسته شده است").arg(dayDate);
}

namespace {

// readRow reads these columns by position, so a name added or moved here moves its indexes too.
// The summary columns the insert also writes (factorCount, netSum, cashSum, cardSum, cashDiff) are
// not read back: the report comes from figures, and cashDiff is computed from the two cash fields.
const char kColumns[] = "ID, dayDate, fromDate, fromTime, toDate, toTime, expectedCash, countedCash, userId, userName, "
                        "closedDate, closedTime, early, figures";

DayClosing readRow(Statement& st) {
    DayClosing c;
    c.id = st.intAt(0);
    c.dayDate = st.textAt(1);
    c.fromDate = st.textAt(2);
    c.fromTime = st.textAt(3);
    c.toDate = st.textAt(4);
    c.toTime = st.textAt(5);
    c.expectedCash = st.intAt(6);
    c.countedCash = st.intAt(7);
    c.userId = qint32(st.intAt(8));
    c.userName = st.textAt(9);
    c.closedDate = st.textAt(10);
    c.closedTime = st.textAt(11);
    c.early = st.intAt(12) != 0;
    // When the JSON does not parse or is not format 1, figures keeps its zero defaults except its
    // day. fromTime serves as the boundary because CloseDay writes the boundary into both fromTime
    // and toTime.
    if (!DayReportFromJson(st.textAt(13).toUtf8(), &c.figures)) {
        // The row is the record: its own columns still say what was closed.
        c.figures.day = {c.dayDate, c.fromTime, c.toDate};
    }
    return c;
}

}  // namespace

std::optional<DayClosing> ReadClosing(const QSqlDatabase& db, const QString& dayDate) {
    Statement st(db, QStringLiteral("select %1 from DayClose where dayDate = :d").arg(QLatin1String(kColumns)));
    st.bind("d", dayDate);
    // No row means the day was never closed.
    if (!st.next()) return std::nullopt;
    return readRow(st);
}

DayClosing CloseDay(const QSqlDatabase& db, const WorkingDay& day, qint64 countedCash, const Closer& who, bool early) {
    if (!day.isValid()) throw CloseRefused(QStringLiteral("روز کاری معتبر نیست"));
    if (countedCash < 0) throw CloseRefused(QStringLiteral("مبلغ نقد شمارش شده نمی تواند منفی باشد"));
    // ended is judged at the closer's own moment. Once the day has ended, the early flag is
    // ignored and the stored early is false. Before the end, a call with early false is refused,
    // and one with early true is stored with early true.
    const bool ended = day.endedBy(who.date, who.time);
    if (!ended && !early) throw CloseRefused(QStringLiteral("روز کاری %1 هنوز به پایان نرسیده است").arg(day.date));

    // The duplicate check, the fresh figures and the insert all run inside this transaction. Any
    // throw before tx.commit() skips the commit.
    WriteTransaction tx(db);
    if (OneValue(db, QStringLiteral("select 1 from DayClose where dayDate = :d"), {{"d", day.date}}).isValid())
        throw CloseRefused(AlreadyClosedText(day.date));
    DayClosing c;
    // The report is made at the closer's moment, so its madeDate and madeTime match closedDate and
    // closedTime.
    c.figures = ReadDayReport(db, day, who.date, who.time);
    c.dayDate = day.date;
    c.fromDate = day.date;
    // The day runs from its date at the boundary to its end date at the same boundary time, so
    // fromTime and toTime are equal.
    c.fromTime = day.boundary;
    c.toDate = day.endDate;
    c.toTime = day.boundary;
    c.expectedCash = c.figures.expectedCash();
    c.countedCash = countedCash;
    c.userId = who.userId;
    c.userName = who.userName;
    c.closedDate = who.date;
    c.closedTime = who.time;
    // early records whether the day had ended, not the caller's flag.
    c.early = !ended;
    Statement ins(db, QStringLiteral(
                          "insert into DayClose(dayDate, fromDate, fromTime, toDate, toTime, factorCount, netSum, cashSum, "
                          "cardSum, expectedCash, countedCash, cashDiff, figures, userId, userName, closedDate, closedTime, "
                          "early, GUID) values(:dayDate, :fromDate, :fromTime, :toDate, :toTime, :factorCount, :netSum, "
                          ":cashSum, :cardSum, :expectedCash, :countedCash, :cashDiff, :figures, :userId, :userName, "
                          ":closedDate, :closedTime, :early, :GUID)"));
    ins.bind("dayDate", c.dayDate)
        .bind("fromDate", c.fromDate)
        .bind("fromTime", c.fromTime)
        .bind("toDate", c.toDate)
        .bind("toTime", c.toTime)
        .bind("factorCount", c.figures.factorCount)
        .bind("netSum", c.figures.net)
        .bind("cashSum", c.figures.cash)
        .bind("cardSum", c.figures.card())
        .bind("expectedCash", c.expectedCash)
        .bind("countedCash", c.countedCash)
        .bind("cashDiff", c.cashDiff())
        .bind("figures", QString::fromUtf8(DayReportToJson(c.figures)))
        .bind("userId", qint64(c.userId))
        .bind("userName", c.userName)
        .bind("closedDate", c.closedDate)
        .bind("closedTime", c.closedTime)
        .bind("early", qint64(c.early ? 1 : 0))
        .bind("GUID", who.deviceGuid);
    ins.exec();
    // The id is taken before commit, from this insert.
    c.id = ins.lastInsertId();
    tx.commit();
    return c;
}

}  // namespace tolka::dayclose
