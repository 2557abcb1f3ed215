// The day report from the desk by its key alone: F9 opens it on the current working day, the
// count box has the focus, the typed count shows its difference from the expected cash, Enter
// closes the day (after the early-closing question) and Esc leaves. Pictures of the window at
// the shops' screen sizes go to build/desk-screens/.
#include "app/ui/DeskWiring.h"
#include "common/Amounts.h"
#include "common/ui/AppFont.h"
#include "common/ui/MoneyEdit.h"
#include "dayclose/DayClosing.h"
#include "dayclose/ui/DayReportWindow.h"
#include "desk/ui/DeskWindow.h"
#include "sales/DeskSale.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "store/SqlValues.h"
#include "support/FindWidget.h"
#include "support/TempDb.h"
#include "support/WhenModal.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QTabWidget>
#include <QtTest>

using namespace tolka;

namespace {

// One desk identity used three ways: the settings' DeviceGUID, the tempId of the temporary goods
// lines and the DeskIdentity of each saved factor.
const QString kGuid = QStringLiteral("DAY-REPORT-DESK");

QString screensDir() { return QStringLiteral(TOLKA_BIN_DIR "/../desk-screens"); }

// Fails a picture that is blank or unsaved: every seventh pixel each way is sampled until three
// distinct colours are found, so a window painted in one background colour gives one colour and
// false; processEvents lets the new size lay out before the grab.
bool shoot(QWidget* w, const QString& name, QSize size) {
    w->resize(size);
    QCoreApplication::processEvents();
    const QImage img = w->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < img.height() && colours.size() < 3; y += 7)
        for (int x = 0; x < img.width() && colours.size() < 3; x += 7) colours.insert(img.pixel(x, y));
    return img.size() == size && colours.size() >= 3 && QDir().mkpath(screensDir()) &&
           img.save(QDir(screensDir()).filePath(name + QStringLiteral(".png")));
}

// A café's day on the desk: sales at several hours, in cash, by card and both.
void sellToday(const QString& today) {
    struct Sale {
        const char* time;
        qint64 goods;
        double count;
        qint64 cash, card, posId;
    };
    // Each row's cash plus card equals price times count (goods 1 at 350000 times 4 is 1000000
    // cash plus 400000 card), so remain stays 0; the cash column alone adds up to 10,700,000.
    const Sale sales[] = {
        {"08:10:00", 1, 2, 700000, 0, 0},      {"08:40:00", 2, 1, 0, 1850000, 5},  {"09:15:00", 3, 3, 2400000, 0, 0},
        {"10:05:00", 1, 4, 1000000, 400000, 6}, {"12:30:00", 4, 2, 0, 3900000, 5},  {"13:10:00", 2, 2, 3700000, 0, 0},
        {"13:45:00", 3, 1, 800000, 0, 0},      {"17:20:00", 4, 1, 0, 1950000, 6},  {"19:00:00", 1, 6, 2100000, 0, 0},
    };
    // The same user 3, 4, store "1" and kGuid the test writes into the settings.
    const sales::DeskIdentity id{3, 4, QStringLiteral("1"), kGuid, 0};
    for (const Sale& s : sales) {
        // Priced from the store, so the payable matches what the store says the goods cost.
        const qint64 price = OneValue(Db(), QStringLiteral("select STF_SalePrice from Stuff where ID=:i"), {{"i", s.goods}}).toLongLong();
        Exec(Db(), QStringLiteral("insert into StuffListTemp(StuffID,StuffCount,StuffPrice,tempId,StuffUnit,DateCreated,TimeCreated) "
                                  "values(:i,:c,:p,:g,'عدد',:d,:t)"),
             {{"i", s.goods}, {"c", s.count}, {"p", price}, {"g", kGuid}, {"d", today}, {"t", QLatin1String(s.time)}});
        sales::DeskSaleInput in;
        in.accGrp = 1;
        in.accCode = QStringLiteral("1001");
        in.customerText = QStringLiteral("مشتری عمومی");
        in.payable = qint64(price * s.count);
        in.cashPrice = s.cash;
        in.posPrice = s.card;
        in.posId = s.posId;
        in.remain = in.payable - s.cash - s.card;
        // On failure QVERIFY returns from this helper only, after recording the failure.
        QVERIFY(sales::saveFactorDB(in, id, {today, QLatin1String(s.time)}) != -1);
        // Emptied after each sale so the next sale's list holds only its own line.
        Exec(Db(), QStringLiteral("delete from StuffListTemp"));
    }
    // Two of them came from waiters' phones.
    Exec(Db(), QStringLiteral("insert into Garsons(id, un, dispName) values (1, 'sara', 'سارا'), (2, 'omid', 'امید')"));
    // Times are unique among these sales, so each update marks exactly one factor: the 12:30 card
    // sale and the 13:10 cash sale.
    Exec(Db(), QStringLiteral("update Factor set factorSaveTyp=2, FC_GarsonID=1 where FC_TimeCreated='12:30:00'"));
    Exec(Db(), QStringLiteral("update Factor set factorSaveTyp=2, FC_GarsonID=2 where FC_TimeCreated='13:10:00'"));
}

}  // namespace

class DayReportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void openedByItsKeyCountedAndClosed();
};

void DayReportTest::initTestCase() {
    QApplication::setLayoutDirection(Qt::RightToLeft);
    LoadBundledFonts();
    LoadQtPersianTexts();
}

void DayReportTest::openedByItsKeyCountedAndClosed() {
    test::TempDb db;
    test::RecordingSink sink;
    sink.answer = true;  // yes to closing before the day's end
    SettingsValues s;
    s.DeviceGUID = kGuid;
    s.UserId = 3;
    s.FundId = 4;
    s.StoreId = QStringLiteral("1");
    s.CurrencyName = QStringLiteral("ریال");
    s.ShopName = QStringLiteral("کافه نارنج");
    s.UserNameFamily = QStringLiteral("زهرا محمدی");
    Settings().replace(s);
    WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("1"));
    Exec(Db(), QStringLiteral("insert into Customers(ID,DTD_Name,DTD_FullCode) values(1,'مشتری عمومی','1001')"));
    Exec(Db(), QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ) values(801,'نوشیدنی گرم',8),(802,'کیک و دسر',8)"));
    Exec(Db(), QStringLiteral("insert into Stuff(ID,STF_Name,STF_SalePrice,STF_GRP) values(1,'اسپرسو',350000,801),"
                              "(2,'کاپوچینو',1850000,801),(3,'چیزکیک',800000,802),(4,'کیک شکلاتی',1950000,802)"));
    Exec(Db(), QStringLiteral("insert into PosBank(ID,PBnk_DispName) values(5,'ملت'),(6,'سامان')"));
    // The working day ends at midnight: every sale of today's date is in the current day.
    Exec(Db(), QStringLiteral("update Settings set timeWork=0"));
    const sales::SaleClock now = sales::SaleClock::Now();
    // Boundary 0 matches the timeWork=0 written above; today.date dates both the sales and the
    // closing read back at the end.
    const dayclose::WorkingDay today = dayclose::WorkingDayAt(now.date, now.time, 0);
    sellToday(today.date);
    // Cash parts only, 10,700,000; the card payments are not cash in the drawer.
    const qint64 expected = 700000 + 2400000 + 1000000 + 3700000 + 800000 + 2100000;

    InstallDeskHooks();
    DeskWindow desk;
    desk.resize(1366, 768);
    desk.show();
    desk.activateWindow();
    // F9 below only reaches the desk once it is the active window.
    QVERIFY(QTest::qWaitForWindowActive(&desk));

    // The supplied templates beside the program, as the build leaves them.
    QDir().mkpath(db.dir() + QStringLiteral("Reports"));
    // db.dir() is also the program folder TempDb set, so the report finds its templates there.
    for (const char* t : {"DayReport80.tfr", "DayReport58.tfr", "FactorFish.tfr"})
        QVERIFY(QFile::copy(QStringLiteral(TOLKA_BIN_DIR "/Reports/") + QLatin1String(t), db.dir() + QStringLiteral("Reports/") + QLatin1String(t)));
    const QString pdfPath = db.dir() + QStringLiteral("day.pdf");

    // Set inside the callback and checked after F9 returns, because the F9 key press does not
    // return until the modal report closes.
    bool opened = false, focused = false, shown = false, shot = false, closedShown = false, savedPdf = false;
    QString expectedText, differenceText;
    // whenModal acts only once: if another modal window comes up first it is closed, the report is
    // never handled and opened stays false.
    test::whenModal([&](QWidget* w) {
        auto* win = qobject_cast<DayReportWindow*>(w);
        if (!win) {
            w->close();
            return;
        }
        opened = true;
        auto* count = W<MoneyEdit>(win, "countedCashEdit");
        // A failing QTRY_VERIFY returns from this callback, leaving every later flag false.
        QTRY_VERIFY(count->hasFocus());
        focused = true;
        expectedText = W<QLabel>(win, "expectedCashLabel")->text();
        // 10,650,000 counted against 10,700,000 expected is 50,000 short, which the difference
        // label shows as "50,000 کسری".
        QTest::keyClicks(count, QStringLiteral("10650000"));
        differenceText = W<QLabel>(win, "differenceLabel")->text();
        shown = true;
        // Ctrl+S saves the report as a PDF (the path the save dialog would give).
        win->pdfPathOverride = pdfPath;
        QTest::keyClick(count, Qt::Key_S, Qt::ControlModifier);
        // Over 1000 bytes is taken as a real PDF rather than an empty file.
        savedPdf = QFileInfo(pdfPath).size() > 1000;
        auto* tabs = W<QTabWidget>(win, "reportTabs");
        shot = shoot(win, QStringLiteral("day-report-1366x768"), {1366, 768}) &&
               shoot(win, QStringLiteral("day-report-1024x768"), {1024, 768});
        tabs->setCurrentIndex(1);
        shot = shot && shoot(win, QStringLiteral("day-report-goods-1024x768"), {1024, 768});
        tabs->setCurrentIndex(2);
        shot = shot && shoot(win, QStringLiteral("day-report-charts-1024x768"), {1024, 768});
        // Back on the first tab with the count box focused so Return reaches it and closes the
        // day; sink.answer says yes to the early-closing question.
        tabs->setCurrentIndex(0);
        count->setFocus();
        QTest::keyClick(count, Qt::Key_Return);
        closedShown = W<QLabel>(win, "dayStateLabel")->text().contains(QStringLiteral("بسته شده"));
        shot = shot && shoot(win, QStringLiteral("day-report-closed-1024x768"), {1024, 768});
        // Esc goes to whichever widget now has focus, or to the window when none has.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : win, Qt::Key_Escape);
    });
    QTest::keyClick(&desk, Qt::Key_F9);
    QVERIFY(opened);
    QVERIFY(focused);
    QVERIFY(shown);
    QCOMPARE(expectedText, GroupThousands(QString::number(expected)));
    QCOMPARE(differenceText, QStringLiteral("50,000 کسری"));
    QVERIFY(shot);
    QVERIFY(savedPdf);
    QVERIFY(closedShown);
    // The report must be fully gone before the store is read.
    QTRY_VERIFY(!QApplication::activeModalWidget());

    // Expected 10,700,000 and counted 10,650,000 give a difference of -50,000; the nine sales rows
    // give nine factors; early is set because the day was closed before its end.
    const auto closing = dayclose::ReadClosing(Db(), today.date);
    QVERIFY(closing.has_value());
    QCOMPARE(closing->countedCash, qint64(10650000));
    QCOMPARE(closing->expectedCash, expected);
    QCOMPARE(closing->cashDiff(), qint64(-50000));
    QCOMPARE(closing->figures.factorCount, qint64(9));
    QCOMPARE(closing->userName, QStringLiteral("زهرا محمدی"));
    QVERIFY(closing->early);

    // Leaving the desk asks a question too; yes lets the window close.
    sink.answer = true;  // yes to leaving the desk
    desk.close();
}

QTEST_MAIN(DayReportTest)
#include "test_day_report.moc"
