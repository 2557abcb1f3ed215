// Pictures of the desk and its dialogs with a realistic Persian sale, for a person to look at:
// they go to build/desk-screens/ at the sizes of the shops' screens.
#include "common/Jalali.h"
#include "common/ui/AppFont.h"
#include "desk/WorkingLines.h"
#include "desk/WorkingLinesModel.h"
#include "desk/ui/DeskWindow.h"
#include "desk/ui/LineEditDialog.h"
#include "dialogs/ui/CustomerSearchDialog.h"
#include "dialogs/ui/RecentFactorsDialog.h"
#include "dialogs/ui/GoodsSearchDialog.h"
#include "common/ui/MoneyEdit.h"
#include "sales/ui/SettlementDialog.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "support/FindWidget.h"
#include "support/TempDb.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QtTest>
#include <memory>

using namespace tolka;

namespace {

struct Goods {
    qint64 id;
    const char* barcode;
    const char* name;
    qint64 price;
};

// A corner shop's basket, prices in rials.
const Goods kBasket[] = {
    {1, "6260100011011", "شیر کم چرب پاستوریزه یک لیتری", 385000},
    {2, "6260100011028", "ماست پرچرب دبه‌ای", 1450000},
    {3, "6261107011535", "نان تست سبوس‌دار", 620000},
    {4, "6260012345671", "پنیر سفید ایرانی ۴۰۰ گرمی", 1190000},
    {5, "6264443012283", "روغن آفتابگردان ۸۱۰ گرمی", 1875000},
    {6, "6260998877665", "برنج هاشمی درجه یک ۵ کیلویی", 19800000},
    {7, "6261234500019", "چای سیاه ممتاز ۴۵۰ گرمی", 2650000},
    {8, "6260555501234", "قند حبه ۱ کیلویی", 740000},
    {9, "6269876543210", "رب گوجه‌فرنگی قوطی", 965000},
    {10, "6260111122223", "تخم مرغ ۱۵ عددی", 1680000},
    {11, "6267777000011", "ماکارونی فرمی ۵۰۰ گرمی", 415000},
    {12, "6263333000099", "آب معدنی ۱/۵ لیتری", 125000},
};

QString screensDir() { return QStringLiteral(TOLKA_SCREENS_DIR); }

// Saves the window's picture; checks that it has the size asked for and shows more than a blank.
void shoot(QWidget* w, const QString& name, QSize size = {}) {
    if (size.isValid()) w->resize(size);
    QCoreApplication::processEvents();
    const QImage img = w->grab().toImage();
    if (size.isValid()) QCOMPARE(img.size(), size);
    QSet<QRgb> colours;
    for (int y = 0; y < img.height() && colours.size() < 3; y += 7)
        for (int x = 0; x < img.width() && colours.size() < 3; x += 7) colours.insert(img.pixel(x, y));
    QVERIFY2(colours.size() >= 3, qPrintable(name + QStringLiteral(" is blank")));
    QVERIFY(QDir().mkpath(screensDir()));
    QVERIFY2(img.save(QDir(screensDir()).filePath(name + QStringLiteral(".png"))), qPrintable(name));
}

void scan(QLineEdit* box, const QString& barcode) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, barcode);
    QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

class TestScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deskWithTwelveLines();
    void settlementAndLineDialog();
    void searches();

private:
    void startDesk(QSize size);

    std::unique_ptr<tolka::test::TempDb> tmp;
    std::unique_ptr<tolka::test::RecordingSink> sink;
    std::unique_ptr<DeskWindow> desk;
    desk::DeskContext ctx;
};

void TestScreens::initTestCase() {
    QApplication::setLayoutDirection(Qt::RightToLeft);
    LoadBundledFonts();
    LoadQtPersianTexts();
    QFile::remove(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("GridSettings.ini")));
}

void TestScreens::init() {
    tmp = std::make_unique<tolka::test::TempDb>();
    sink = std::make_unique<tolka::test::RecordingSink>();
    SettingsValues s;
    s.DeviceGUID = QStringLiteral("DESK-1");
    s.UserId = 3;
    s.TaxPercent = 10;
    s.CurrencyName = QStringLiteral("ریال");
    s.ShopName = QStringLiteral("سوپرمارکت برکت");
    s.UserNameFamily = QStringLiteral("زهرا محمدی");
    Settings().replace(s);
    ctx.db = Db();
    ctx.tempId = s.DeviceGUID;
    ctx.userId = 3;
    ctx.taxPercent = 10;
    for (const Goods& g : kBasket)
        Exec(ctx.db, QStringLiteral("insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_Barcode) values(:i,:c,:n,:p,:b)"),
             {{"i", g.id}, {"c", QString::fromUtf8(g.barcode)}, {"n", QString::fromUtf8(g.name)}, {"p", g.price},
              {"b", QString::fromUtf8(g.barcode)}});
    Exec(ctx.db, QStringLiteral("insert into Customers(ID,DTD_Name,DTD_FullCode,mobile,addr) values"
                                "(1,'مشتری عمومی','1001','09120000001','تهران، خیابان انقلاب'),"
                                "(2,'علی رضایی','1002','09121234567','تهران، میدان ونک، کوچه بهار، پلاک ۱۲'),"
                                "(3,'مریم حسینی','1003','09359876543','کرج، گوهردشت'),"
                                "(4,'رستوران سنتی شب‌های تهران','1004','09191112233','تهران، خیابان ولیعصر')"));
    Exec(ctx.db, QStringLiteral("insert into PosBank(ID,PBnk_DispName) values(5,'ملت'),(6,'ملی'),(7,'سامان')"));
    WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("1"));
}

