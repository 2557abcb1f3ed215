/*
 * Checks how DataModule connects to the store and fills the Settings() cache from the Settings
 * row: the supplied defaults, the columns that fall back to a default against those whose absence
 * stops the load with one error message, broken stores, a device identity kept or renewed by
 * computer name, where the program's files are placed, and the upgrade-or-refuse step at start.
 * setColumn and column write and read the Settings row directly, and a RecordingSink collects the
 * messages the user would see.
 */
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SchemaUpgrade.h"
#include "store/SettingsCache.h"
#include "support/TempDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tolka;

namespace {

// No where clause, so every Settings row gets the value; the column name is pasted into the SQL
// text while only the value is bound.
void setColumn(const char* column, const QVariant& value) {
    WriteTransaction tx;
    Exec(tx.db(), QStringLiteral("update Settings set %1=:v").arg(QLatin1String(column)), {{"v", value}});
    tx.commit();
}

// Returns the value from the first row the select yields.
QVariant column(const char* column) {
    QSqlQuery q = Exec(Db(), QStringLiteral("select %1 from Settings").arg(QLatin1String(column)));
    q.next();
    return q.value(0);
}

}  // namespace

TEST(SettingsLoad, SuppliedDatabaseLoadsWithItsDefaults) {
    test::TempDb db;
    test::RecordingSink sink;
    DataModule dm;
    ASSERT_TRUE(dm.ConnectAndLoadSettings());
    // snapshot() returns a copy of the cache's values as loaded.
    const SettingsValues s = Settings().snapshot();
    EXPECT_EQ(s.UserId, 0);
    EXPECT_EQ(s.StoreId, QStringLiteral("0"));
    EXPECT_EQ(s.FundId, 0);
    EXPECT_EQ(s.FinId, 0);  // any financial period at the first login
    EXPECT_NE(s.WebServerPort, 0);
    EXPECT_EQ(s.CurrencyName, QStringLiteral("ریال"));
    // A good load shows the user nothing.
    EXPECT_TRUE(sink.messages().isEmpty());
}

// Columns that fall back to their defaults, and the three without which the terminal cannot run.
TEST(SettingsLoad, ColumnDefaultsAndFatalColumns) {
    struct Case {
        const char* column;
        QVariant value;
        bool loads;
        std::function<void(const SettingsValues&)> check;
    };
    // finId NULL or "abc" falls back to 1, unlike the supplied 0 kept above; NULL tax reads 0 and
    // a text "9.5" reads 9.5; userId, storeId and fundId NULL, or userId "abc", stop the load.
    const std::vector<Case> cases = {
        {"finId", QVariant(), true, [](const SettingsValues& s) { EXPECT_EQ(s.FinId, 1); }},
        {"finId", QStringLiteral("abc"), true, [](const SettingsValues& s) { EXPECT_EQ(s.FinId, 1); }},
        {"currencyId", QVariant(), true,
         [](const SettingsValues& s) { EXPECT_EQ(s.CurrencyName, QStringLiteral("ریال")); }},
        {"currencyId", 1, true, [](const SettingsValues& s) { EXPECT_EQ(s.CurrencyName, QStringLiteral("تومان")); }},
        {"storeId", 3, true, [](const SettingsValues& s) { EXPECT_EQ(s.StoreId, QStringLiteral("3")); }},
        {"tax", QStringLiteral("9.5"), true,
         [](const SettingsValues& s) { EXPECT_DOUBLE_EQ(double(s.TaxPercent), 9.5); }},
        {"tax", QVariant(), true, [](const SettingsValues& s) { EXPECT_EQ(s.TaxPercent, 0); }},
        {"webServerPort", QStringLiteral("x"), true, [](const SettingsValues& s) { EXPECT_EQ(s.WebServerPort, 0); }},
        {"userId", QVariant(), false, nullptr},
        {"userId", QStringLiteral("abc"), false, nullptr},
        {"storeId", QVariant(), false, nullptr},
        {"fundId", QVariant(), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + "=" + c.value.toString().toStdString());
        // Each case gets a fresh store, so one case's change never reaches the next.
        test::TempDb db;
        test::RecordingSink sink;
        setColumn(c.column, c.value);
        DataModule dm;
        EXPECT_EQ(dm.ConnectAndLoadSettings(), c.loads);
        if (c.loads) {
            c.check(Settings().snapshot());
            EXPECT_TRUE(sink.messages().isEmpty());
        } else {
            ASSERT_EQ(sink.messages().size(), 1);
            const auto m = sink.messages().first();
            // A failed load shows one error whose text starts with a fixed heading and two
            // carriage returns and names the column that failed.
            EXPECT_TRUE(m.text.startsWith(QStringLiteral("خطا در اتصال به پایگاه داده\r\r"))) << m.text.toStdString();
            EXPECT_TRUE(m.text.contains(QLatin1String(c.column))) << m.text.toStdString();
            EXPECT_EQ(m.caption, QStringLiteral("خطا"));
            EXPECT_EQ(m.kind, MsgError);
        }
    }
}

