#pragma once
// Closing a working day: the cashier's count of the drawer against the cash the day should
// have, kept with the day's figures as they were at that moment (table DayClose). A day is
// closed once; closing never stops selling.
#include "dayclose/DayReport.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <stdexcept>

namespace tolka::dayclose {

struct DayClosing {
    qint64 id = 0;
    QString dayDate;
    QString fromDate, fromTime, toDate, toTime;  // the day's bounds when it was closed
    qint64 expectedCash = 0;
    qint64 countedCash = 0;
    qint64 cashDiff() const { return countedCash - expectedCash; }  // over (+) or short (-)
    qint32 userId = 0;
    QString userName;
    QString closedDate, closedTime;
    bool early = false;  // closed before the day's end
    DayReport figures;   // as they were closed
};

// Who closes, and when.
struct Closer {
    qint32 userId = 0;
    QString userName;
    QString deviceGuid;
    QString date, time;  // now (Jalali, "HH:mm:ss")
};

// A closing refused for a reason the cashier is told.
class CloseRefused : public std::runtime_error {
public:
    explicit CloseRefused(const QString& message) : std::runtime_error(message.toStdString()), text_(message) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

QString AlreadyClosedText(const QString& dayDate);

// The closing of the day named by its date, if it was closed. Throws DbError.
std::optional<DayClosing> ReadClosing(const QSqlDatabase& db, const QString& dayDate);

// Closes the day: reads its figures again inside the closing's transaction (so what is kept is
// exactly the day at that moment) and stores them with the counted cash. `early` must be true
// to close a day before its end. Throws CloseRefused (already closed, not yet ended, counted
// cash below zero) or DbError (nothing written).
DayClosing CloseDay(const QSqlDatabase& db, const WorkingDay& day, qint64 countedCash, const Closer& who, bool early);

}  // namespace tolka::dayclose
