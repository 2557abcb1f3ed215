// The desk open while the shop's data arrives: what a download brings shows without reopening it.
#include "desk/ui/DeskWindow.h"
#include "desk/ui/GoodsPages.h"
#include "store/ConfigIni.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "store/SqlValues.h"
#include "support/FindWidget.h"
#include "support/RefServiceFixture.h"
#include "support/TempDb.h"
#include "sync/SyncRoutines.h"

#include <QApplication>
#include <QtTest>
#include <memory>

using namespace tolka;

class TestDeskDownloads : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstGoodsDownloadFillsTheOpenDesksPages();
    void laterGoodsDownloadShowsTheNewGoods();

private:
    void openDesk();
    void download();

    std::unique_ptr<tolka::test::TempDb> tmp;
    std::unique_ptr<tolka::test::RecordingSink> sink;
    std::unique_ptr<tolka::test::RefServiceFixture> service;
    std::unique_ptr<DataModule> dm;
    std::unique_ptr<DeskWindow> desk;
};

void TestDeskDownloads::init() {
    tmp = std::make_unique<tolka::test::TempDb>();
    sink = std::make_unique<tolka::test::RecordingSink>();
    dm = std::make_unique<DataModule>();
    QVERIFY(dm->ConnectAndLoadSettings());
    service = std::make_unique<tolka::test::RefServiceFixture>();
    service->storeDemoAccount();
    QVERIFY(dm->ConnectAndLoadSettings());
    InstallSyncRoutines(*dm, service->services());
    SetDataModuleInstance(dm.get());
    WriteConfigValue(ConfigIniPath(), QStringLiteral("MainFrm"), QStringLiteral("0"));
}

void TestDeskDownloads::cleanup() {
    if (desk) {
        sink->answer = true;  // yes to the leaving question
        desk->close();
        desk.reset();
    }
    SetDataModuleInstance(nullptr);
    dm.reset();
    service.reset();
    sink.reset();
    CloseThreadConnection();
    tmp.reset();
}

void TestDeskDownloads::openDesk() {
    desk = std::make_unique<DeskWindow>();
    desk->resize(1024, 768);
    desk->show();
    QVERIFY(QTest::qWaitForWindowExposed(desk.get()));
}

// The first load, as the program runs it: in the background while the desk stays usable.
void TestDeskDownloads::download() {
    dm->startFirstLoad();
    QTRY_VERIFY_WITH_TIMEOUT(!dm->firstLoadRunning(), 60000);
}

void TestDeskDownloads::firstGoodsDownloadFillsTheOpenDesksPages() {
    QCOMPARE(OneValue(Db(), QStringLiteral("select count(*) from Stuff")).toInt(), 0);  // an empty store
    openDesk();
    auto* pages = W<GoodsPages>(desk.get(), "goodsPages");
    QTest::qWait(300);  // past the pages' timers: nothing to show yet
    QCOMPARE(pages->count(), 0);

    download();
    QVERIFY(OneValue(Db(), QStringLiteral("select count(*) from Stuff")).toInt() > 0);
    QTRY_VERIFY(pages->count() > 0);
    QTRY_VERIFY(pages->gridOf(0)->goods()->count() > 0);
    QCOMPARE(pages->currentIndex(), 0);
}

// Groups already there when the desk opened, goods arriving after: the first page, built empty
// at showing, fills too.
void TestDeskDownloads::laterGoodsDownloadShowsTheNewGoods() {
    dm->syncStuffDetails(false);
    QVERIFY(OneValue(Db(), QStringLiteral("select count(*) from StuffDetails where STFD_Typ = 8")).toInt() > 0);
    openDesk();
    auto* pages = W<GoodsPages>(desk.get(), "goodsPages");
    QTRY_VERIFY(pages->count() > 0);
    QTRY_VERIFY(pages->isBuilt(0));
    QCOMPARE(pages->gridOf(0)->goods()->count(), 0);

    dm->syncStuffs(false);
    QTRY_VERIFY(pages->gridOf(0)->goods()->count() > 0);
}

QTEST_MAIN(TestDeskDownloads)
#include "test_desk_downloads.moc"
