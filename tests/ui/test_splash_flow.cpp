// The start-up window against the reference service: the version check's outcomes, the first
// download of the shop's data, and the mode buttons refusing while it runs.
#include "account/Login.h"
#include "app/ui/StartupWindow.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "support/RefServiceFixture.h"
#include "support/TempDb.h"
#include "sync/FactorUpload.h"
#include "sync/SyncRoutines.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using namespace tolka;

namespace {
int count(const char* table) {
    const QVariant n = OneValue(Db(), QStringLiteral("select count(*) from ") + QLatin1String(table));
    return n.isValid() ? n.toInt() : -1;
}

// Runs the version check and waits until its answer has been applied.
bool check(StartupWindow& f) {
    QSignalSpy done(&f, &StartupWindow::versionChecked);
    f.CheckVersion();
    return done.count() > 0 || done.wait(30000);
}
}  // namespace

class SplashFlowTest : public QObject {
    Q_OBJECT
private:
    struct World {
        test::TempDb db;
        test::RecordingSink sink;
        test::RefServiceFixture service;
        DataModule dm;
        World() {
            service.storeDemoAccount();
            dm.ConnectAndLoadSettings();
            InstallSyncRoutines(dm, service.services());
            SetDataModuleInstance(&dm);
        }
        ~World() {
            WaitFactorUploadIdle(20000);
            SetDataModuleInstance(nullptr);
        }
    };

private slots:
    void currentVersionRunsTheFirstLoad() {
        World w;
        StartupWindow f;
        f.AttachAccount(w.service.account());
        f.show();
        QVERIFY(check(f));
        QCOMPARE(f.windowTitle(), QStringLiteral("پایانه فروش حسابداری تولکا نسخه 1"));
        QVERIFY(f.onlineButton->isEnabled());
        QVERIFY(f.offlineButton->isEnabled());
        QVERIFY(f.settingsButton->isEnabled());
        // The first load runs in the background; the window stays usable meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(w.dm.firstLoadRunning() || count("Stuff") > 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.dm.firstLoadRunning(), 60000);
        QCOMPARE(count("Customers"), w.service->customersCount());
        QCOMPARE(count("Stuff"), w.service->goodsCount());
        QVERIFY(WaitFactorUploadIdle(20000));
        QVERIFY(!w.dm.LoadFirst);
        // The download's lines gone, the version's state is back.
        QTRY_COMPARE(f.statusLabel->text(), QStringLiteral("نسخه برنامه شما بروز می باشد"));
        if (qEnvironmentVariableIsSet("TOLKA_SHOTS"))
            f.grab().save(qEnvironmentVariable("TOLKA_SHOTS") + QStringLiteral("/splash-after-download.png"));
    }

    void noAnswerLeavesOnlyTheDesk() {
        World w;
        w.service.ShortTimeouts();
        w.service->injectFault({refservice::FaultKind::Refuse, -1});
        StartupWindow f;
        f.AttachAccount(w.service.account());
        f.show();
        QVERIFY(check(f));
        // The failure, and that the desk goes on selling offline.
        QCOMPARE(f.statusLabel->text(), QStringLiteral("خطا در دریافت اطلاعات، فروش آفلاین امکان پذیر می باشد"));
        QVERIFY(f.refreshButton->isVisible());
        QVERIFY(f.offlineButton->isEnabled());
        QVERIFY(f.settingsButton->isEnabled());
        QVERIFY(!f.onlineButton->isEnabled());
        QCOMPARE(count("Customers"), 0);
        QVERIFY(!w.dm.LoadFirst);
    }

    // Until the terminal can update itself, a pending mandatory update leaves offline selling open.
    void pendingMandatoryUpdateKeepsOfflineSelling() {
        World w;
        StoreMfu(Db(), 1);
        w.service.ShortTimeouts();
        w.service->injectFault({refservice::FaultKind::Refuse, -1});
        StartupWindow f;
        f.AttachAccount(w.service.account());
        f.show();
        QVERIFY(check(f));
        QCOMPARE(f.statusLabel->text(), QStringLiteral("خطا در دریافت اطلاعات، برنامه نیاز به بروزرسانی دارد، تا دریافت نسخه جدید فقط فروش آفلاین امکان پذیر می باشد"));
        QVERIFY(f.offlineButton->isEnabled());
        QVERIFY(f.settingsButton->isEnabled());
        QVERIFY(!f.onlineButton->isEnabled());
    }

