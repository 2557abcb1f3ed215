/*
 * Works out the working day a moment belongs to from a Jalali date and the end-of-day half-hour
 * mark, and tests moments against that day. DayBoundary turns the mark into a fixed-width time
 * text. WorkingDayNamed pairs a start date with the next date, and WorkingDayAt chooses that start
 * date by comparing the moment's time with the boundary. StepWorkingDay moves a day by whole
 * dates. A malformed date, or a JalaliFormatError from stepping, gives an empty day that isValid
 * reports false, rather than an exception.
 */
#include "dayclose/WorkingDay.h"

#include "common/Jalali.h"

#include <QRegularExpression>

namespace tolka::dayclose {

namespace {

// Only the shape is checked here, four, two and two digits with slashes; whether the month and day
// exist is left to JalaliStepDays, whose JalaliFormatError the callers catch.
bool isDateText(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}$"));
    return re.match(s).hasMatch();
}

// Cuts "HH:mm:ss" to "HH:mm", so "06:30:00" gives "06:30".
QString shortTime(const QString& t) { return t.left(5); }

}  // namespace

QString DayBoundary(int timeWork) {
    // The receipt numbers read the same mark (sales::TakeNextFishNo): both must name one day.
    if (timeWork <= 0 || timeWork > 47) return QStringLiteral("00:00:00");
    // The seconds are appended so the boundary has the same "HH:mm:ss" width as moment times,
    // which the text comparisons in contains and endedBy need.
    return HalfHourText(static_cast<quint8>(timeWork)) + QStringLiteral(":00");
}

bool WorkingDay::contains(const QString& momentDate, const QString& momentTime) const {
    // Fixed-width texts: comparing them as text compares them in time.
    if (momentDate == date) return momentTime > boundary;
    if (momentDate == endDate) return momentTime <= boundary;
    return false;
}

bool WorkingDay::endedBy(const QString& nowDate, const QString& nowTime) const {
    // The moment exactly at the boundary on endDate has not ended the day, matching contains,
    // which still counts it inside.
    return nowDate > endDate || (nowDate == endDate && nowTime > boundary);
}

// A word between the date and the time keeps their order in a right-to-left line.
QString WorkingDay::fromText() const { return date + QStringLiteral(" ساعت ") + shortTime(boundary); }
QString WorkingDay::toText() const { return endDate + QStringLiteral(" ساعت ") + shortTime(boundary); }

WorkingDay WorkingDayNamed(const QString& date, int timeWork) {
    // Checked before JalaliStepDays is called, so a text of the wrong shape gives an invalid day
    // without reaching the parser.
    if (!isDateText(date)) return {};
    try {
        return {date, DayBoundary(timeWork), JalaliStepDays(date, 1, true)};
    } catch (const JalaliFormatError&) {
        return {};
    }
}

WorkingDay WorkingDayAt(const QString& momentDate, const QString& momentTime, int timeWork) {
    const QString b = DayBoundary(timeWork);
    // A time after the boundary is in the day named by its own date. Otherwise it belongs to the
    // previous date's day: with boundary "06:00:00", 1403/05/11 02:15:00 gives day 1403/05/10.
    if (momentTime > b) return WorkingDayNamed(momentDate, timeWork);
    if (!isDateText(momentDate)) return {};
    try {
        return WorkingDayNamed(JalaliStepDays(momentDate, 1, false), timeWork);
    } catch (const JalaliFormatError&) {
        return {};
    }
}

WorkingDay StepWorkingDay(const WorkingDay& day, int days) {
    // An invalid day, or a step of zero, comes back unchanged.
    if (!day.isValid() || days == 0) return day;
    try {
        WorkingDay d = day;
        // JalaliStepDays takes a count and a direction, so the sign is split off: -3 steps 3 dates
        // back. The boundary is kept, and endDate is worked out again from the new date.
        d.date = JalaliStepDays(day.date, days > 0 ? days : -days, days > 0);
        d.endDate = JalaliStepDays(d.date, 1, true);
        return d;
    } catch (const JalaliFormatError&) {
        return {};
    }
}

}  // namespace tolka::dayclose
