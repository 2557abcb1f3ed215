/*
 * Checks the per-key INI file, write transactions and the supplied schema. WriteConfigValue puts
 * each key under a section named after itself, and the typed readers, which find the file through
 * the app folder, fall back to the caller's default for a missing, empty or non-numeric value.
 * WriteTransaction discards its writes unless commit() is called, and keeps numbering from
 * repeating when threads on their own connections read the highest number and insert the next. The
 * supplied store's column defaults and rows close the file.
 */
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "support/TempDb.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace tolka;

TEST(ConfigIni, EachKeyLivesInItsOwnSection) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    // A file that does not exist yet reads as a null QString rather than failing.
    EXPECT_EQ(ReadConfigValue(path, QStringLiteral("checkTax")), QString());  // no file yet
    WriteConfigValue(path, QStringLiteral("checkTax"), QStringLiteral("0"));
    WriteConfigValue(path, QStringLiteral("UserDef"), QStringLiteral("42"));
    EXPECT_EQ(ReadConfigValue(path, QStringLiteral("checkTax")), QStringLiteral("0"));
    EXPECT_EQ(ReadConfigValue(path, QStringLiteral("UserDef")), QStringLiteral("42"));
    EXPECT_EQ(ReadConfigValue(path, QStringLiteral("splitter")), QString());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The raw text shows the layout: a section named after the key, then the key line,
    // "[key]\nkey=value".
    EXPECT_TRUE(text.contains(QStringLiteral("[checkTax]\ncheckTax=0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[UserDef]\nUserDef=42"))) << text.toStdString();
}

TEST(ConfigIni, TypedReadsFallBackToTheKeyDefault) {
    QTemporaryDir dir;
    // SetAppDir points ConfigIniPath into the temporary folder, so the typed readers, which take
    // no path, read the file written here.
    SetAppDir(dir.path());
    const QString path = ConfigIniPath();
    EXPECT_EQ(ReadConfigInt(QStringLiteral("checkTax"), 1), 1);
    EXPECT_EQ(ReadConfigInt(QStringLiteral("UserDef"), -1), -1);
    EXPECT_FALSE(ReadConfigBool(QStringLiteral("MainFrm"), false));

    struct Case { const char* key; const char* stored; int def; int expected; };
    // " 1 " reads 1, so spaces around a number are ignored; "abc" and "" fall back to the default;
    // a stored "0" with default 1 reads 0, not the default.
    for (const Case& c : {Case{"checkTax", "0", 1, 0}, Case{"checkTax", " 1 ", 1, 1},
                          Case{"EndPosID", "abc", 0, 0}, Case{"splitter", "250", -1, 250},
                          Case{"UserDef", "", -1, -1}}) {
        WriteConfigValue(path, QLatin1String(c.key), QLatin1String(c.stored));
        EXPECT_EQ(ReadConfigInt(QLatin1String(c.key), c.def), c.expected) << c.key << "=" << c.stored;
    }
    // A stored -1 reads true, and a stored 0 reads false even against a default of true.
    WriteConfigValue(path, QStringLiteral("MainFrm"), QStringLiteral("-1"));
    EXPECT_TRUE(ReadConfigBool(QStringLiteral("MainFrm"), false));
    WriteConfigValue(path, QStringLiteral("MainFrm"), QStringLiteral("0"));
    EXPECT_FALSE(ReadConfigBool(QStringLiteral("MainFrm"), true));
}

