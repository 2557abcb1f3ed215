/*
 * Checks the error log writer against a fresh temporary folder that SetUp installs as the log
 * folder and TearDown clears, reading back the log.txt it leaves there. The tests cover the line
 * layout (Gregorian date, two spaces, time, " => ", the message as code-page bytes, CRLF ending),
 * several threads writing at once without losing or tearing lines, and a missing folder turning a
 * write into a silent no-op.
 */
#include "common/ErrorLog.h"

#include "common/CodePage.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tolka {
namespace {

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The ASSERT stops the test before any write if the temporary folder could not be made.
        ASSERT_TRUE(dir_.isValid());
        SetErrorLogDir(dir_.path());
    }
    // The empty path matters because dir_ is destroyed after TearDown and its folder removed, so
    // later writes in this process must not aim at it.
    void TearDown() override { SetErrorLogDir(QString()); }
    QByteArray logBytes() const {
        QFile f(QDir(dir_.path()).filePath(QStringLiteral("log.txt")));
        // A missing or unreadable file reads as empty, so a test then fails on its line checks
        // instead of crashing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir_;
};

TEST_F(ErrorLogTest, AppendsDatedAnsiLines) {
    EXPECT_EQ(ErrorLogPath(), QDir(dir_.path()).filePath(QStringLiteral("log.txt")));
    // Reading the date before and after the writes brackets the logged date, so a run that crosses
    // midnight still passes the check at the end.
    const QByteArray dayBefore = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")).toLatin1();
    WriteErrorLog(QStringLiteral("syncFactors> x"));
    WriteErrorLog(QStringLiteral("چاپ فاکتور> خطا"));
    const QByteArray dayAfter = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")).toLatin1();

    const QByteArray bytes = logBytes();
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // Cutting the final CRLF and splitting on LF leaves each line with its own trailing CR, which
    // the patterns match as \r$; two writes must give exactly two lines.
    const QList<QByteArray> lines = bytes.chopped(2).split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QRegularExpression first(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}  \\d{2}:\\d{2}:\\d{2} => syncFactors> x\\r$"));
    EXPECT_TRUE(first.match(QString::fromLatin1(lines[0])).hasMatch()) << lines[0].toStdString();
    // The Persian message is compared after ToAnsi because the file holds code-page bytes, not
    // UTF-8.
    EXPECT_TRUE(lines[1].endsWith(" => " + ToAnsi(QStringLiteral("چاپ فاکتور> خطا")))) << lines[1].toStdString();
    // the Gregorian date, not the Jalali one used everywhere else
    const QByteArray day = lines[0].left(10);
    EXPECT_TRUE(day == dayBefore || day == dayAfter) << day.toStdString();
}

TEST_F(ErrorLogTest, ThreadsNeverLoseOrMixLines) {
    // 6 threads of 300 lines each must leave 1800 distinct thread/line pairs in the file.
    constexpr int kThreads = 6, kLines = 300;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([t] {
            for (int i = 0; i < kLines; ++i)
                WriteErrorLog(QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(QString(40, QLatin1Char('x'))));
        }));
        threads.back()->start();
    }
    for (auto& th : threads) th->wait();

    const QRegularExpression re(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}  \\d{2}:\\d{2}:\\d{2} => thread (\\d+) line (\\d+) x{40}\\r$"));
    QSet<QString> seen;
    // A torn or mixed line fails the regex, and a lost line leaves the set short of 1800, since
    // duplicates collapse into one entry.
    for (const QByteArray& line : logBytes().split('\n')) {
        if (line.isEmpty()) continue;
        const auto m = re.match(QString::fromLatin1(line));
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        seen.insert(m.captured(1) + QLatin1Char('/') + m.captured(2));
    }
    EXPECT_EQ(seen.size(), kThreads * kLines);
}

TEST_F(ErrorLogTest, FailureIsSwallowed) {
    // A nested path under the temporary folder that nobody creates.
    const QString missing = QDir(dir_.path()).filePath(QStringLiteral("no/such/folder"));
    SetErrorLogDir(missing);
    EXPECT_NO_THROW(WriteErrorLog(QStringLiteral("lost")));
    // The write makes no folders, so no file appears at the missing path.
    EXPECT_FALSE(QFile::exists(QDir(missing).filePath(QStringLiteral("log.txt"))));
}

}  // namespace
}  // namespace tolka