    // A mandatory update offered by the service can only be installed; remembered across a restart,
    // it still leaves offline selling open while the service is out of reach.
    void mandatoryUpdateSurvivesARestart() {
        World w;
        refservice::AppSettings app;
        app.latestUpdNo = 2;
        app.force = true;
        w.service->setAppSettings(app);
        {
            StartupWindow f;
            f.AttachAccount(w.service.account());
            f.show();
            QVERIFY(check(f));
            QCOMPARE(f.statusLabel->text(), QStringLiteral("1 بروزرسانی جدید در دسترس است، ورود به برنامه امکان پذیر نمی باشد، برنامه نیاز به بروزرسانی دارد"));
            QVERIFY(!f.offlineButton->isEnabled());
            QVERIFY(!f.onlineButton->isEnabled());
            QVERIFY(f.downloadButton->isVisible());
            QCOMPARE(ReadMfu(Db()), 1);
        }
        w.service.ShortTimeouts();
        w.service->injectFault({refservice::FaultKind::Refuse, -1});
        StartupWindow again;
        again.AttachAccount(w.service.account());
        again.show();
        QVERIFY(check(again));
        QVERIFY(again.statusLabel->text().startsWith(QStringLiteral("خطا در دریافت اطلاعات، برنامه نیاز به بروزرسانی دارد")));
        QVERIFY(again.offlineButton->isEnabled());
        QVERIFY(!again.onlineButton->isEnabled());
    }

    void onlineModeClosedByTheService() {
        World w;
        refservice::AppSettings app;
        app.disableOnline = true;
        w.service->setAppSettings(app);
        StartupWindow f;
        f.AttachAccount(w.service.account());
        f.show();
        QVERIFY(check(f));
        QVERIFY(f.offlineButton->isEnabled());
        QVERIFY(f.settingsButton->isEnabled());
        QVERIFY(!f.onlineButton->isEnabled());
        QVERIFY(f.onlineDisabledMark());
    }

    void optionalUpdateOffersTheDownload() {
        World w;
        refservice::AppSettings app;
        app.latestUpdNo = 4;
        app.notes = {QStringLiteral("گزارش جدید"), QStringLiteral("رفع خطا")};
        w.service->setAppSettings(app);
        StartupWindow f;
        f.AttachAccount(w.service.account());
        f.show();
        QVERIFY(check(f));
        QVERIFY(f.statusLabel->text().startsWith(QStringLiteral("3 بروزرسانی جدید در دسترس است")));
        QVERIFY(f.notesBox->isVisible());
        QCOMPARE(f.notesBox->toPlainText(), QStringLiteral("گزارش جدید\nرفع خطا"));
        QVERIFY(f.downloadButton->isVisible());
        QCOMPARE(f.downloadButton->x(), 0);
        QVERIFY(f.offlineButton->isEnabled());
        QCOMPARE(count("Customers"), 0);  // no first load with an update pending
    }

    // The offline desk opens while the first load runs; the online mode waits for it.
    void onlyTheOnlineModeWaitsForTheFirstLoad() {
        World w;
        StartupWindow f;
        f.AttachAccount(w.service.account());
        bool desk = false, online = false;
        f.openDesk = [&] { desk = true; };
        f.openWebShell = [&] { online = true; };
        w.dm.LoadFirst = true;
        f.show();
        f.OnlineClick();
        QVERIFY(!online);
        QCOMPARE(w.sink.messages().last().text,
                 QStringLiteral("برنامه در حال بارگزاری اولیه داده های شما می باشد، لطفا تا پایان یافتن آن صبر نمایید"));
        f.OfflineClick();
        QVERIFY(desk);
        QCOMPARE(webShellActive, 0);
        QVERIFY(f.isVisible());  // back after the desk closed
        w.dm.LoadFirst = false;
        f.OnlineClick();
        QVERIFY(online);
        webShellActive = 0;
    }

