/*
 * Converts Gregorian dates to Jalali ones by day-of-year arithmetic, steps Jalali date texts one
 * day at a time, and formats clock times and half-hour slots. The conversion puts 1 Farvardin on
 * 21 March, or on 20 March in a Gregorian leap year. Months run six of 31 days, then five of 30,
 * then an Esfand of 29 or 30 chosen by the 33-year rule.
 */
#include "common/Jalali.h"

#include <QStringList>

namespace tolka {
namespace {

bool IsGregorianLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The 33-year cycle approximation the stored dates were written with; it must stay the same
// rule as theirs, not an astronomical one.
bool IsJalaliLeap(int y) {
    // The double modulo keeps the remainder in 0..32 for negative years too.
    switch (((y % 33) + 33) % 33) {
    case 1: case 5: case 9: case 13: case 17: case 22: case 26: case 30: return true;
    default: return false;
    }
}

QString FormatJalali(int y, int m, int d) {
    return QStringLiteral("%1/%2/%3")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'));
}

int ParseField(const QString& field, const QString& whole) {
    bool ok = false;
    const int v = field.toInt(&ok, 10);
    // toInt tolerates surrounding blanks and a sign; a stored date has neither.
    if (!ok || field.isEmpty() || !field.front().isDigit() || !field.back().isDigit())
        throw JalaliFormatError("not a Jalali date: " + whole.toStdString());
    return v;
}

}  // namespace

void GregorianToJalali(int gy, int gm, int gd, int& jy, int& jm, int& jd) {
    static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // e is the Gregorian day of the year, counting 29 February when present: 20 March 2024 gives
    // 59 + 20 + 1 = 80, which is 1 Farvardin 1403.
    int e = kDaysBefore[(gm - 1) % 12] + gd;
    if (gm > 2 && IsGregorianLeap(gy)) ++e;

    // Day 80 of a common year (21 March) is 1 Farvardin.
    int g;
    if (e > 79) {
        g = e - 79;
        jy = gy - 621;
    } else {
        // Counts days from 1 Farvardin of the previous Jalali year: 1 January 2024 gives 1 + 286 =
        // 287 (2023 is not leap), which lands on month 10, day 11 of 1402.
        g = e + 286;
        if (IsGregorianLeap(gy - 1)) ++g;
        jy = gy - 622;
    }
    // The first six months hold 186 days in all; the months after them are 30 days long.
    if (g > 186) {
        jm = (g - 187) / 30 + 7;
        jd = (g - 187) % 30 + 1;
    } else {
        jm = (g - 1) / 31 + 1;
        jd = (g - 1) % 31 + 1;
    }
}

QString JalaliDateText(const QDate& date) {
    int jy, jm, jd;
    GregorianToJalali(date.year(), date.month(), date.day(), jy, jm, jd);
    return FormatJalali(jy, jm, jd);
}

QString TodayJalali() { return JalaliDateText(QDate::currentDate()); }

QString JalaliStepDays(const QString& date, int count, bool forward) {
    if (count <= 0) return date;
    const QStringList parts = date.split(QLatin1Char('/'));
    if (parts.size() != 3) throw JalaliFormatError("not a Jalali date: " + date.toStdString());
    int y = ParseField(parts[0], date);
    int m = ParseField(parts[1], date);
    int d = ParseField(parts[2], date);

    // Moves one day per pass, so the cost grows with count.
    for (int i = 0; i < count; ++i) {
        if (forward) {
            const int monthEnd = m <= 6 ? 31 : m <= 11 ? 30 : (IsJalaliLeap(y) ? 30 : 29);
            // Using >= also rolls an out-of-range day, such as 31 in month 7, over to the next
            // month's first day.
            if (d >= monthEnd) {
                d = 1;
                if (m >= 12) {
                    m = 1;
                    ++y;
                } else {
                    ++m;
                }
            } else {
                ++d;
            }
        } else if (d <= 1) {
            if (m <= 1) {
                --y;
                m = 12;
                // For example, 1404/01/01 back one day: 1403 % 33 is 17, a leap year, so the
                // result is 1403/12/30.
                d = IsJalaliLeap(y) ? 30 : 29;
            } else {
                // For m in 2..7 the month before is one of the first six and has 31 days; for
                // 8..12 it has 30.
                d = m <= 7 ? 31 : 30;
                --m;
            }
        } else {
            --d;
        }
    }
    return FormatJalali(y, m, d);
}

QString TimeText(const QTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

QString NowTimeText() { return TimeText(QTime::currentTime()); }

QString HalfHourText(quint8 mark) {
    // mark / 2 is the hour, and an odd mark adds half an hour: 19 gives "09:30".
    if (mark >= 48) return QStringLiteral("00:00");
    return QStringLiteral("%1:%2")
        .arg(mark / 2, 2, 10, QLatin1Char('0'))
        .arg(mark % 2 ? QStringLiteral("30") : QStringLiteral("00"));
}

}  // namespace tolka
