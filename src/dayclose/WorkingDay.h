#pragma once
// The working day as the receipt numbers count it: it starts just after the end-of-day mark
// (Settings.timeWork) on its date and ends at the same mark on the next date, so a shop that
// sells past midnight keeps those sales in the day they belong to.
#include <QString>

namespace tolka::dayclose {

// The mark as a time text: "00:00:00" for 0 (midnight), else the half-hour's start, "06:30:00"
// for 13. A mark outside 0..47 counts as midnight.
QString DayBoundary(int timeWork);

struct WorkingDay {
    QString date;      // Jalali date the day starts on; the day's name
    QString boundary;  // "HH:mm:ss"
    QString endDate;   // the date it ends on (the next date)

    bool isValid() const { return !date.isEmpty(); }
    bool operator==(const WorkingDay&) const = default;
    // A moment (Jalali date, "HH:mm:ss") inside the day: after (date, boundary), up to and
    // including (endDate, boundary).
    bool contains(const QString& momentDate, const QString& momentTime) const;
    // True once the moment is past the day's end.
    bool endedBy(const QString& nowDate, const QString& nowTime) const;
    // "1403/05/10 ساعت 06:00" .. "1403/05/11 ساعت 06:00", for people.
    QString fromText() const;
    QString toText() const;
};

// The day named by its starting date; an invalid day when the date is not a Jalali text.
WorkingDay WorkingDayNamed(const QString& date, int timeWork);
// The day a moment belongs to.
WorkingDay WorkingDayAt(const QString& momentDate, const QString& momentTime, int timeWork);
WorkingDay StepWorkingDay(const WorkingDay& day, int days);

}  // namespace tolka::dayclose
