/*
 * Checks the Jalali helpers: turning a Gregorian QDate into zero-padded yyyy/MM/dd text, stepping
 * a Jalali text a number of days either way, and the clock and half-hour texts. Stepping and
 * conversion are then walked side by side over 1372..1405, so a change to either rule fails on the
 * first day where the two disagree.
 */
#include "common/Jalali.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tolka {
namespace {

TEST(Jalali, ConvertsGregorianDates) {
    // Each case pairs a Gregorian date with the Jalali text it must give.
    struct Case { QDate g; const char* jalali; };
    const Case cases[] = {
        {{2023, 3, 21}, "1402/01/01"},  // first day of a year
        {{2024, 3, 19}, "1402/12/29"},  // last day of a common year
        {{2024, 3, 20}, "1403/01/01"},  // Nowruz right after a Gregorian 29 February
        {{2025, 3, 20}, "1403/12/30"},  // leap Esfand: the previous Gregorian year was leap
        {{2023, 9, 22}, "1402/06/31"},  // last 31-day month ends
        {{2023, 9, 23}, "1402/07/01"},
        {{2024, 1, 1}, "1402/10/11"},
        {{2025, 1, 1}, "1403/10/12"},
    };
    for (const Case& c : cases) {
        // A failing case is labelled with its ISO Gregorian date.
        SCOPED_TRACE(c.g.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(JalaliDateText(c.g), QString::fromLatin1(c.jalali));
    }
}

TEST(Jalali, TodayIsAPaddedAsciiDate) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{4}/[0-9]{2}/[0-9]{2}$"))
                    .match(TodayJalali())
                    .hasMatch())
        << TodayJalali().toStdString();
}

TEST(Jalali, StepsDays) {
    // forward picks the direction; the 1403/05/10 rows show that a count of 0 or -4 returns the
    // date unchanged.
    struct Case { const char* from; int count; bool forward; const char* to; };
    const Case cases[] = {
        {"1403/06/31", 1, true, "1403/07/01"},
        {"1403/07/30", 1, true, "1403/08/01"},
        {"1403/12/29", 1, true, "1403/12/30"},  // 1403 is leap
        {"1403/12/30", 1, true, "1404/01/01"},
        {"1402/12/29", 1, true, "1403/01/01"},  // 1402 is not
        {"1403/06/30", 3, true, "1403/07/02"},
        {"1403/07/01", 1, false, "1403/06/31"},
        {"1403/12/01", 1, false, "1403/11/30"},
        {"1403/01/01", 1, false, "1402/12/29"},
        {"1404/01/01", 1, false, "1403/12/30"},
        {"1403/05/10", 0, true, "1403/05/10"},
        {"1403/05/10", -4, false, "1403/05/10"},
        {"1403/01/05", 40, false, "1402/11/24"},
    };
    // Example for the last row: back 4 days reaches 1403/01/01, the 5th gives 1402/12/29 since
    // 1402 is not leap, 29 more reach 1402/11/30 at 34, and 6 more land on 1402/11/24.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.forward ? " +" : " -") + std::to_string(c.count));
        EXPECT_EQ(JalaliStepDays(QString::fromLatin1(c.from), c.count, c.forward), QString::fromLatin1(c.to));
    }
}

// Two independent rules meet here: stepping uses the 33-year cycle, conversion follows the
// Gregorian leap years. They agree on every day of 1372..1406, so walking both must too.
TEST(Jalali, SteppingFollowsTheCalendarDayByDay) {
    // 1993-03-21 is asserted to be 1372/01/01, and walking to 2027-03-20 must end on 1405/12/29.
    const QDate first(1993, 3, 21), last(2027, 3, 20);
    QString text = JalaliDateText(first);
    ASSERT_EQ(text, QStringLiteral("1372/01/01"));
    for (QDate d = first.addDays(1); d <= last; d = d.addDays(1)) {
        const QString next = JalaliStepDays(text, 1, true);
        ASSERT_EQ(next, JalaliDateText(d)) << d.toString(Qt::ISODate).toStdString();
        // The backward step must undo the forward one, so both directions stay inverse over every
        // day walked.
        ASSERT_EQ(JalaliStepDays(next, 1, false), text);
        text = next;
    }
    EXPECT_EQ(text, QStringLiteral("1405/12/29"));
}

TEST(Jalali, StepRejectsNonNumericFields) {
    // Each string has a letter, a blank, a sign, a wrong separator or no text at all where a digit
    // field belongs.
    for (const char* bad : {"14a3/01/01", "1403/0x/01", "1403/01/ 1", "1403-01-01", "", "1403/+1/01"}) {
        SCOPED_TRACE(bad);
        // Bad text must throw std::invalid_argument rather than yield some date.
        EXPECT_THROW(JalaliStepDays(QString::fromLatin1(bad), 1, true), std::invalid_argument);
    }
}

TEST(Jalali, TimeTexts) {
    // Every field is padded to two digits, so 9:5:7 reads 09:05:07.
    EXPECT_EQ(TimeText(QTime(9, 5, 7)), QStringLiteral("09:05:07"));
    EXPECT_EQ(TimeText(QTime(23, 59, 59)), QStringLiteral("23:59:59"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{2}:[0-9]{2}:[0-9]{2}$")).match(NowTimeText()).hasMatch());

    // A mark counts half hours from midnight: 19 gives 09:30 and 47 gives 23:30, while 48 and 255
    // both give 00:00.
    const std::pair<quint8, const char*> marks[] = {
        {0, "00:00"}, {1, "00:30"}, {19, "09:30"}, {20, "10:00"}, {47, "23:30"}, {48, "00:00"}, {255, "00:00"}};
    for (const auto& [mark, text] : marks) EXPECT_EQ(HalfHourText(mark), QString::fromLatin1(text)) << int(mark);
}

}  // namespace
}  // namespace tolka
