// The start-up window against the reference service: the version check's outcomes, the first
// download of the shop's data, and the mode buttons refusing while it runs.
#include "app/ui/SplashFrm.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "support/RefServiceFixture.h"
#include "support/TempDb.h"
#include "sync/FactorUpload.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using namespace tolka;

namespace {
int count(const char* table) {
    QSqlQuery q = Exec(Db(), QStringLiteral("select count(*) from ") + QLatin1String(table));
    return q.next() ? q.value(0).toInt() : -1;
}
}  // namespace

class SplashFlowTest : public QObject {
    Q_OBJECT
private:
    struct World {
        test::TempDb db;
        test::RecordingSink sink;
        test::RefServiceFixture service;
        TDataModule1 dm;
        World() {
            service.storeDemoAccount();
            dm.ConnectAndLoadSettings();
            SetDataModule1(&dm);
        }
        ~World() {
            WaitFactorUploadIdle(20000);
            SetDataModule1(nullptr);
        }
    };

private slots:
    void currentVersionRunsTheFirstLoad() {
        World w;
        TSplashFrm f;
        f.show();
        f.CheckVersion();
        QCOMPARE(f.windowTitle(), QStringLiteral("پایانه فروش حسابداری تولکا نسخه 1"));
        QVERIFY(f.OnlineButton->isEnabled());
        QVERIFY(f.OfflineButton->isEnabled());
        QVERIFY(f.SettingsButton->isEnabled());
        QCOMPARE(count("Customers"), w.service->customersCount());
        QCOMPARE(count("Stuff"), w.service->goodsCount());
        QVERIFY(WaitFactorUploadIdle(20000));
        QVERIFY(!w.dm.LoadFirst);
    }

    void noAnswerLeavesOnlyTheDesk() {
        World w;
        test::RefServiceFixture::ShortTimeouts();
        w.service->injectFault({refservice::FaultKind::Refuse, -1});
        TSplashFrm f;
        f.show();
        f.CheckVersion();
        QCOMPARE(f.StatusLabel->text(), QStringLiteral("خطا در دریافت اطلاعات"));
        QVERIFY(f.RefreshButton->isVisible());
        QVERIFY(f.OfflineButton->isEnabled());
        QVERIFY(f.SettingsButton->isEnabled());
        QVERIFY(!f.OnlineButton->isEnabled());
        QCOMPARE(count("Customers"), 0);
        QVERIFY(!w.dm.LoadFirst);
    }

    void pendingMandatoryUpdateBlocksEverything() {
        World w;
        StoreMfu(Db(), 1);
        test::RefServiceFixture::ShortTimeouts();
        w.service->injectFault({refservice::FaultKind::Refuse, -1});
        TSplashFrm f;
        f.show();
        f.CheckVersion();
        QVERIFY(f.StatusLabel->text().startsWith(QStringLiteral("خطا در دریافت اطلاعات، برنامه نیاز به بروزرسانی دارد")));
        QVERIFY(!f.OfflineButton->isEnabled());
        QVERIFY(!f.SettingsButton->isEnabled());
        QVERIFY(!f.OnlineButton->isEnabled());
    }

    // A mandatory update is remembered: a later start without network stays closed.
    void mandatoryUpdateSurvivesARestart() {
        World w;
        refservice::AppSettings app;
        app.latestUpdNo = 2;
        app.force = true;
        w.service->setAppSettings(app);
        {
            TSplashFrm f;
            f.show();
            f.CheckVersion();
            QVERIFY(f.StatusLabel->text().startsWith(QStringLiteral("1 بروزرسانی جدید در دسترس است، ورود")));
            QVERIFY(!f.OfflineButton->isEnabled());
            QVERIFY(f.DownloadButton->isVisible());
            QCOMPARE(ReadMfu(Db()), 1);
        }
        test::RefServiceFixture::ShortTimeouts();
        w.service->injectFault({refservice::FaultKind::Refuse, -1});
        TSplashFrm again;
        again.show();
        again.CheckVersion();
        QVERIFY(again.StatusLabel->text().startsWith(QStringLiteral("خطا در دریافت اطلاعات، برنامه نیاز به بروزرسانی دارد")));
        QVERIFY(!again.OfflineButton->isEnabled());
        QVERIFY(!again.SettingsButton->isEnabled());
    }

    void onlineModeClosedByTheService() {
        World w;
        refservice::AppSettings app;
        app.disableOnline = true;
        w.service->setAppSettings(app);
        TSplashFrm f;
        f.show();
        f.CheckVersion();
        QVERIFY(f.OfflineButton->isEnabled());
        QVERIFY(f.SettingsButton->isEnabled());
        QVERIFY(!f.OnlineButton->isEnabled());
        QVERIFY(f.onlineDisabledMark());
    }

    void optionalUpdateOffersTheDownload() {
        World w;
        refservice::AppSettings app;
        app.latestUpdNo = 4;
        app.notes = {QStringLiteral("گزارش جدید"), QStringLiteral("رفع خطا")};
        w.service->setAppSettings(app);
        TSplashFrm f;
        f.show();
        f.CheckVersion();
        QVERIFY(f.StatusLabel->text().startsWith(QStringLiteral("3 بروزرسانی جدید در دسترس است")));
        QVERIFY(f.NotesBox->isVisible());
        QCOMPARE(f.NotesBox->toPlainText(), QStringLiteral("گزارش جدید\nرفع خطا"));
        QVERIFY(f.DownloadButton->isVisible());
        QCOMPARE(f.DownloadButton->x(), 0);
        QVERIFY(f.OfflineButton->isEnabled());
        QCOMPARE(count("Customers"), 0);  // no first load with an update pending
    }

    void modeButtonsWaitForTheFirstLoad() {
        World w;
        TSplashFrm f;
        bool opened = false;
        f.openDesk = [&] { opened = true; };
        w.dm.LoadFirst = true;
        f.OfflineClick();
        QVERIFY(!opened);
        QCOMPARE(w.sink.messages().last().text,
                 QStringLiteral("برنامه در حال بارگزاری اولیه داده های شما می باشد، لطفا تا پایان یافتن آن صبر نمایید"));
        w.dm.LoadFirst = false;
        f.show();
        f.OfflineClick();
        QVERIFY(opened);
        QCOMPARE(webShellActive, 0);
        QVERIFY(f.isVisible());  // back after the desk closed
    }
};

QTEST_MAIN(SplashFlowTest)
#include "test_splash_flow.moc"