void TestScreens::cleanup() {
    if (desk) {
        sink->answer = true;  // yes to the leaving question
        desk->close();
        desk.reset();
    }
    sink.reset();
    tmp.reset();
}

void TestScreens::startDesk(QSize size) {
    desk = std::make_unique<DeskWindow>();
    desk->resize(size);
    desk->show();
    desk->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(desk.get()));
    auto* barcode = W<QLineEdit>(desk.get(), "barcodeEdit");
    for (const Goods& g : kBasket) scan(barcode, QString::fromUtf8(g.barcode));
    scan(barcode, QString::fromUtf8(kBasket[0].barcode));  // two of the first
    auto* grid = W<QTableView>(desk.get(), "linesGrid");
    QCOMPARE(grid->model()->rowCount(), 12);
    // The line just scanned is whole in view.
    QTRY_VERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
}

void TestScreens::deskWithTwelveLines() {
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        startDesk(size);
        shoot(desk.get(), QStringLiteral("desk-%1x%2").arg(size.width()).arg(size.height()), size);
        // Right to left, the lines grid's scroll bar stands at its left side when 12 lines overflow.
        auto* grid = W<QTableView>(desk.get(), "linesGrid");
        if (grid->verticalScrollBar()->isVisible())
            QVERIFY(grid->verticalScrollBar()->mapTo(grid, QPoint(0, 0)).x() < grid->width() / 2);
        else
            QCOMPARE(size, QSize(1920, 1080));  // only the big screen shows them all
        cleanup();
        init();
    }
}

void TestScreens::settlementAndLineDialog() {
    startDesk(QSize(1366, 768));
    const QList<sales::CardReader> readers{{5, QStringLiteral("ملت"), true}, {6, QStringLiteral("ملی"), false},
                                           {7, QStringLiteral("سامان"), false}};
    SettlementDialog pos(35402500, {}, readers, QStringLiteral("09121234567"), QStringLiteral("علی رضایی"),
                QStringLiteral("(F12) ذخیره"), {}, desk.get());
    pos.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pos));
    pos.cashEdit->setValue(5000000);
    pos.cardEdit->setValue(30000000);  // 402,500 left over: the cashier must see it
    shoot(&pos, QStringLiteral("settlement"));
    pos.reject();

    const QList<desk::WorkingLine> lines = desk::ReadLines(ctx);
    QVERIFY(!lines.isEmpty());
    LineEditDialog line(ctx, desk::TaxState{true, 0}, lines.first(), desk.get());
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    shoot(&line, QStringLiteral("line-dialog"));
    line.reject();
}

void TestScreens::searches() {
    const QString today = TodayJalali();
    Exec(ctx.db, QStringLiteral("insert into Factor(FC_FactorType,FC_FactorNo,FC_FishNo,FC_AccCode,FC_DateStr,FC_DateCreated,"
                                "FC_TimeCreated,FC_SumPrice,FC_NaghdSum,FC_PosSum,posId,updStatus) values"
                                "(1,101,1,'1002',:d,:d,'09:12:40',35402500,5402500,30000000,5,1),"
                                "(1,102,2,'1001',:d,:d,'09:31:05',1870000,1870000,0,0,1),"
                                "(1,103,3,'1003',:d,:d,'10:02:17',12650000,0,12650000,6,1)"),
         {{"d", today}});
    const QSize screen(1366, 768);
    // The searches open maximised; here they take the whole of a 1366×768 screen.
    auto shootSearch = [&](QDialog& f, const QString& name) {
        f.show();
        f.setWindowState(Qt::WindowNoState);
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        shoot(&f, name, screen);
        f.reject();
    };
    GoodsSearchDialog goods(ctx.db);
    shootSearch(goods, QStringLiteral("goods-search"));
    CustomerSearchDialog customers(ctx.db);
    shootSearch(customers, QStringLiteral("customer-search"));
    {
        RecentFactorsDialog f(0);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.rowCount(), 3);
        shoot(&f, QStringLiteral("recent-factors"), screen);
        f.reject();
    }
}

QTEST_MAIN(TestScreens)
#include "test_screens.moc"
