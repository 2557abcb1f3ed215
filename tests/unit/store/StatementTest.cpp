// Statements run on the connection's sqlite3 handle: values go in and come out as the Qt
// binding wrote and read them, a kept statement is safe to use again inside its own use, and
// the connection still closes (and a reopened one works) with statements kept on it.
#include "store/Database.h"
#include "store/DatabaseChanges.h"
#include "store/SqlValues.h"
#include "support/TempDb.h"

#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <thread>

using namespace tolka;

namespace {

// What the table holds for `value` written once through QSqlQuery and once through Statement.
struct Stored {
    QString type;
    QString text;
};

Stored storedBy(bool raw, const QVariant& value) {
    const QSqlDatabase db = Db();
    // No column type: the value is stored as bound.
    Exec(db, QStringLiteral("create table if not exists anyValue(v)"));
    Exec(db, QStringLiteral("delete from anyValue"));
    if (raw) {
        Statement st(db, QStringLiteral("insert into anyValue(v) values(:v)"));
        st.bind(1, value).exec();
    } else {
        Exec(db, QStringLiteral("insert into anyValue(v) values(:v)"), {{"v", value}});
    }
    QSqlQuery q = Exec(db, QStringLiteral("select typeof(v), quote(v) from anyValue"));
    q.next();
    return {q.value(0).toString(), q.value(1).toString()};
}

}  // namespace

TEST(Statement, BindsAsTheQtBindingDid) {
    test::TempDb tmp;
    const struct {
        const char* what;
        QVariant value;
    } cases[] = {
        {"int", QVariant(42)},
        {"large integer", QVariant(qint64(1) << 40)},
        {"bool", QVariant(true)},
        {"real", QVariant(2.5)},
        {"text", QVariant(QStringLiteral("شیر کم چرب"))},
        {"empty text", QVariant(QStringLiteral(""))},
        {"null text", QVariant(QString())},
        {"invalid", QVariant()},
    };
    for (const auto& c : cases) {
        const Stored qt = storedBy(false, c.value), raw = storedBy(true, c.value);
        EXPECT_EQ(raw.type, qt.type) << c.what;
        EXPECT_EQ(raw.text, qt.text) << c.what;
    }
}

TEST(Statement, ReadsAsTheQtDriverRead) {
    test::TempDb tmp;
    const QSqlDatabase db = Db();
    const char* values[] = {"12", "-3.75", "'متن'", "'12abc'", "NULL", "x'00ff'", "1e300"};
    for (const char* v : values) {
        const QString sql = QStringLiteral("select ") + QLatin1String(v);
        QSqlQuery q = Exec(db, sql);
        ASSERT_TRUE(q.next());
        Statement st(db, sql);
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.valueAt(0), q.value(0)) << v;
        EXPECT_EQ(st.valueAt(0).typeId(), q.value(0).typeId()) << v;
        EXPECT_EQ(st.intAt(0), IntOf(q.value(0))) << v;
        EXPECT_EQ(st.realAt(0), RealOf(q.value(0))) << v;
        EXPECT_EQ(st.textAt(0), TextOf(q.value(0))) << v;
        EXPECT_EQ(st.isNull(0), q.value(0).isNull()) << v;
        EXPECT_FALSE(st.next());
    }
}

// A kept statement still stepping is not handed out again: the inner use gets its own.
TEST(Statement, NestedUseOfTheSameTextGetsItsOwnStatement) {
    test::TempDb tmp;
    const QSqlDatabase db = Db();
    for (int i = 1; i <= 3; ++i)
        Exec(db, QStringLiteral("insert into tempText(tempName, btnName) values(:n, 'x')"), {{"n", QString::number(i)}});
    const QString sql = QStringLiteral("select tempName from tempText order by tempName");
    QStringList outer, inner;
    Statement st(db, sql);
    while (st.next()) {
        outer << st.textAt(0);
        Statement again(db, sql);
        while (again.next()) inner << again.textAt(0);
    }
    EXPECT_EQ(outer, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(inner.size(), 9);
}

// With statements kept on it the connection closes for real: the store file is free again and
// the next connection of the thread prepares its own.
TEST(Statement, KeptStatementsDoNotKeepTheConnectionOpen) {
    test::TempDb tmp;
    {
        const QSqlDatabase db = Db();
        OneValue(db, QStringLiteral("select count(*) from tempText"));
        Exec(db, QStringLiteral("insert into tempText(tempName, btnName) values('a', 'x')"));
    }
    CloseThreadConnection();
    // The last connection gone, SQLite folded the WAL back into the file and removed it.
    EXPECT_FALSE(QFile::exists(tmp.path() + QStringLiteral("-wal")));
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(*) from tempText")).toInt(), 1);
}

TEST(Statement, FailuresThrowWithSQLitesText) {
    test::TempDb tmp;
    const QSqlDatabase db = Db();
    try {
        Statement st(db, QStringLiteral("select someColumn from noSuchTable"));
        FAIL() << "prepared";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("noSuchTable"))) << "[" << e.text().toStdString() << "]";
    }
    Exec(db, QStringLiteral("insert into tempText(tempName, btnName) values('a', 'x')"));
    Exec(db, QStringLiteral("create unique index tmpUnique on tempText(tempName)"));
    Statement dup(db, QStringLiteral("insert into tempText(tempName, btnName) values('a', 'x')"));
    EXPECT_THROW(dup.exec(), DbError);
}

// Goods commits are counted by whoever writes them, after the commit; other tables and rolled
// back writes leave the count as it is.
TEST(GoodsCommits, CountOnlyCommittedGoodsWrites) {
    test::TempDb tmp;
    auto onAnotherThread = [](auto&& work) {
        std::thread t([&] {
            work();
            CloseThreadConnection();
        });
        t.join();
    };
    const quint64 start = GoodsCommits();
    onAnotherThread([] { Exec(Db(), QStringLiteral("insert into tempText(tempName, btnName) values('a', 'x')")); });
    EXPECT_EQ(GoodsCommits(), start);
    onAnotherThread([] {
        WriteTransaction tx;
        Exec(tx.db(), QStringLiteral("insert into Stuff(ID, STF_Name) values(1, 'x')"));
        // rolled back
    });
    EXPECT_EQ(GoodsCommits(), start);
    onAnotherThread([] { Exec(Db(), QStringLiteral("insert into Stuff(ID, STF_Name) values(2, 'y')")); });
    EXPECT_EQ(GoodsCommits(), start + 1);
    // A sale's stock write, or a name written again as it was, changes nothing a copy keeps.
    {
        WriteTransaction tx;
        Exec(tx.db(), QStringLiteral("update Stuff set STF_Remain=1 where ID=2"));
        Exec(tx.db(), QStringLiteral("update Stuff set STF_Remain=2, STF_Name='y' where ID=2"));
        tx.commit();
    }
    EXPECT_EQ(GoodsCommits(), start + 1);
    struct Case {
        const char* write;
    };
    const Case kept[] = {{"update Stuff set STF_Name='z' where ID=2"},
                         {"update Stuff set STF_Code='C2' where ID=2"},
                         {"update Stuff set STF_Barcode='626' where ID=2"},
                         {"update Stuff set ID=3 where ID=2"},
                         {"delete from Stuff where ID=3"}};
    quint64 expected = start + 1;
    for (const Case& c : kept) {
        onAnotherThread([&] { Exec(Db(), QLatin1String(c.write)); });
        EXPECT_EQ(GoodsCommits(), ++expected) << c.write;
    }
}
