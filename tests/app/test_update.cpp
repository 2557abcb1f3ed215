// Self-update of the real program against the reference service: the download button fetches
// the build's signed archive, the program ends and the next version starts from the same file.
// The program runs from a copy in a temporary folder; build/bin/TolkaVesk is never replaced.
#include "RefService.h"
#include "support/RunningTerminal.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

using namespace tolka;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(50);
    }
    return true;
}

// The web shell's module beside a program file.
QString Module(const QString& program) { return QFileInfo(program).absolutePath() + QStringLiteral("/libtolka_webshell.so"); }

class UpdateInstallation {
public:
    UpdateInstallation() {
        QDir().mkpath(dir_.filePath(QStringLiteral("bin")));
        for (const char* sub : {"work", "run", "data"}) QDir().mkpath(dir_.filePath(QLatin1String(sub)));
        exe_ = dir_.filePath(QStringLiteral("bin/TolkaVesk"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(TOLKA_EXE), exe_));
        EXPECT_TRUE(QFile::copy(Module(QStringLiteral(TOLKA_EXE)), Module(exe_)));
        // A whole installation: the next version, which takes no switch, must meet no question
        // at its start (a missing template folder is one).
        EXPECT_TRUE(test::CopyTree(QFileInfo(QStringLiteral(TOLKA_EXE)).absolutePath() + QStringLiteral("/Reports"),
                                   dir_.filePath(QStringLiteral("bin/Reports"))));
        const QString db = dir_.filePath(QStringLiteral("bin/Tolka.db"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), db));
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        SetDatabasePath(db);
        {
            WriteTransaction tx;
            Exec(tx.db(), QStringLiteral("update Settings set webServerPort = 0"));
            tx.commit();
        }
        archive_ = ReadAll(QStringLiteral(TOLKA_UPDATE_ZIP));
        signature_ = ReadAll(QStringLiteral(TOLKA_UPDATE_ZIP) + QStringLiteral(".sig"));
        refservice::AppSettings app;
        app.latestUpdNo = TOLKA_NEXT_UPD_NO;
        app.notes = {QStringLiteral("نسخه تازه")};
        service_.setAppSettings(app);
        service_.setUpdateArchive(archive_);
        service_.setUpdateSignature(signature_);
        QString why;
        EXPECT_TRUE(service_.start(&why)) << why.toStdString();
    }
    ~UpdateInstallation() {
        if (newPid_ > 0) ::kill(newPid_, SIGKILL);
        if (old_ && old_->state() != QProcess::NotRunning) {
            old_->kill();
            old_->waitForFinished(10000);
        }
        service_.stop();
        CloseThreadConnection();
        SetDatabasePath(QString());
    }

    refservice::RefService& service() { return service_; }
    const QByteArray& archive() const { return archive_; }
    const QByteArray& signature() const { return signature_; }
    QString exe() const { return exe_; }
    QString path(const char* rel) const { return dir_.filePath(QLatin1String(rel)); }

    // Starts the installed program; it presses the download button once it is offered.
    void start(const QString& autoUpdate) {
        old_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("TOLKA_AUTO_ACCEPT_DIALOGS_MS"), QStringLiteral("200"));
        env.insert(QStringLiteral("TOLKA_SERVICE_BASE_URL"), service_.baseUrl());
        env.insert(QStringLiteral("TOLKA_AUTO_UPDATE"), autoUpdate);
        old_->setProcessEnvironment(env);
        old_->setWorkingDirectory(path("work"));
        old_->start(exe_, {});
        ASSERT_TRUE(old_->waitForStarted(20000));
    }
    QProcess* old() { return old_.get(); }

    // Reads what the program printed so far; true once `text` is among it.
    bool printed(const QString& text) {
        if (old_) {
            old_->waitForReadyRead(50);
            stderr_ += QString::fromUtf8(old_->readAllStandardError());
        }
        return stderr_.contains(text);
    }
    QString output() const { return stderr_; }

    // The process (not started by this test) running the installed program file afresh.
    qint64 findNewProgram() {
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 id = pid.toLongLong(&number);
            if (!number || (old_ && id == old_->processId())) continue;
            if (QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")) == exe_) {
                newPid_ = id;
                return id;
            }
        }
        return 0;
    }

    bool versionChecked(int updNo) const {
        for (const auto& r : service_.requestsTo(QStringLiteral("/api")))
            if (r.param(QStringLiteral("cmd")) == QLatin1String("getAppSett") && r.param(QStringLiteral("updNo")).toInt() == updNo)
                return true;
        return false;
    }

    // Every "update: progress N" line after the first line holding `after` ("" = all).
    QList<int> progressAfter(const QString& after) const {
        QList<int> out;
        bool on = after.isEmpty();
        for (const QString& line : stderr_.split(QLatin1Char('\n'))) {
            if (!on) {
                on = line.contains(after);
                continue;
            }
            if (line.startsWith(QLatin1String("update: progress "))) out << line.mid(17).trimmed().toInt();
        }
        return out;
    }

private:
    QTemporaryDir dir_;
    QString exe_;
    refservice::RefService service_;
    QByteArray archive_;
    QByteArray signature_;
    std::unique_ptr<QProcess> old_;
    QString stderr_;
    qint64 newPid_ = 0;
};