    // In the program the window exists before the data module; it shows the download's lines
    // once it is attached.
    void showsTheDownloadInTheProgramsOrder() {
        StartupWindow f;
        World w;
        f.AttachDataModule(&w.dm);
        f.AttachAccount(w.service.account());
        f.show();
        refservice::Fault slow{refservice::FaultKind::Delay, 1};
        slow.delayMs = 1500;
        slow.pathPrefix = QStringLiteral("/modals/searchcust");
        w.service->injectFault(slow);
        w.dm.startFirstLoad();
        QTRY_COMPARE_WITH_TIMEOUT(f.statusLabel->text(), QStringLiteral("در حال بروزرسانی مشتریان ..."), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.dm.firstLoadRunning(), 60000);
        QCOMPARE(count("Customers"), w.service->customersCount());
    }

    // A service that holds its answers (version, start-up picture) keeps no window waiting: the
    // desk opens while they are held, before the test lets them go.
    void theDeskOpensWhileTheServiceHoldsItsAnswers() {
        World w;
        sync::ServiceContext& services = w.service.services();
        // The terminal would wait for the service longer than this test holds it.
        services.timeouts.commandResponseMs = services.timeouts.commandTotalMs = 600000;
        services.timeouts.responseMs = 600000;
        w.service->injectFault({refservice::FaultKind::Hold, -1});
        StartupWindow f;
        f.AttachDataModule(&w.dm);
        f.AttachAccount(w.service.account());
        bool released = false;
        int desks = 0, desksWhileHeld = 0;
        f.openDesk = [&] {
            ++desks;
            if (!released) ++desksWhileHeld;
        };
        // Let go in any case, so a window stuck waiting shows as a failure, not a hang.
        QTimer::singleShot(45000, &f, [&] {
            released = true;
            w.service->releaseHeld();
        });
        f.show();
        f.versionTimer->start();
        f.pictureTimer->start();
        QVERIFY(w.service.waitHeld(1, 60000));
        QTRY_VERIFY_WITH_TIMEOUT(f.offlineButton->isEnabled(), 60000);
        f.offlineButton->click();
        QCOMPARE(desks, 1);
        QCOMPARE(desksWhileHeld, 1);
        QVERIFY(f.isVisible());  // back after the desk closed
        // Once answered, the check ends as usual.
        QSignalSpy checked(&f, &StartupWindow::versionChecked);
        released = true;
        w.service->releaseHeld();
        QVERIFY(checked.count() > 0 || checked.wait(60000));
        QCOMPARE(f.statusLabel->text(), QStringLiteral("نسخه برنامه شما بروز می باشد"));
        QVERIFY(f.onlineButton->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w.dm.firstLoadRunning() && !w.dm.LoadFirst, 60000);
    }

    // A new terminal's first typed login (from a mode button) brings the shop's data at once.
    void firstTypedLoginRunsTheFirstLoad() {
        World w;
        Exec(Db(), QStringLiteral("update Settings set spass = ''"));
        StartupWindow f;
        f.AttachDataModule(&w.dm);
        int logins = 0;
        AccountContext account = w.service.account();
        account.loginWindow = [&](const AccountContext&, qint64, const QString&) {
            ++logins;
            w.service.storeDemoAccount();  // what a typed login stores
            return true;
        };
        f.AttachAccount(account);
        bool desk = false;
        f.openDesk = [&] { desk = true; };
        f.show();
        f.OfflineClick();
        QCOMPARE(logins, 1);
        QVERIFY(desk);
        QTRY_VERIFY_WITH_TIMEOUT(!w.dm.firstLoadRunning(), 60000);
        QVERIFY(count("PosBank") > 0);
        QCOMPARE(count("Customers"), w.service->customersCount());
        QCOMPARE(count("Stuff"), w.service->goodsCount());
        // Later presses with the account stored start nothing more.
        const int lists = w.service->requestsTo(QStringLiteral("/modals/searchstuff")).size();
        f.OfflineClick();
        QTest::qWait(200);
        QCOMPARE(w.service->requestsTo(QStringLiteral("/modals/searchstuff")).size(), lists);
    }
};

QTEST_MAIN(SplashFlowTest)
#include "test_splash_flow.moc"
