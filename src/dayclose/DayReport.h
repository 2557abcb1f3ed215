#pragma once
// The figures of one working day, read from the local store alone (the shop sees its day with
// the internet down): the factors and their totals, payments, channels, goods, the upload state,
// the sales by hour, and the changes made to factors of closed days after their closing.
#include "dayclose/WorkingDay.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QPair>
#include <QString>
#include <QVariant>

namespace tolka::dayclose {

// A row of a list: a card reader, a channel, a goods group or goods.
struct NamedFigure {
    qint64 id = 0;
    QString name;
    qint64 count = 0;  // factors (readers, channels)
    double qty = 0;    // pieces sold (groups, goods)
    qint64 sum = 0;
    bool operator==(const NamedFigure&) const = default;
};

struct HourFigure {
    int hour = 0;  // 0..23, the hour of FC_TimeCreated
    qint64 count = 0;
    qint64 sum = 0;
    bool operator==(const HourFigure&) const = default;
};

// An edit of a factor of a closed day made after that day was closed: it changes figures that
// were already closed, so the next day's report carries it.
struct LateChange {
    qint64 factorId = 0;
    qint64 factorNo = 0;
    qint64 fishNo = 0;
    QString factorDay;  // the closed day the factor belongs to
    QString editDate, editTime;
    qint64 oldNet = 0, newNet = 0;
    qint64 cashChange = 0;  // cash received (or given back) by the edit
    bool operator==(const LateChange&) const = default;
};

// Names of the channels (factorSaveTyp 0, 1, 2).
QString DeskChannelName();
QString WebChannelName();
QString WaiterChannelName(const QString& waiter);

struct DayReport {
    WorkingDay day;
    QString madeDate, madeTime;  // when the figures were read

    // Factors of the day (sales, not deleted).
    qint64 factorCount = 0;
    qint64 gross = 0;            // before discounts and tax
    qint64 lineDiscount = 0;
    qint64 invoiceDiscount = 0;
    qint64 tax = 0;
    qint64 net = 0;              // payable: gross - discounts + tax
    qint64 editedCount = 0;
    qint64 editedNetChange = 0;  // what the edits changed in the net, where the store kept it
    bool editedChangeKnown = true;  // false when some edit predates the edit log
    qint64 heldCount = 0;        // held invoices of the day, not yet sold
    qint64 heldSum = 0;

    // Payments.
    qint64 cash = 0;
    qint64 cashCount = 0;  // factors paid (partly) in cash
    qint64 wallet = 0;
    qint64 unpaid = 0;
    QList<NamedFigure> readers;  // by card reader
    qint64 card() const;

    // Channels that saved the factors.
    NamedFigure desk;
    NamedFigure web;
    QList<NamedFigure> waiters;

    QList<NamedFigure> groups;    // by goods group, largest sum first
    QList<NamedFigure> topGoods;  // best-selling goods, most pieces first (at most kTopGoods)

    // Upload to the online service.
    qint64 uploadAccepted = 0;
    qint64 uploadWaiting = 0;
    qint64 uploadGivenUp = 0;

    QList<HourFigure> hours;  // 24 hours in the day's order, from the hour of its start

    QList<LateChange> lateChanges;
    qint64 lateNetChange() const;
    qint64 lateCashChange() const;

    // Cash that should be in the drawer: the day's cash and what late changes took or gave back.
    qint64 expectedCash() const { return cash + lateCashChange(); }

    bool operator==(const DayReport&) const = default;
};

inline constexpr int kTopGoods = 10;

// Reads the report; `madeDate`/`madeTime` are the moment it describes (the clock of the caller).
// Throws DbError.
DayReport ReadDayReport(const QSqlDatabase& db, const WorkingDay& day, const QString& madeDate, const QString& madeTime);

// The report kept with a closing, and read back for viewing and reprinting.
QByteArray DayReportToJson(const DayReport& r);
bool DayReportFromJson(const QByteArray& json, DayReport* out);

// The aggregate statements the report runs, in order, with their named values (":dayFrom",
// ":dayTo", ":dayBoundary", ":prevFrom", ":maxTries"), for a benchmark to run them bare.
struct DayQuery {
    QString sql;
    QList<QPair<QString, QVariant>> binds;
};
QList<DayQuery> DayReportQueries(const WorkingDay& day);

}  // namespace tolka::dayclose
