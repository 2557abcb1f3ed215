// Stores of earlier versions kept under tests/stores (rows in every table) are brought to the
// current version at start: the tables of a newly supplied store, every row kept, a copy of the
// old file beside it; a failing step or a newer store leaves the file exactly as it was.
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SchemaUpgrade.h"
#include "store/SettingsCache.h"
#include "store/SqlValues.h"
#include "support/TempDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace tolka;

namespace {

// Finds the stores folder from the folder of the schema SQL file whose path the macro gives, so
// the dumps are found whatever the working directory.
QString StoresDir() {
    return QFileInfo(QStringLiteral(TOLKA_SCHEMA_SQL)).absoluteDir().filePath(QStringLiteral("../tests/stores"));
}

// Every statement SQLite keeps and every row of every table, as text: equal snapshots, equal stores.
struct Snapshot {
    int version = 0;
    // Tables, indexes, triggers and views share one map keyed by name; a QMap keeps keys sorted,
    // so two snapshots compare equal whatever order sqlite_master lists them in.
    QMap<QString, QString> schema;                       // name → sql
    // Each table's rows in rowid order, each row a map from column name to its value as text, so
    // rows compare by position and columns by name.
    QMap<QString, QList<QMap<QString, QString>>> rows;  // table → rows by rowid → column → value
};

// Opens the file read-only, so taking a snapshot cannot change the file whose before and after
// states are compared.
Snapshot Take(const QString& path) {
    Snapshot s;
    sqlite3* db = nullptr;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only return from a function
    // returning void and Take returns a Snapshot.
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Prepares sql, hands every result row to row, then finalizes; an ASSERT inside the lambda
    // returns only from the lambda, so a failed prepare records a failure and skips that one
    // query.
    auto each = [db](const QString& sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(st) == SQLITE_ROW) row(st);
        sqlite3_finalize(st);
    };
    auto text = [](sqlite3_stmt* st, int i) {
        // NULL is told apart by type first: sqlite3_column_text gives a null pointer for NULL,
        // which would read as an empty string and equal a stored ''.
        if (sqlite3_column_type(st, i) == SQLITE_NULL) return QStringLiteral("<null>");
        // Other values come through SQLite's own text conversion, so an integer 12 and a text '12'
        // both read "12"; the table's typeof is not part of the snapshot.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
    };
    each(QStringLiteral("PRAGMA user_version"), [&](sqlite3_stmt* st) { s.version = sqlite3_column_int(st, 0); });
    QStringList tables;
    // Names starting with sqlite_ (SQLite's internal tables and automatic indexes) are left out,
    // so only the store's own objects are compared.
    each(QStringLiteral("select name, sql, type from sqlite_master where name not like 'sqlite_%'"), [&](sqlite3_stmt* st) {
        s.schema.insert(text(st, 0), text(st, 1));
        // Only tables get their rows read; indexes, triggers and views keep just their sql in
        // schema.
        if (text(st, 2) == QLatin1String("table")) tables << text(st, 0);
    });
    for (const QString& t : tables)
        each(QStringLiteral("select * from \"%1\" order by rowid").arg(t), [&](sqlite3_stmt* st) {
            QMap<QString, QString> r;
            // Keying by column name means a column the upgrade added shows up as an extra key in
            // the later snapshot, not as a shifted value.
            for (int i = 0; i < sqlite3_column_count(st); ++i) r.insert(QString::fromUtf8(sqlite3_column_name(st, i)), text(st, i));
            s.rows[t].append(r);
        });
    sqlite3_close(db);
    return s;
}