TEST(SettingsLoad, BrokenStoresEndWithTheConnectionError) {
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> cases = {
        {"no settings row", [](const QString&) { Exec(Db(), QStringLiteral("delete from Settings")); }},
        {"missing file",
         [](const QString& path) {
             // The connection is closed before the file is deleted, so no open handle keeps using
             // it.
             CloseThreadConnection();
             QFile::remove(path);
         }},
        {"not a database",
         [](const QString& path) {
             CloseThreadConnection();
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // 4096 bytes of 'x' carry no SQLite header; removing the -wal and -shm files stops
             // SQLite from finding leftover journal data.
             f.write(QByteArray(4096, 'x'));
             QFile::remove(path + QStringLiteral("-wal"));
             QFile::remove(path + QStringLiteral("-shm"));
         }},
    };
    for (const auto& [name, breakIt] : cases) {
        SCOPED_TRACE(name);
        test::TempDb db;
        test::RecordingSink sink;
        breakIt(db.path());
        DataModule dm;
        // Each broken store ends the load with exactly one message carrying the connection error's
        // heading.
        EXPECT_FALSE(dm.ConnectAndLoadSettings());
        ASSERT_EQ(sink.messages().size(), 1);
        EXPECT_TRUE(sink.messages().first().text.startsWith(QStringLiteral("خطا در اتصال به پایگاه داده")));
    }
}

TEST(DeviceIdentity, NewComputerGetsAGuidAndMustLogInAgain) {
    test::TempDb db;
    test::RecordingSink sink;
    // spass and pSid are set so a new computer can be seen clearing them.
    setColumn("spass", QStringLiteral("secret"));
    setColumn("pSid", QStringLiteral("PHPSESSID=abc"));
    DataModule dm;
    ASSERT_TRUE(dm.ConnectAndLoadSettings());
    const QString guid = Settings().snapshot().DeviceGUID;
    // 36 characters without braces is the canonical 8-4-4-4-12 form of a UUID.
    EXPECT_EQ(guid.size(), 36);
    EXPECT_FALSE(guid.contains(QLatin1Char('{')));
    EXPECT_EQ(column("GUID").toString(), guid);
    EXPECT_EQ(column("pcName").toString(), CurrentPcName());
    EXPECT_EQ(column("spass").toString(), QString());
    EXPECT_EQ(column("pSid").toString(), QString());
    // The session in the cache is the one read before the check rewrote the row.
    EXPECT_EQ(Settings().snapshot().SessionCookie, QStringLiteral("PHPSESSID=abc"));

    // Same computer: the identity is kept and the session survives.
    setColumn("pSid", QStringLiteral("PHPSESSID=def"));
    // The row's pcName already matches this computer, so the identity is kept and the new session
    // cookie is left in the row.
    ASSERT_TRUE(dm.ConnectAndLoadSettings());
    EXPECT_EQ(Settings().snapshot().DeviceGUID, guid);
    EXPECT_EQ(column("pSid").toString(), QStringLiteral("PHPSESSID=def"));

    // Renamed computer: a new identity.
    setColumn("pcName", QStringLiteral("OTHER-PC"));
    // Changing pcName in the row makes it differ from CurrentPcName(), which counts as a new
    // computer.
    ASSERT_TRUE(dm.ConnectAndLoadSettings());
    EXPECT_NE(Settings().snapshot().DeviceGUID, guid);
    EXPECT_EQ(Settings().snapshot().PcName, CurrentPcName());
}

TEST(DataModule, StoreBesideTheProgramFilesInTheWorkingFolder) {
    test::TempDb db;
    test::RecordingSink sink;
    // XDG_DATA_HOME points into the temporary folder, so DataDir is made there and not in the
    // user's real data folder.
    qputenv("XDG_DATA_HOME", db.dir().toLocal8Bit());
    DataModule dm;
    ASSERT_TRUE(dm.DataModuleCreate());
    EXPECT_TRUE(DataDir().startsWith(QDir(db.dir()).absolutePath()));
    EXPECT_EQ(dm.AppUpdNo, 1);
    EXPECT_EQ(ConfigIniPath(), AppDir() + QStringLiteral("Config.ini"));
    EXPECT_TRUE(QDir(DataDir()).exists());
    EXPECT_TRUE(DataDir().contains(QStringLiteral("TolkaVeskData")));
    // Without an override the store is the file beside the executable, not in the working folder.
    SetDatabasePath(QString());
    EXPECT_EQ(DatabasePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/Tolka.db"));
}

// At start a store newer than the program stops it with the message, before anything reads or
// writes the store; an older one is upgraded first and the program starts on it.
TEST(DataModule, TheStoreIsUpgradedOrRefusedBeforeAnythingTouchesIt) {
    test::TempDb db;
    test::RecordingSink sink;
    qputenv("XDG_DATA_HOME", db.dir().toLocal8Bit());
    // The connection is closed so SetStoreSchemaVersion can write the file directly.
    CloseThreadConnection();
    SetStoreSchemaVersion(db.path(), CurrentSchemaVersion() + 1);
    {
        DataModule dm;
        // A store newer than the program is refused with one message, and its version is left as
        // it was.
        EXPECT_FALSE(dm.DataModuleCreate());
    }
    ASSERT_EQ(sink.messages().size(), 1);
    EXPECT_TRUE(sink.messages().first().text.contains(QStringLiteral("نسخه جدید برنامه"))) << sink.messages().first().text.toStdString();
    EXPECT_EQ(StoreSchemaVersion(db.path()), CurrentSchemaVersion() + 1);

    // Version 1 is older than the current one, so DataModuleCreate upgrades the store and leaves a
    // copy named after the old version, ".bak-1".
    SetStoreSchemaVersion(db.path(), 1);
    DataModule dm;
    EXPECT_TRUE(dm.DataModuleCreate());
    EXPECT_EQ(StoreSchemaVersion(db.path()), CurrentSchemaVersion());
    EXPECT_TRUE(QFileInfo::exists(db.path() + QStringLiteral(".bak-1")));
}