// The program is replaced and the next version runs from the same file, with the update
// folders gone and no file left beside the program.
void ExpectNextVersionRunning(UpdateInstallation& inst) {
    ASSERT_TRUE(WaitUntil([&] { return inst.printed(QStringLiteral("update: replaced")) || inst.old()->state() == QProcess::NotRunning; }, 180000))
        << inst.output().toStdString();
    if (inst.old()->state() != QProcess::NotRunning) {
        ASSERT_TRUE(inst.old()->waitForFinished(60000));
    }
    inst.printed(QString());
    EXPECT_EQ(inst.old()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(inst.old()->exitCode(), 0) << inst.output().toStdString();
    EXPECT_TRUE(inst.output().contains(QStringLiteral("update: replaced"))) << inst.output().toStdString();

    ASSERT_TRUE(WaitUntil([&] { return inst.findNewProgram() > 0; }, 60000)) << "the new version did not start";
    // The new version reports its own update number to the service and stores it.
    EXPECT_TRUE(WaitUntil([&] { return inst.versionChecked(TOLKA_NEXT_UPD_NO); }, 60000));
    EXPECT_TRUE(WaitUntil([&] {
        QSqlQuery q = Exec(Db(), QStringLiteral("select updNo from Settings"));
        return q.next() && q.value(0).toInt() == TOLKA_NEXT_UPD_NO;
    }, 60000));
    EXPECT_NE(ReadAll(inst.exe()), ReadAll(QStringLiteral(TOLKA_EXE)));
    // The module of the archive came with it (stripped as packed, unlike the build's own).
    EXPECT_EQ(ReadAll(Module(inst.exe())),
              ReadAll(QFileInfo(QStringLiteral(TOLKA_EXE)).dir().filePath(QStringLiteral("../update-build/libtolka_webshell.so.stripped"))));
    EXPECT_NE(ReadAll(Module(inst.exe())), ReadAll(Module(QStringLiteral(TOLKA_EXE))));
    EXPECT_FALSE(QFile::exists(inst.path("work/update")));
    EXPECT_FALSE(QFile::exists(inst.path("bin/update")));
    EXPECT_EQ(QDir(inst.path("bin")).entryList({QStringLiteral(".TolkaVesk*")}, QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace

TEST(SelfUpdate, DownloadReachesOneHundredAndTheNextVersionStartsFromTheSameFile) {
    UpdateInstallation inst;
    inst.start(QStringLiteral("download"));
    ExpectNextVersionRunning(inst);
    const QList<int> progress = inst.progressAfter(QStringLiteral("update: download"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), 0);
    EXPECT_EQ(progress.last(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST(SelfUpdate, StoppedAtFortyPercentTheNextDownloadStartsFromZero) {
    UpdateInstallation inst;
    // Slow enough to be stopped half-way: the archive comes in 16 KB pieces.
    inst.service().setUpdateDownloadPace(16 * 1024, 10);
    inst.start(QStringLiteral("stop-at:40"));
    ExpectNextVersionRunning(inst);
    const QList<int> before = inst.progressAfter(QStringLiteral("update: download"));
    const QList<int> after = inst.progressAfter(QStringLiteral("update: stop"));
    ASSERT_FALSE(after.isEmpty());
    ASSERT_GT(before.size(), after.size());
    const int stoppedAt = before[before.size() - after.size() - 1];
    EXPECT_GE(stoppedAt, 40);
    EXPECT_LT(stoppedAt, 100);
    EXPECT_EQ(after.first(), 0);
    EXPECT_EQ(after.last(), 100);
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end()));
    // Two downloads of the archive were asked for, one signature.
    EXPECT_EQ(inst.service().requestsTo(QStringLiteral("/updateacc/TolkaVesk.zip")).size(), 2);
    EXPECT_EQ(inst.service().requestsTo(QStringLiteral("/updateacc/TolkaVesk.zip.sig")).size(), 1);
}

TEST(SelfUpdate, AForgedArchiveIsRefusedAndTheOldProgramKeepsRunning) {
    UpdateInstallation inst;
    QByteArray forged = inst.archive();
    forged[forged.size() / 3] = char(forged[forged.size() / 3] ^ 0x20);
    inst.service().setUpdateArchive(forged);
    inst.start(QStringLiteral("download"));
    ASSERT_TRUE(WaitUntil([&] { return inst.printed(QStringLiteral("update: refused")); }, 180000)) << inst.output().toStdString();
    // The refusal is shown in the system's error box.
    EXPECT_TRUE(WaitUntil([&] { return inst.printed(QStringLiteral("امضای بسته بروزرسانی معتبر نیست")); }, 30000))
        << inst.output().toStdString();
    EXPECT_EQ(inst.old()->state(), QProcess::Running);
    EXPECT_EQ(ReadAll(inst.exe()), ReadAll(QStringLiteral(TOLKA_EXE)));
    EXPECT_FALSE(QFile::exists(inst.path("bin/update")));
    EXPECT_FALSE(QFile::exists(inst.path("work/update/TolkaVesk.zip")));
    EXPECT_EQ(inst.findNewProgram(), 0);
    EXPECT_FALSE(inst.versionChecked(TOLKA_NEXT_UPD_NO));
}

TEST(SelfUpdate, AFailedDownloadIsReportedAndTheRetryButtonDownloadsAgain) {
    UpdateInstallation inst;
    refservice::Fault refuse;
    refuse.kind = refservice::FaultKind::Refuse;
    refuse.pathPrefix = QStringLiteral("/updateacc/TolkaVesk.zip");
    refuse.times = 1;
    inst.service().injectFault(refuse);
    inst.start(QStringLiteral("download,retry"));
    // The system's error box carries the reason in the transport's words.
    ASSERT_TRUE(WaitUntil([&] { return inst.printed(QStringLiteral("دانلود نسخه جدید با خطا مواجه شد")); }, 180000))
        << inst.output().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return inst.printed(QStringLiteral("HTTP 503")); }, 30000));
    ExpectNextVersionRunning(inst);
    const QList<int> retried = inst.progressAfter(QStringLiteral("update: retry"));
    ASSERT_FALSE(retried.isEmpty());
    EXPECT_EQ(retried.first(), 0);
    EXPECT_EQ(retried.last(), 100);
}
