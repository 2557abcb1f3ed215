// The program's own files are found beside the program file wherever it is started from, and a
// missing receipt template folder is reported at start, not discovered by a receipt that never
// printed.
#include "support/RunningTerminal.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolka;

namespace {

const QString kMissingTemplates = QStringLiteral("پوشه قالب های چاپ (Reports) کنار برنامه پیدا نشد");

}  // namespace

TEST(ProgramFiles, TheReceiptTemplatesAreFoundBesideTheProgramOrReportedMissing) {
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "Reports beside the program" : "no Reports");
        QTemporaryDir dir;
        const QString bin = dir.filePath(QStringLiteral("bin"));
        const QString work = dir.filePath(QStringLiteral("work"));
        for (const QString& d : {bin, work, dir.filePath(QStringLiteral("run")), dir.filePath(QStringLiteral("data"))})
            QDir().mkpath(d);
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOLKA_EXE), bin + QStringLiteral("/TolkaVesk")));
        const QString db = bin + QStringLiteral("/Tolka.db");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), db));
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        SetDatabasePath(db);
        {
            WriteTransaction tx;
            Exec(tx.db(), QStringLiteral("update Settings set webServerPort = 0"));
            tx.commit();
        }
        CloseThreadConnection();
        SetDatabasePath(QString());
        if (installed)
            EXPECT_TRUE(test::CopyTree(QFileInfo(QStringLiteral(TOLKA_EXE)).absolutePath() + QStringLiteral("/Reports"),
                                       bin + QStringLiteral("/Reports")));

        // Started from another folder, which holds no Reports of its own.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("TOLKA_AUTO_ACCEPT_DIALOGS_MS"), QStringLiteral("200"));
        env.insert(QStringLiteral("TOLKA_EXIT_ON_FIRST_PAINT"), QStringLiteral("1"));
        env.insert(QStringLiteral("TOLKA_SERVICE_BASE_URL"), QStringLiteral("http://127.0.0.1:9"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work);
        p.start(bin + QStringLiteral("/TolkaVesk"), {});
        ASSERT_TRUE(p.waitForStarted(20000));
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        QFile log(work + QStringLiteral("/log.txt"));
        const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        // The cashier sees it, and the log says which file is missing.
        EXPECT_EQ(err.contains(kMissingTemplates), !installed) << err.toStdString();
        EXPECT_EQ(logged.contains(QStringLiteral("main> the receipt templates are missing beside the program: ") + bin +
                                  QStringLiteral("/Reports/FactorFish.tfr")),
                  !installed)
            << logged.toStdString();
    }
}

// The switches that let a test answer the program's questions, press its update button or end it
// at its first paint are in the harness build only: no environment a shop's computer has can
// make the shipped program install an update or agree to a question in the cashier's stead.
TEST(ProgramFiles, TheShippedProgramHasNoUnattendedSwitches) {
    QFile shipped(QStringLiteral(TOLKA_SHIPPED_EXE)), harness(QStringLiteral(TOLKA_EXE));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    ASSERT_TRUE(harness.open(QIODevice::ReadOnly));
    const QByteArray shippedBytes = shipped.readAll(), harnessBytes = harness.readAll();
    for (const char* name : {"TOLKA_AUTO_ACCEPT_DIALOGS_MS", "TOLKA_AUTO_UPDATE", "TOLKA_EXIT_ON_FIRST_PAINT",
                             "TOLKA_BENCH_T0_NS", "TOLKA_BENCH_DESK_RSS_MS"}) {
        EXPECT_FALSE(shippedBytes.contains(name)) << name << " is read by the shipped program";
        EXPECT_TRUE(harnessBytes.contains(name)) << name << " is not a switch of the harness build";
    }
}
