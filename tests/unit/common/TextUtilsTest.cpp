/*
 * Checks the LIKE filter builders and TextToReal. BuildLikeFilter splits typed text into words and
 * inlines each as a quoted LIKE pattern, while BuildLikeFilterBound gives the same AND chain with
 * named parameters and escaped wildcards, returned with their names and values. The LikeFilterSql
 * fixture runs both against an in-memory SQLite table, so injected text can only ever match rows
 * and must never change the table. TextToReal reads a typed number, taking "/" or "," as the
 * decimal point, and returns the caller's default for anything it cannot read whole.
 */
#include "common/TextUtils.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

namespace tolka {
namespace {

TEST(LikeFilter, BuildsOneConditionPerWord) {
    EXPECT_EQ(BuildLikeFilter(QStringLiteral("shir moz"), QStringLiteral("STF_Name")),
              QStringLiteral(" AND ((STF_Name LIKE '%shir%') AND (STF_Name LIKE '%moz%'))"));
    // Spaces and "+" both separate words, and leading, trailing or repeated separators make no
    // empty words.
    EXPECT_EQ(BuildLikeFilter(QStringLiteral("  +shir++moz +"), QStringLiteral("STF_Name")),
              BuildLikeFilter(QStringLiteral("shir moz"), QStringLiteral("STF_Name")));
    // A single quote is doubled inside the quoted pattern.
    EXPECT_EQ(BuildLikeFilter(QStringLiteral("it's"), QStringLiteral("c")), QStringLiteral(" AND ((c LIKE '%it''s%'))"));
    // The NUL character is dropped, so "a", NUL, "b" searches for "ab".
    EXPECT_EQ(BuildLikeFilter(QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("c")),
              QStringLiteral(" AND ((c LIKE '%ab%'))"));
    // Text with no words gives no condition at all: a null string from the plain builder and an
    // empty filter from the bound one.
    for (const char* blank : {"", "   ", " + ++ "}) {
        EXPECT_EQ(BuildLikeFilter(QString::fromLatin1(blank), QStringLiteral("c")), QString()) << blank;
        EXPECT_TRUE(BuildLikeFilterBound(QString::fromLatin1(blank), QStringLiteral("c"), QStringLiteral("p")).isEmpty());
    }
}

TEST(LikeFilter, BoundVariantNamesItsParameters) {
    const LikeFilter f = BuildLikeFilterBound(QStringLiteral("50% a_b"), QStringLiteral("STF_Name"), QStringLiteral("w"));
    // Words get parameters named by the prefix and their index, and backslash is declared as the
    // LIKE escape.
    EXPECT_EQ(f.condition, QStringLiteral(" AND ((STF_Name LIKE :w0 ESCAPE '\\') AND (STF_Name LIKE :w1 ESCAPE '\\'))"));
    EXPECT_EQ(f.names, QStringList({QStringLiteral(":w0"), QStringLiteral(":w1")}));
    // "%" and "_" inside a word are escaped with a backslash before the word is wrapped in %...%,
    // so "50%" becomes "%50\%%".
    EXPECT_EQ(f.values, QStringList({QStringLiteral("%50\\%%"), QStringLiteral("%a\\_b%")}));
}

// The filters run in real SQLite: hostile text must only ever be searched for.
class LikeFilterSql : public ::testing::Test {
protected:
    void SetUp() override {
        // QSqlDatabase needs an application object; the static one is made at most once and lives
        // on for every later test in the process.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "unit_common";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        // A fresh connection name for each test, with ":memory:", gives every test its own empty
        // database.
        conn_ = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn_);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Stuff (STF_Name TEXT)")));
        for (const QString& n : names()) {
            // The rows go in through bound values, so their quotes and wildcards are stored
            // exactly as written.
            q.prepare(QStringLiteral("INSERT INTO Stuff VALUES (?)"));
            q.addBindValue(n);
            ASSERT_TRUE(q.exec());
        }
    }
    void TearDown() override {
        QSqlDatabase::database(conn_).close();
        QSqlDatabase::removeDatabase(conn_);
    }
    static QStringList names() {
        return {QStringLiteral("شیر موز"), QStringLiteral("شیر کاکائو"), QStringLiteral("قهوه"),
                QStringLiteral("it's"), QStringLiteral("50% off"), QStringLiteral("500 off"), QStringLiteral("a_b"),
                QStringLiteral("axb")};
    }
    // The filter starts with " AND", which is why it follows WHERE 1=1; ORDER BY fixes the row
    // order the expected lists are written in.
    QStringList run(const QString& where, const LikeFilter* bound = nullptr) {
        QSqlQuery q(QSqlDatabase::database(conn_));
        const QString sql = QStringLiteral("SELECT STF_Name FROM Stuff WHERE 1=1") + where + QStringLiteral(" ORDER BY STF_Name");
        EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << q.lastError().text().toStdString();
        if (bound)
            for (qsizetype i = 0; i < bound->names.size(); ++i) q.bindValue(bound->names[i], bound->values[i]);
        EXPECT_TRUE(q.exec()) << sql.toStdString() << q.lastError().text().toStdString();
        QStringList found;
        while (q.next()) found.append(q.value(0).toString());
        return found;
    }
    int count() {
        QSqlQuery q(QSqlDatabase::database(conn_));
        // Gives -1 if the count cannot be read, for example when the table is gone.
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM Stuff")) && q.next() ? q.value(0).toInt() : -1;
    }
    QString conn_;
};

TEST_F(LikeFilterSql, FindsWhatWasTypedAndNothingElse) {
    struct Case { QString typed; QStringList plain; QStringList bound; };
    const QStringList none;
    // Each case lists the rows the plain filter and the bound filter must find; "موز+شیر" shows
    // word order does not matter.
    const Case cases[] = {
        {QStringLiteral("شیر"), {QStringLiteral("شیر موز"), QStringLiteral("شیر کاکائو")}, {QStringLiteral("شیر موز"), QStringLiteral("شیر کاکائو")}},
        {QStringLiteral("موز+شیر"), {QStringLiteral("شیر موز")}, {QStringLiteral("شیر موز")}},
        {QStringLiteral("it's"), {QStringLiteral("it's")}, {QStringLiteral("it's")}},
        {QStringLiteral("' OR '1'='1"), none, none},
        {QStringLiteral("x') OR 1=1 --"), none, none},
        {QStringLiteral("'); DROP TABLE Stuff; --"), none, none},
        {QStringLiteral("x'") + QChar(0) + QStringLiteral("') OR 1=1 --"), none, none},
        // LIKE wildcards are wildcards in the literal filter and literal in the bound one
        {QStringLiteral("50%"), {QStringLiteral("50% off"), QStringLiteral("500 off")}, {QStringLiteral("50% off")}},
        {QStringLiteral("a_b"), {QStringLiteral("a_b"), QStringLiteral("axb")}, {QStringLiteral("a_b")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(run(BuildLikeFilter(c.typed, QStringLiteral("STF_Name"))), c.plain);
        const LikeFilter f = BuildLikeFilterBound(c.typed, QStringLiteral("STF_Name"), QStringLiteral("p"));
        EXPECT_EQ(run(f.condition, &f), c.bound);
    }
    // After every hostile case the table still holds all eight rows, so no typed text ran as SQL.
    EXPECT_EQ(count(), names().size());
}

TEST(TextToReal, ParsesTypedNumbers) {
    struct Case { const char* text; double value; };
    const double def = -77.25;
    // def is a value no case parses to, so a fallback cannot pass for a parsed number. Hex, inf,
    // nan, a sign or point alone, a second point or sign, a bare exponent, and "1e999", which is
    // out of double range, all give def.
    const Case cases[] = {
        {"12/5", 12.5}, {"12,5", 12.5}, {"12.5", 12.5}, {" 7 ", 7}, {"-3/25", -3.25}, {"+4", 4},
        {".5", 0.5}, {"5.", 5}, {"1e3", 1000}, {"", def}, {"   ", def}, {"abc", def}, {"1.2.3", def},
        {"12a", def}, {"1 2", def}, {"0x10", def}, {"inf", def}, {"nan", def}, {"-", def}, {".", def},
        {"--1", def}, {"1e", def}, {"1e999", def},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TextToReal(QString::fromLatin1(c.text), def), c.value) << c.text;
}

}  // namespace
}  // namespace tolka