TEST(WriteTransaction, RollsBackUnlessCommitted) {
    test::TempDb db;
    {
        // This transaction ends without commit(), so its row must be gone in the final read.
        WriteTransaction tx;
        Exec(tx.db(), QStringLiteral("insert into tempText(tempName, btnName) values(:n, :b)"),
             {{"n", QStringLiteral("lost")}, {"b", QStringLiteral("x")}});
    }
    {
        WriteTransaction tx;
        Exec(tx.db(), QStringLiteral("insert into tempText(tempName, btnName) values(:n, :b)"),
             {{"n", QStringLiteral("kept")}, {"b", QStringLiteral("x")}});
        // The insert id is visible on the transaction's connection before the commit.
        EXPECT_GT(LastInsertId(tx.db()), 0);
        tx.commit();
    }
    QSqlQuery q = Exec(Db(), QStringLiteral("select tempName from tempText"));
    QStringList names;
    while (q.next()) names << q.value(0).toString();
    EXPECT_EQ(names, QStringList{QStringLiteral("kept")});
}

// Several threads, each on its own connection, read the highest number and insert the next one.
// With BEGIN IMMEDIATE no two of them can ever take the same number.
TEST(WriteTransaction, ConcurrentNumberingNeverRepeatsANumber) {
    test::TempDb db;
    constexpr int kThreads = 4;
    constexpr int kEach = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread runs kEach transactions of its own; any DbError counts as a failure, and
        // there must be none.
        threads.emplace_back([&failures] {
            for (int i = 0; i < kEach; ++i) {
                try {
                    WriteTransaction tx;
                    QSqlQuery q = Exec(tx.db(), QStringLiteral(
                        "select coalesce(max(FC_FactorNo), 0) from Factor where FC_FactorType = 1"));
                    q.next();
                    const qint64 next = q.value(0).toLongLong() + 1;
                    // The read is finished before the insert on the same connection.
                    q.finish();
                    Exec(tx.db(), QStringLiteral("insert into Factor(FC_FactorType, FC_FactorNo) values(1, :no)"),
                         {{"no", next}});
                    tx.commit();
                } catch (const DbError&) {
                    ++failures;
                }
            }
            // Each thread closes its own connection before it ends.
            CloseThreadConnection();
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    QSqlQuery q = Exec(Db(), QStringLiteral("select FC_FactorNo from Factor order by FC_FactorNo"));
    QList<qint64> numbers;
    while (q.next()) numbers << q.value(0).toLongLong();
    ASSERT_EQ(numbers.size(), kThreads * kEach);
    // The numbers must run exactly 1 to 160 (4 threads × 40), with no gap and no repeat.
    for (int i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], i + 1);
}

TEST(Schema, RowsInsertedWithoutNumbersReadAsZero) {
    test::TempDb db;
    WriteTransaction tx;
    // Only FC_FactorType is given, so every other column below holds its default.
    Exec(tx.db(), QStringLiteral("insert into Factor(FC_FactorType) values(1)"));
    Exec(tx.db(), QStringLiteral("insert into invoice_drafts_items(name) values('x')"));
    tx.commit();
    QSqlQuery q = Exec(Db(), QStringLiteral(
        "select count(*) from Factor where updTry < 15 and srvFactorId = 0 and srvFactorNo = 0 "
        "and FC_DateStr = '' and FC_PosSum = 0"));
    q.next();
    EXPECT_EQ(q.value(0).toInt(), 1);
    // An item inserted without an invoice reads invoiceId 0.
    q = Exec(Db(), QStringLiteral("select count(*) from invoice_drafts_items where invoiceId = 0"));
    q.next();
    EXPECT_EQ(q.value(0).toInt(), 1);
    // Table names are matched without regard to case.
    q = Exec(Db(), QStringLiteral("select count(*) from factor"));
    q.next();
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST(Schema, SuppliedRowsArePresent) {
    test::TempDb db;
    auto count = [](const char* sql) {
        QSqlQuery q = Exec(Db(), QLatin1String(sql));
        q.next();
        return q.value(0).toInt();
    };
    EXPECT_EQ(count("select count(*) from Settings"), 1);
    EXPECT_EQ(count("select count(*) from invoice_drafts where id = 0"), 1);
    // The supplied store holds one Settings row, a draft with id 0 and 110 StuffCatImages rows.
    EXPECT_EQ(count("select count(*) from StuffCatImages"), 110);
}
