// The real program and the web shell's module beside it: the program starts and sells at the
// offline desk without the web engine, loads it with the module when the online mode opens, and
// without the module says so and goes on. Measured by the program's memory report
// (TOLKA_BENCH_DESK_RSS_MS / TOLKA_BENCH_WEBSHELL_RSS_MS), which also says whether the web
// engine's library is mapped.
#include "account/StoredPassword.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolka;

namespace {

QString Module() { return QFileInfo(QStringLiteral(TOLKA_EXE)).absolutePath() + QStringLiteral("/libtolka_webshell.so"); }

// A value the program printed as "<key> <number>", -1 when it did not.
qint64 Printed(const QByteArray& out, const QByteArray& key) {
    const qsizetype at = out.indexOf(key + ' ');
    return at < 0 ? -1 : out.mid(at + key.size() + 1).split(' ').first().trimmed().toLongLong();
}

struct Case {
    const char* name;
    const char* variable;  // which mode the program opens and reports on
    const char* key;
    const char* window;    // the object name of the mode's window
    bool module;          // the module beside the program
    int shown;            // the mode's window up
    int webEngine;        // the web engine's library mapped
    const char* box;      // the error box the program showed (answered at once), "" for none
};

// Named by its case, so the test's name stays the same from build to build.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ModuleTest : public testing::TestWithParam<Case> {};

TEST_P(ModuleTest, TheWebEngineComesOnlyWithTheOnlineMode) {
    const Case c = GetParam();
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    for (const char* sub : {"bin", "work", "run", "data"}) QDir().mkpath(dir.filePath(QLatin1String(sub)));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLKA_EXE), bin + QStringLiteral("/TolkaVesk")));
    if (c.module) ASSERT_TRUE(QFile::copy(Module(), bin + QStringLiteral("/libtolka_webshell.so")));
    const QDir reports(QFileInfo(QStringLiteral(TOLKA_EXE)).absolutePath() + QStringLiteral("/Reports"));
    QDir().mkpath(bin + QStringLiteral("/Reports"));
    for (const QString& t : reports.entryList({QStringLiteral("*.tfr")}, QDir::Files))
        QFile::copy(reports.filePath(t), bin + QStringLiteral("/Reports/") + t);
    const QString db = bin + QStringLiteral("/Tolka.db");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), db));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    SetDatabasePath(db);
    {
        // An account stored on this computer (no login window) and no waiter server on the shop's network.
        WriteTransaction tx;
        Exec(tx.db(), QStringLiteral("update Settings set webServerPort=0,tolkaId=1001,suser='demo',spass=:p,pcName=:pc,"
                                     "GUID='5F0C3A9E-3D6B-4C1A-9E7F-2B8D4A6C1E30'"),
             {{"p", MakeStoredPassword(QStringLiteral("demo"), QStringLiteral("demo1234"))}, {"pc", CurrentPcName()}});
        tx.commit();
    }
    CloseThreadConnection();
    SetDatabasePath(QString());

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("data")));
    // The desk and the shell are dialogs too: only an error box is answered, in the case expecting it.
    if (*c.box) env.insert(QStringLiteral("TOLKA_AUTO_ACCEPT_DIALOGS_MS"), QStringLiteral("200"));
    // A service that never answers: the shell shows its offline window, nothing leaves the computer.
    env.insert(QStringLiteral("TOLKA_SERVICE_BASE_URL"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));
    env.insert(QLatin1String(c.variable), QStringLiteral("3000"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.filePath(QStringLiteral("work")));
    p.start(bin + QStringLiteral("/TolkaVesk"), {});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray out = p.readAllStandardOutput();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QByteArray key(c.key);
    ASSERT_GT(Printed(out, key + "-rss-kb"), 0) << out.constData() << err.toStdString();
    EXPECT_EQ(Printed(out, key + "-shown"), c.shown) << out.constData() << err.toStdString();
    EXPECT_EQ(out.contains(QByteArray("modal ") + c.window), c.shown == 1) << out.constData();
    EXPECT_EQ(Printed(out, "webengine-loaded"), c.webEngine) << out.constData();
    const QString box = QString::fromUtf8(c.box);
    QFile log(dir.filePath(QStringLiteral("work/log.txt")));
    const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    EXPECT_EQ(logged.contains("RunWebShell> the online mode's module did not load: "), !box.isEmpty()) << logged.constData();
    if (!box.isEmpty()) EXPECT_TRUE(err.contains(QStringLiteral("dialog: ")) && err.contains(box)) << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    WebShellModule, ModuleTest,
    testing::Values(Case{"DeskWithoutTheWebEngine", "TOLKA_BENCH_DESK_RSS_MS", "desk", "DeskWindow", true, 1, 0, ""},
                    Case{"OnlineModeLoadsIt", "TOLKA_BENCH_WEBSHELL_RSS_MS", "webshell", "WebShellWindow", true, 1, 1, ""},
                    Case{"NoModuleSaysSo", "TOLKA_BENCH_WEBSHELL_RSS_MS", "webshell", "WebShellWindow", false, 0, 0,
                         "نسخه آنلاین باز نشد: فایل libtolka_webshell.so کنار برنامه نیست یا خراب است."}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
