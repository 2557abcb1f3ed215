// The real program started as a process: single instance per user session, start order and the
// database error that ends it.
#include "store/Database.h"
#include "store/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace tolka;

namespace {

// The second copy of the program must print this text on its error output when another copy
// already runs.
const QString kAlreadyRunning = QStringLiteral("نرم افزار صندوق پیش از این باز شده است");

// Builds a throwaway installation (bin, work and run folders, a copy of the program and of the
// template store) and owns every process started from it, killing any still running when the
// object goes away.
class Installation {
public:
    Installation() {
        const QString bin = dir_.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QDir().mkpath(dir_.filePath(QStringLiteral("work")));
        QDir().mkpath(dir_.filePath(QStringLiteral("run")));
        exe_ = bin + QStringLiteral("/TolkaVesk");
        EXPECT_TRUE(QFile::copy(QStringLiteral(TOLKA_EXE), exe_));
        db_ = bin + QStringLiteral("/Tolka.db");
        EXPECT_TRUE(QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), db_));
        // The copy may keep the template's permissions; owner read and write lets both the program
        // and this test change the store.
        QFile::setPermissions(db_, QFile::ReadOwner | QFile::WriteOwner);
        // From here on, exec() and value() in this test process read and write the copied store.
        SetDatabasePath(db_);
        // No waiter server on the shop network while these tests run.
        exec(QStringLiteral("update Settings set webServerPort = 0"));
    }
    // Processes are killed before the store connection is closed and the path cleared, so nothing
    // still writes the store when the folder is removed.
    ~Installation() {
        for (QProcess* p : started_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
        CloseThreadConnection();
        SetDatabasePath(QString());
    }

    // Each start gets the same environment: offscreen display, run and data folders inside the
    // installation, and dialogs answered after 200 ms.
    QProcess* start() {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("TOLKA_AUTO_ACCEPT_DIALOGS_MS"), QStringLiteral("200"));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir_.filePath(QStringLiteral("work")));
        p->start(exe_, {});
        // A copy that never starts is recorded as a failure but still kept in started_, so the
        // destructor cleans it up.
        EXPECT_TRUE(p->waitForStarted(10000));
        started_.append(p);
        return p;
    }

    void exec(const QString& sql) {
        WriteTransaction tx;
        Exec(tx.db(), sql);
        tx.commit();
    }
    QVariant value(const QString& sql) {
        QSqlQuery q = Exec(Db(), sql);
        return q.next() ? q.value(0) : QVariant();
    }

    // The program has created its data module and server owner once it stored the update number.
    bool waitStarted(QProcess* p) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            if (p->state() == QProcess::NotRunning) return false;
            if (value(QStringLiteral("select updNo from Settings")).toInt() == 1) {
                QThread::msleep(300);
                return p->state() == QProcess::Running;
            }
            QThread::msleep(50);
        }
        return false;
    }

    QString workDir() const { return dir_.filePath(QStringLiteral("work")); }

private:
    QTemporaryDir dir_;
    QString exe_;
    QString db_;
    QList<QProcess*> started_;
};

QString stderrOf(QProcess* p) { return QString::fromUtf8(p->readAllStandardError()); }

}  // namespace

TEST(Startup, OneCopyPerSessionAndAKilledCopyDoesNotBlock) {
    Installation inst;
    QProcess* first = inst.start();
    ASSERT_TRUE(inst.waitStarted(first)) << stderrOf(first).toStdString();
    // A GUID in its usual textual form is 36 characters long: 32 hex digits and 4 dashes.
    EXPECT_EQ(inst.value(QStringLiteral("select length(GUID) from Settings")).toInt(), 36);
    EXPECT_TRUE(QDir(inst.workDir()).exists());

    QProcess* second = inst.start();
    // The second copy is expected to end by itself, with exit code 1 and the already-running text.
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_TRUE(stderrOf(second).contains(kAlreadyRunning));
    EXPECT_EQ(first->state(), QProcess::Running);

    // A killed copy leaves its lock behind; the next start must not be blocked by it.
    first->kill();
    ASSERT_TRUE(first->waitForFinished(10000));
    // The killed copy left updNo at 1; resetting it makes waitStarted wait for the third copy's
    // own write.
    inst.exec(QStringLiteral("update Settings set updNo = 0"));
    QProcess* third = inst.start();
    EXPECT_TRUE(inst.waitStarted(third)) << stderrOf(third).toStdString();
}

TEST(Startup, UnusableSettingsEndTheProgramWithTheDatabaseError) {
    // Each way of breaking Settings runs in a fresh installation, so one case cannot spoil the
    // other.
    for (const char* breakIt : {"update Settings set userId = NULL", "delete from Settings"}) {
        SCOPED_TRACE(breakIt);
        Installation inst;
        inst.exec(QLatin1String(breakIt));
        QProcess* p = inst.start();
        ASSERT_TRUE(p->waitForFinished(20000));
        EXPECT_EQ(p->exitCode(), 1);
        const QString err = stderrOf(p);
        EXPECT_TRUE(err.contains(QStringLiteral("خطا در اتصال به پایگاه داده"))) << err.toStdString();
        // Nothing after the data module ran: the server owner never stored its update number.
        EXPECT_NE(inst.value(QStringLiteral("select updNo from Settings")).toInt(), 1);
    }
}
