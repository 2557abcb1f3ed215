// A whole sale by keys: scan, F12, the settlement, the save; then the factor found again with F7
// and by its receipt number, and saved again in place.
#include "app/ui/DeskWiring.h"
#include "desk/WorkingLinesModel.h"
#include "desk/ui/MainFrm.h"
#include "dialogs/ui/SearchFactorFrm.h"
#include "sales/ui/PosFrm.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "support/FindWidget.h"
#include "support/ShopData.h"
#include "support/TempDb.h"
#include "support/WhenModal.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace tolka;

namespace {

using tolka::test::whenModal;

void scan(QWidget* box, const QString& barcode) {
    box->setFocus();
    QTest::keyClicks(box, barcode);
    QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

class SaleFlowTest : public QObject {
    Q_OBJECT
private slots:
    void sellFindAndEditByKeys() {
        test::TempDb db;
        test::RecordingSink sink;
        SettingsValues s;
        s.DeviceGUID = QStringLiteral("DESK-SALE");
        s.UserId = 3;
        s.FundId = 4;
        s.StoreId = QStringLiteral("1");
        s.TaxPercent = 0;
        s.CurrencyName = QStringLiteral("ریال");
        Settings().replace(s);
        test::NewGoods tea{1, QStringLiteral("G1"), QStringLiteral("چای"), 1250, QStringLiteral("111")};
        tea.remain = 50;
        test::AddGoods(Db(), tea);
        test::AddCustomer(Db(), {1, QStringLiteral("مشتری عمومی"), QString(), QString(), QStringLiteral("C1"), 1});
        Exec(Db(), QStringLiteral("insert into PosBank(ID,PBnk_DispName) values(5,'ملت')"));
        WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("1"));
        InstallDeskHooks();

        TMainFrm desk;
        desk.resize(1200, 800);
        desk.show();
        QVERIFY(QTest::qWaitForWindowExposed(&desk));
        desk.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&desk));
        QCOMPARE(W<QLineEdit>(&desk, "FishNoEdt")->text(), QStringLiteral("1"));
        scan(W<QLineEdit>(&desk, "BarcodeEdt"), QStringLiteral("111"));
        scan(W<QLineEdit>(&desk, "BarcodeEdt"), QStringLiteral("111"));  // proposes 2: one line of 2
        W<QLineEdit>(&desk, "AddressEdt")->setText(QStringLiteral("خیابان اول"));
        QCOMPARE(desk.session().linesModel()->rowCount(), 1);

        // F12 opens the settlement; all cash, then F12 saves.
        bool settled = false;
        whenModal([&](QWidget* w) {
            auto* pos = qobject_cast<TPosFrm*>(w);
            QVERIFY(pos);
            QTest::mouseClick(pos->AllCashBtn, Qt::LeftButton);
            QTest::keyClick(pos, Qt::Key_F12);
            settled = true;
        });
        QTest::keyClick(W<QLineEdit>(&desk, "BarcodeEdt"), Qt::Key_F12);
        QVERIFY(settled);
        QCOMPARE(OneValue(Db(), QStringLiteral("select count(*) from Factor")).toInt(), 1);
        QCOMPARE(OneValue(Db(), QStringLiteral("select FC_FishNo from Factor")).toInt(), 1);
        QCOMPARE(OneValue(Db(), QStringLiteral("select FC_NaghdSum from Factor")).toLongLong(), 2500);
        QCOMPARE(OneValue(Db(), QStringLiteral("select posId from Factor")).toInt(), 0);
        QCOMPARE(OneValue(Db(), QStringLiteral("select STF_Remain from Stuff")).toDouble(), 48.0);
        QCOMPARE(sink.messages().last().text, QStringLiteral("عملیات ثبت فاکتور با شماره فیش  1  انجام شد"));
        QCOMPARE(desk.session().linesModel()->rowCount(), 0);  // cleared for the next sale
        QCOMPARE(W<QLineEdit>(&desk, "FishNoEdt")->text(), QStringLiteral("2"));

        // F7 finds today's factor; choosing it opens it on the desk for editing.
        bool found = false;
        whenModal([&](QWidget* w) {
            auto* search = qobject_cast<TSearchFactorFrm*>(w);
            QVERIFY(search);
            QCOMPARE(search->rowCount(), 1);
            QTest::mouseClick(search->ChooseBtn, Qt::LeftButton);
            found = true;
        });
        desk.activateWindow();  // no window manager here gives it back after the dialog
        QTRY_VERIFY(desk.isActiveWindow());
        QTest::keyClick(W<QLineEdit>(&desk, "BarcodeEdt"), Qt::Key_F7);
        QVERIFY(found);
        QCOMPARE(desk.session().linesModel()->rowCount(), 1);
        QCOMPARE(W<QPushButton>(&desk, "SaveBtn")->text(), QStringLiteral("(F12) ویرایش"));
        QVERIFY(desk.windowTitle().startsWith(QStringLiteral("فاکتور فروش به شماره فیش  1")));
        QCOMPARE(W<QLineEdit>(&desk, "AddressEdt")->text(), QStringLiteral("خیابان اول"));

        // Saved again in place: the same numbers, one factor.
        bool resaved = false;
        whenModal([&](QWidget* w) {
            QTest::keyClick(w, Qt::Key_F12);
            resaved = true;
        });
        desk.activateWindow();
        QTRY_VERIFY(desk.isActiveWindow());
        QTest::keyClick(W<QLineEdit>(&desk, "BarcodeEdt"), Qt::Key_F12);
        QVERIFY(resaved);
        QCOMPARE(OneValue(Db(), QStringLiteral("select count(*) from Factor")).toInt(), 1);
        QCOMPARE(OneValue(Db(), QStringLiteral("select updStatus from Factor")).toInt(), 2);
        QCOMPARE(sink.messages().last().text, QStringLiteral("عملیات ویرایش فاکتور با شماره فیش  1  انجام شد"));
        // The cleared desk shows nothing of the edited factor.
        QCOMPARE(desk.session().linesModel()->rowCount(), 0);
        QCOMPARE(W<QPushButton>(&desk, "SaveBtn")->text(), QStringLiteral("(F12) ذخیره"));
        QVERIFY(W<QLineEdit>(&desk, "FishNoEdt")->isEnabled());
        QCOMPARE(W<QLineEdit>(&desk, "AddressEdt")->text(), QString());
        QCOMPARE(desk.windowTitle(), QStringLiteral("فاکتور تولکا"));

        // The receipt-number box: Enter on 1 opens it without any window on screen.
        W<QLineEdit>(&desk, "FishNoEdt")->setText(QStringLiteral("1"));
        W<QLineEdit>(&desk, "FishNoEdt")->setFocus();
        QTest::keyClick(W<QLineEdit>(&desk, "FishNoEdt"), Qt::Key_Return);
        QCOMPARE(desk.session().linesModel()->rowCount(), 1);
        QCOMPARE(desk.session().marks().FactorID, OneValue(Db(), QStringLiteral("select ID from Factor")).toLongLong());

        sink.answer = true;  // yes to the closing question
        desk.close();
    }
};

QTEST_MAIN(SaleFlowTest)
#include "test_sale_flow.moc"
