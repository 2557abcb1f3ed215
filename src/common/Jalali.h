#pragma once
// Persian (Jalali) calendar dates and the clock texts shown and stored across the system.
// Dates are "yyyy/MM/dd" (ASCII digits, zero-padded), times "HH:mm:ss".
#include <QDate>
#include <QString>
#include <QTime>
#include <stdexcept>

namespace tolka {

// Thrown by JalaliStepDays for a text whose fields are not decimal numbers.
class JalaliFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

void GregorianToJalali(int gy, int gm, int gd, int& jy, int& jm, int& jd);

// The Jalali text of a Gregorian date.
QString JalaliDateText(const QDate& date);
// Today on the local clock.
QString TodayJalali();

// Moves a Jalali text `count` days forward or backward; count <= 0 returns it unchanged.
QString JalaliStepDays(const QString& date, int count, bool forward);

QString TimeText(const QTime& time);
// The local clock now.
QString NowTimeText();

// The start of half-hour slot `mark` of a day: 0 → "00:00", 1 → "00:30", ... 47 → "23:30";
// anything past the day is "00:00".
QString HalfHourText(quint8 mark);

}  // namespace tolka