// Column name, kind, default and key of every column of every table.
QMap<QString, QStringList> TableShapes(const QString& path) {
    QMap<QString, QStringList> out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Take is used only for the names of the store's objects; it opens the file on a connection of
    // its own.
    const Snapshot s = Take(path);
    for (auto it = s.schema.begin(); it != s.schema.end(); ++it) {
        sqlite3_stmt* st = nullptr;
        // Runs table_info for every name Take found, whatever the kind of object.
        const QByteArray sql = QStringLiteral("PRAGMA table_info(\"%1\")").arg(it.key()).toUtf8();
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList parts;
            // table_info columns 1 to 5 are name, type, notnull, dflt_value and pk; column 0, the
            // position, is left out, though list order still follows it. A row reads e.g.
            // "ID|INTEGER|0|<null>|1".
            for (int i = 1; i < 6; ++i) {
                const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                // A column with no default has NULL in dflt_value, written "<null>" as in Take.
                parts << (v ? QString::fromUtf8(v) : QStringLiteral("<null>"));
            }
            out[it.key()] << parts.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Picks indexes by the leading words of the sql SQLite keeps for them, from a snapshot of the
// template store.
QStringList IndexNames(const Snapshot& s) {
    QStringList out;
    for (auto it = s.schema.begin(); it != s.schema.end(); ++it)
        if (it.value().startsWith(QLatin1String("CREATE INDEX")) || it.value().startsWith(QLatin1String("CREATE UNIQUE")))
            out << it.key();
    return out;
}

// dir is a fresh temporary folder per test; tests that loop swap in a new one each round, and the
// old folder, now held by the local, is removed at the end of that round.
class Upgrade : public ::testing::Test {
protected:
    QString storeFrom(const char* dump) {
        const QString path = dir.filePath(QStringLiteral("Tolka.db"));
        // Builds the store by running the one dump script from the stores folder into a new
        // database file in the fixture's folder.
        CreateDatabaseFromScripts(path, {StoresDir() + QLatin1Char('/') + QLatin1String(dump)});
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(Upgrade, OldStoresReachTheCurrentTablesWithEveryRow) {
    // The template database is the reference: its tables, column shapes and indexes are what each
    // upgraded store must match.
    const Snapshot supplied = Take(QStringLiteral(TOLKA_TEMPLATE_DB));
    ASSERT_EQ(supplied.version, CurrentSchemaVersion());
    for (const char* start : {"original.sql", "release.sql"}) {
        SCOPED_TRACE(start);
        QTemporaryDir d;
        dir.swap(d);
        const QString path = storeFrom(start);
        const Snapshot before = Take(path);
        // Both dumps are at version 0, so UpgradeStore runs every step from the first.
        ASSERT_EQ(before.version, 0);
        // Every table of the dump must have rows, so the row comparison below checks real values
        // in each table.
        for (auto it = before.rows.begin(); it != before.rows.end(); ++it) EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();

        const UpgradeOutcome up = UpgradeStore(path);
        ASSERT_TRUE(up.ok) << up.detail.toStdString();
        EXPECT_EQ(up.from, 0);
        EXPECT_EQ(up.to, CurrentSchemaVersion());

        // The copy beside it is the old store itself.
        EXPECT_EQ(up.backupPath, path + QStringLiteral(".bak-0"));
        // The backup's schema and rows equal the snapshot taken before, so the copy was made
        // before any step touched the file.
        const Snapshot copy = Take(up.backupPath);
        EXPECT_EQ(copy.schema, before.schema);
        EXPECT_EQ(copy.rows, before.rows);

        const Snapshot after = Take(path);
        EXPECT_EQ(after.version, CurrentSchemaVersion());
        // The tables, kinds, defaults and indexes of a newly supplied store.
        const QMap<QString, QStringList> want = TableShapes(QStringLiteral(TOLKA_TEMPLATE_DB));
        // Only tables of the template are walked, so a table found only in the upgraded store is
        // not checked; each listed table's columns must match the template's in order.
        const QMap<QString, QStringList> have = TableShapes(path);
        for (auto it = want.begin(); it != want.end(); ++it)
            EXPECT_EQ(have.value(it.key()), it.value()) << it.key().toStdString();
        // Indexes are checked by name only, not by their sql.
        for (const QString& ix : IndexNames(supplied)) EXPECT_TRUE(after.schema.contains(ix)) << ix.toStdString();
        // Every row, every value.
        for (auto it = before.rows.begin(); it != before.rows.end(); ++it) {
            // value() returns an empty list for a table missing from the upgraded store, so a
            // dropped table fails the size check below.
            const auto& newRows = after.rows.value(it.key());
            // ASSERT ends the test at the first table whose row count differs, since pairing rows
            // by position would be meaningless.
            ASSERT_EQ(newRows.size(), it.value().size()) << it.key().toStdString();
            for (int r = 0; r < newRows.size(); ++r)
                for (auto c = it.value()[r].begin(); c != it.value()[r].end(); ++c) {
                    // The one value allowed to change: unactive of the Garsons row whose un is
                    // "garson", which the upgrade switches off (see the next test).
                    const bool publishedWaiter = it.key() == QLatin1String("Garsons") && c.key() == QLatin1String("unactive") &&
                                                 it.value()[r].value(QStringLiteral("un")) == QLatin1String("garson");
                    if (!publishedWaiter) EXPECT_EQ(newRows[r].value(c.key()), c.value()) << it.key().toStdString() << "." << c.key().toStdString();
                }
        }
        // Neither the store nor its backup may be readable by group or others: the masked
        // permissions must come out empty.
        EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        EXPECT_EQ(QFile::permissions(up.backupPath) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

        // The program works on it: settings read, a factor inserted without its defaults uploads.
        CloseThreadConnection();
        // The thread's connection is closed first so that Db() opens the upgraded file rather than
        // reusing a handle on another path.
        SetDatabasePath(path);
        EXPECT_EQ(LoadSettingsRow(Db()).tolkaId, 1001);
        // Only FC_FactorNo is given, so the reads below see the defaults the upgrade must have
        // set: updTry 0, FC_DateStr '' and FC_PosSum 0.
        Exec(Db(), QStringLiteral("insert into Factor(FC_FactorNo) values(77)"));
        QSqlQuery q = Exec(Db(), QStringLiteral("select updTry, FC_DateStr, FC_PosSum from Factor where FC_FactorNo=77"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        EXPECT_EQ(q.value(1).toString(), QString(""));
        EXPECT_EQ(q.value(2).toInt(), 0);
        // finish() releases the read before the next writes on the same connection.
        q.finish();
        // These tables and columns must exist after the upgrade for the inserts to succeed.
        Exec(Db(), QStringLiteral("insert into GarsonSessions(tokenHash, garsonId) values('t', 1)"));
        Exec(Db(), QStringLiteral("insert into WaiterOrderKeys(orderKey) values('k')"));
        // A submission key keeps the fingerprint of its order; one of the old store has none.
        Exec(Db(), QStringLiteral("insert into WaiterOrderKeys(orderKey,fingerprint) values('k2','ab12')"));
        // A key written without a fingerprint reads '', the column's default, as the keys carried
        // over from an old store do.
        EXPECT_EQ(OneValue(Db(), QStringLiteral("select fingerprint from WaiterOrderKeys where orderKey='k'")).toString(), QString(""));
        EXPECT_EQ(OneValue(Db(), QStringLiteral("select fingerprint from WaiterOrderKeys where orderKey='k2'")).toString(),
                  QStringLiteral("ab12"));
        // What a kitchen printer was sent of a factor is kept beside it.
        Exec(Db(), QStringLiteral("insert into PrintedLines(FactorID,PrinterName,StuffID,CountNo,Des) values(77,'kitchen',3,2,'کم نمک')"));
        // CountNo is read as a double, so a fractional count could also be stored.
        EXPECT_EQ(OneValue(Db(), QStringLiteral("select CountNo from PrintedLines where FactorID=77 and PrinterName='kitchen'")).toDouble(), 2.0);
        // Held invoices of the old store edit no saved factor; a new one can.
        EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(*) from Factor_Draft where editFactorId <> 0")).toInt(), 0);
        // A new draft can name a saved factor being edited, here the factor inserted above.
        Exec(Db(), QStringLiteral("insert into Factor_Draft(editFactorId) values(77)"));
        EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(*) from Factor_Draft where editFactorId = 77")).toInt(), 1);
        CloseThreadConnection();
        // Clearing the path override leaves later rounds and tests to set their own store.
        SetDatabasePath(QString());

        // A second start finds nothing to do.
        QFile::remove(up.backupPath);
        // The backup was deleted first, so its still being absent shows the second run made no
        // copy and did no work.
        const UpgradeOutcome again = UpgradeStore(path);
        EXPECT_TRUE(again.ok);
        EXPECT_FALSE(QFileInfo::exists(up.backupPath));
    }
}

// The release dump has three Garsons rows; only the one with un "garson" must end with unactive 1,
// the others keep their values.
TEST_F(Upgrade, TheFirstReleasesPublishedWaiterLoginIsSwitchedOff) {
    const QString path = storeFrom("release.sql");
    ASSERT_TRUE(UpgradeStore(path).ok);
    SetDatabasePath(path);
    QSqlQuery q = Exec(Db(), QStringLiteral("select un, unactive from Garsons order by id"));
    QMap<QString, int> states;
    while (q.next()) states.insert(q.value(0).toString(), q.value(1).toInt());
    // The query is finished before the connection is closed under it.
    q.finish();
    CloseThreadConnection();
    SetDatabasePath(QString());
    EXPECT_EQ(states.value(QStringLiteral("garson")), 1);
    EXPECT_EQ(states.size(), 3);  // the shop's own waiters stay as they were
}

// In both cases version, schema and every row must come out identical: the upgrade is all or
// nothing.
TEST_F(Upgrade, AFailingStepOrANewerStoreLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        // -1 keeps the version the dump gave, which is 0.
        int setVersion;  // -1: as the dump made it
        bool addFailingStep;
    };
    const Case cases[] = {
        {"a later step fails", -1, true},
        {"the store is newer than the program", CurrentSchemaVersion() + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir d;
        dir.swap(d);
        const QString path = storeFrom("release.sql");
        if (c.setVersion >= 0) SetStoreSchemaVersion(path, c.setVersion);
        // A copy of the program's steps, so the extra step reaches only this run.
        std::vector<UpgradeStep> steps = UpgradeSteps();
        if (c.addFailingStep)
            steps.push_back({CurrentSchemaVersion() + 1, "broken", [](const UpgradeDb& db) {
                                 db.exec(QStringLiteral("CREATE TABLE HalfDone(a INTEGER)"));
                                 db.exec(QStringLiteral("INSERT INTO NoSuchTable VALUES(1)"));
                             }});
        const Snapshot before = Take(path);
        const UpgradeOutcome up = UpgradeStore(path, steps);
        EXPECT_FALSE(up.ok);
        // Either of the two phrases is accepted, so one check covers the failing step and the
        // newer store.
        EXPECT_TRUE(up.message.contains(QStringLiteral("پایگاه داده"))) << up.message.toStdString();
        EXPECT_TRUE(up.message.contains(QStringLiteral("اجرا نمی شود")) || up.message.contains(QStringLiteral("نسخه جدید")))
            << up.message.toStdString();
        const Snapshot after = Take(path);
        EXPECT_EQ(after.version, before.version);
        EXPECT_EQ(after.schema, before.schema);
        EXPECT_EQ(after.rows, before.rows);
    }
}

// The earlier stores get the closings of working days and the record of factor edits: an edit
// of an old factor is recorded with what it changed, the upload's own updates are not, and the
// day's figures are read through the day's index rather than a scan of every factor.
TEST_F(Upgrade, OldStoresGetTheDayClosingsAndTheEditRecord) {
    for (const char* start : {"original.sql", "release.sql"}) {
        SCOPED_TRACE(start);
        QTemporaryDir d;
        dir.swap(d);
        const QString path = storeFrom(start);
        ASSERT_TRUE(UpgradeStore(path).ok);
        SetDatabasePath(path);
        // min(ID) picks a factor that exists in the dump; ASSERT_GT stops the round if there is
        // none.
        const qint64 id = OneValue(Db(), QStringLiteral("select min(ID) from Factor")).toLongLong();
        ASSERT_GT(id, 0);
        const qint64 oldNet = OneValue(Db(), QStringLiteral("select FC_SumPrice from Factor where ID=:id"), {{"id", id}}).toLongLong();
        {
            WriteTransaction tx;
            // Touches only updStatus and srvFactorId, which must not produce a FactorEdits row;
            // the final e.next() checks that.
            Exec(tx.db(), QStringLiteral("update Factor set updStatus=4, srvFactorId=9 where ID=:id"), {{"id", id}});
            // Sets the modified date, time and user and adds 500 to both sums, so the record
            // should show deltas of 500 and 500 and the old sum read above.
            Exec(tx.db(), QStringLiteral("update Factor set FC_DateModified='1403/05/11', FC_TimeModified='09:15:00', "
                                         "FC_UserModified=3, FC_SumPrice=FC_SumPrice+500, FC_NaghdSum=FC_NaghdSum+500 where ID=:id"),
                 {{"id", id}});
            // The same day is inserted again below outside the transaction and must be refused.
            Exec(tx.db(), QStringLiteral("insert into DayClose(dayDate, countedCash, figures) values('1403/05/10', 1200, '{}')"));
            tx.commit();
        }
        QSqlQuery e = Exec(Db(), QStringLiteral("select factorId, editDate, editTime, userId, newSumPrice - oldSumPrice, "
                                                "newNaghdSum - oldNaghdSum, oldSumPrice from FactorEdits"));
        ASSERT_TRUE(e.next());
        EXPECT_EQ(e.value(0).toLongLong(), id);
        EXPECT_EQ(e.value(1).toString(), QStringLiteral("1403/05/11"));
        EXPECT_EQ(e.value(2).toString(), QStringLiteral("09:15:00"));
        EXPECT_EQ(e.value(3).toInt(), 3);
        EXPECT_EQ(e.value(4).toLongLong(), 500);
        EXPECT_EQ(e.value(5).toLongLong(), 500);
        EXPECT_EQ(e.value(6).toLongLong(), oldNet);
        EXPECT_FALSE(e.next());  // the upload's update is no edit
        e.finish();
        // A day is closed once.
        EXPECT_THROW(Exec(Db(), QStringLiteral("insert into DayClose(dayDate) values('1403/05/10')")), DbError);
        // The query uses row-value bounds on (FC_DateCreated, FC_TimeCreated); its plan must name
        // ix_Factor_Created, showing an index search rather than a scan.
        QSqlQuery plan = Exec(Db(), QStringLiteral("explain query plan select count(*) from Factor f where "
                                                   "(f.FC_DateCreated, f.FC_TimeCreated) > ('1403/05/10', '06:00:00') and "
                                                   "(f.FC_DateCreated, f.FC_TimeCreated) <= ('1403/05/11', '06:00:00')"));
        QString planText;
        while (plan.next()) planText += plan.value(3).toString();
        plan.finish();
        EXPECT_TRUE(planText.contains(QStringLiteral("ix_Factor_Created"))) << planText.toStdString();
        CloseThreadConnection();
        SetDatabasePath(QString());
    }
}

// TempDb gives a copy of the supplied store, already at the current version, so UpgradeStore
// succeeds without making a backup.
TEST(SuppliedStore, IsCurrentAndAnInstallationOnly) {
    test::TempDb db;
    EXPECT_EQ(StoreSchemaVersion(db.path()), CurrentSchemaVersion());
    const UpgradeOutcome up = UpgradeStore(db.path());
    EXPECT_TRUE(up.ok);
    EXPECT_TRUE(up.backupPath.isEmpty());
    auto count = [](const char* sql) {
        QSqlQuery q = Exec(Db(), QLatin1String(sql));
        q.next();
        return q.value(0).toInt();
    };
    // No login, reader template or account code that every installation would share.
    EXPECT_EQ(count("select count(*) from Garsons"), 0);
    EXPECT_EQ(count("select count(*) from posbank_params"), 0);
    EXPECT_EQ(count("select count(*) from Customers"), 0);
    // The first login may choose any financial period.
    EXPECT_EQ(count("select finId from Settings"), 0);
}

}  // namespace
