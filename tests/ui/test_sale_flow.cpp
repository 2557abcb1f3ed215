// A whole sale by keys: scan, F12, the settlement, the save; then the factor found again with F7
// and by its receipt number, and saved again in place.
#include "app/ui/DeskWiring.h"
#include "common/ui/MoneyEdit.h"
#include "desk/WorkingLinesModel.h"
#include "desk/ui/DeskWindow.h"
#include "dialogs/CustomerSearch.h"
#include "dialogs/ui/CustomerSearchDialog.h"
#include <QTableView>
#include "dialogs/ui/RecentFactorsDialog.h"
#include "sales/ui/SettlementDialog.h"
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

// Runs `act` on the next modal window once it has the keyboard (keys go to the focus widget, so
// they must not reach the desk under it); a check failing inside closes the dialog.
void whenModalActive(std::function<void(QWidget*)> act) {
    whenModal([act](QWidget* w) {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == w, 10000);
        QPointer<QWidget> guard(w);
        act(w);
        if (QTest::currentTestFailed() && guard && guard->isVisible())
            if (auto* dlg = qobject_cast<QDialog*>(guard.data())) dlg->reject();
    });
}

// Keys as the keyboard sends them: to whatever has the focus at that moment.
void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    QVERIFY2(w, "nothing has the focus");
    QTest::keyClick(w, key, mods);
}

// A scanner: a character every 3 ms, then Enter, each to the box that has the focus just then,
// with the event loop running in between (timers of the desk fire while it types).
void scanAtScannerSpeed(const QString& barcode) {
    for (const QChar c : barcode) {
        QWidget* w = QApplication::focusWidget();
        QVERIFY2(w, "nothing has the focus");
        QTest::keyClick(w, c.toLatin1(), Qt::NoModifier, 3);
    }
    QWidget* w = QApplication::focusWidget();
    QVERIFY2(w, "nothing has the focus");
    QTest::keyClick(w, Qt::Key_Return, Qt::NoModifier, 3);
}

const QString kLongBarcode = QStringLiteral("6260100012345");

// A shop selling tea to the default customer, with one card reader.
void SetUpShop() {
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
    WriteConfigValue(ConfigIniPath(), QStringLiteral("MainFrm"), QStringLiteral("0"));
    InstallDeskHooks();
}

// Also goods with a long barcode, a second customer, and the reader as the last one chosen, so
// the settlement opens all on the card and F12 saves at once.
void SetUpBusyShop() {
    SetUpShop();
    test::NewGoods cake{2, QStringLiteral("G2"), QStringLiteral("کیک"), 3000, kLongBarcode};
    cake.remain = 50;
    test::AddGoods(Db(), cake);
    test::AddCustomer(Db(), {2, QStringLiteral("علی"), QStringLiteral("09121234567"), QString(), QStringLiteral("C2"), 1});
    WriteConfigValue(ConfigIniPath(), QStringLiteral("EndPosID"), QStringLiteral("5"));
}

void OpenDesk(DeskWindow& desk) {
    desk.resize(1366, 768);
    desk.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk));
    desk.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&desk));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(&desk, "barcodeEdit")));
}

// The count of the working line of these goods (0 when there is none).
double LineCount(DeskWindow& desk, qint64 stuffId) {
    const desk::WorkingLinesModel* m = desk.session().linesModel();
    for (int r = 0; r < m->rowCount(); ++r)
        if (IntOf(m->fieldAt(r, QStringLiteral("StuffID"))) == stuffId) return m->fieldAt(r, QStringLiteral("FinalCount")).toDouble();
    return 0;
}

}  // namespace

class SaleFlowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QApplication::setActiveWindow(nullptr); }

    // Scan, F12, F12: the factor is saved and the desk is ready for the next scan, all by keys.
    // Then F7 and Enter open the factor again.
    void saleWithoutTheMouseFromScanToSaveAndF7EnterOpens() {
        test::TempDb db;
        test::RecordingSink sink;
        SetUpBusyShop();
        DeskWindow desk;
        OpenDesk(desk);
        scanAtScannerSpeed(kLongBarcode);
        scanAtScannerSpeed(QStringLiteral("111"));
        QCOMPARE(LineCount(desk, 2), 1.0);
        QCOMPARE(LineCount(desk, 1), 1.0);
        bool settled = false;
        whenModalActive([&](QWidget* w) {
            QVERIFY(qobject_cast<SettlementDialog*>(w));
            press(Qt::Key_F12);  // from whatever box the dialog opened in
            settled = true;
        });
        press(Qt::Key_F12);
        QVERIFY(settled);
        QCOMPARE(OneValue(Db(), QStringLiteral("select count(*) from Factor")).toInt(), 1);
        QCOMPARE(OneValue(Db(), QStringLiteral("select FC_SumPrice from Factor")).toLongLong(), 4250);
        QCOMPARE(OneValue(Db(), QStringLiteral("select posId from Factor")).toInt(), 5);
        QCOMPARE(desk.session().linesModel()->rowCount(), 0);

        // F7, Enter: today's factor opens on the desk.
        bool opened = false;
        whenModalActive([&](QWidget* w) {
            auto* search = qobject_cast<RecentFactorsDialog*>(w);
            QVERIFY(search);
            QCOMPARE(search->rowCount(), 1);
            press(Qt::Key_Return);
            opened = true;
        });
        // The desk has the keyboard back after the settlement, window manager or not.
        QTRY_VERIFY(desk.isActiveWindow());
        press(Qt::Key_F7);
        QVERIFY(opened);
        QCOMPARE(desk.session().linesModel()->rowCount(), 2);
        QCOMPARE(desk.session().marks().FactorID, OneValue(Db(), QStringLiteral("select ID from Factor")).toLongLong());
        sink.answer = true;
        desk.close();
    }

    // Wherever the focus lands after a step of the cashier, a scan at scanner speed reaches the
    // barcode box whole: after a customer picked by F5, after Ctrl+Del, after a save.
    void scanAtScannerSpeedAfterEachStepIsNeverSplitOrLost() {
        test::TempDb db;
        test::RecordingSink sink;
        SetUpBusyShop();
        DeskWindow desk;
        OpenDesk(desk);
        auto* barcode = W<QLineEdit>(&desk, "barcodeEdit");
        const auto scannedWhole = [&](double cakes) {
            QCOMPARE(LineCount(desk, 2), cakes);
            QCOMPARE(barcode->text(), kLongBarcode);
            QCOMPARE(W<QLineEdit>(&desk, "mobileEdit")->text().contains(QStringLiteral("626")), false);
        };

        // No customer yet: the scan is refused and its code stays selected, so the next scan
        // replaces it instead of running on from it.
        desk.session().ChooseCustomer(-1);
        barcode->setFocus();
        scanAtScannerSpeed(QStringLiteral("111"));
        QCOMPARE(barcode->selectedText(), QStringLiteral("111"));
        scanAtScannerSpeed(kLongBarcode);
        QCOMPARE(barcode->text(), kLongBarcode);
        QCOMPARE(desk.session().linesModel()->rowCount(), 0);

        // A customer picked by keys: F5, type, Enter.
        qint64 picked = 0;
        whenModalActive([&](QWidget* w) {
            auto* search = qobject_cast<CustomerSearchDialog*>(w);
            QVERIFY(search);
            press(Qt::Key_Down);
            press(Qt::Key_Down);  // the second customer
            picked = static_cast<dialogs::CustomerSearchModel*>(search->customersGrid->model())
                         ->idAt(search->customersGrid->currentIndex().row());
            press(Qt::Key_Return);
        });
        press(Qt::Key_F5);
        QVERIFY(picked != 0);
        QCOMPARE(desk.session().header().customerId, picked);
        QTRY_VERIFY(desk.isActiveWindow());  // the cashier's next scan comes well after the pick
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(barcode));
        scanAtScannerSpeed(kLongBarcode);
        scannedWhole(1);

        // Ctrl+Del takes the unit away again; the next scan still lands whole.
        press(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(desk.session().linesModel()->rowCount(), 0);
        scanAtScannerSpeed(kLongBarcode);
        scannedWhole(1);
        scanAtScannerSpeed(kLongBarcode);
        scannedWhole(2);

        // After a save.
        whenModalActive([&](QWidget*) { press(Qt::Key_F12); });
        press(Qt::Key_F12);
        QCOMPARE(OneValue(Db(), QStringLiteral("select count(*) from Factor")).toInt(), 1);
        QCOMPARE(desk.session().linesModel()->rowCount(), 0);
        QTRY_VERIFY(desk.isActiveWindow());
        scanAtScannerSpeed(kLongBarcode);
        scannedWhole(1);
        sink.answer = true;
        desk.close();
    }

    // A save refused or failed leaves the keyboard where the cashier can act: the barcode box
    // for the next scan, or the box that needs correcting; nothing is saved meanwhile.
    void refusedOrFailedSaveLeavesTheKeyboardWhereTheCashierActs() {
        test::TempDb db;
        test::RecordingSink sink;
        SetUpBusyShop();
        DeskWindow desk;
        OpenDesk(desk);
        auto* discount = W<MoneyEdit>(&desk, "invoiceDiscountEdit");
        const struct {
            const char* what;
            QString spoil, mend;  // SQL
            qint64 discount;
            const char* box;
            bool settles;  // the settlement opens before the refusal
        } cases[] = {
            {"card reader's daily ceiling", QStringLiteral("update PosBank set PBnk_DailyPrice=100 where ID=5"),
             QStringLiteral("update PosBank set PBnk_DailyPrice=0 where ID=5"), 0, "barcodeEdit", true},
            {"store failure",
             QStringLiteral("create trigger no_factor before insert on Factor begin select raise(abort, 'disk I/O error'); end"),
             QStringLiteral("drop trigger no_factor"), 0, "barcodeEdit", true},
            {"discount above the total", QString(), QString(), 999999, "invoiceDiscountEdit", false},
        };
        int lines = 0;
        for (const auto& c : cases) {
            scanAtScannerSpeed(QStringLiteral("111"));
            QCOMPARE(LineCount(desk, 1), double(++lines));
            if (!c.spoil.isEmpty()) Exec(Db(), c.spoil);
            discount->setValue(c.discount);
            W<QLineEdit>(&desk, "barcodeEdit")->setFocus();
            bool settled = false;
            if (c.settles)
                whenModalActive([&](QWidget*) {
                    press(Qt::Key_F12);
                    settled = true;
                });
            press(Qt::Key_F12);
            QCOMPARE(settled, c.settles);
            QCOMPARE(OneValue(Db(), QStringLiteral("select count(*) from Factor")).toInt(), 0);
            QTRY_VERIFY(desk.isActiveWindow());
            QVERIFY2(QApplication::focusWidget() == desk.findChild<QWidget*>(QLatin1String(c.box)),
                     qPrintable(QStringLiteral("%1: the focus is on %2").arg(QLatin1String(c.what),
                         QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing"))));
            if (!c.mend.isEmpty()) Exec(Db(), c.mend);
            discount->setValue(0);
        }
        // The invoice saves once mended.
        W<QLineEdit>(&desk, "barcodeEdit")->setFocus();
        W<QLineEdit>(&desk, "barcodeEdit")->selectAll();
        scanAtScannerSpeed(QStringLiteral("111"));
        QCOMPARE(LineCount(desk, 1), double(++lines));
        whenModalActive([&](QWidget*) { press(Qt::Key_F12); });
        press(Qt::Key_F12);
        QCOMPARE(OneValue(Db(), QStringLiteral("select count(*) from Factor")).toInt(), 1);
        sink.answer = true;
        desk.close();
    }

    void sellFindAndEditByKeys() {
        test::TempDb db;
        test::RecordingSink sink;
        SetUpShop();

        DeskWindow desk;
        desk.resize(1200, 800);
        desk.show();
        QVERIFY(QTest::qWaitForWindowExposed(&desk));
        desk.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&desk));
        QCOMPARE(W<QLineEdit>(&desk, "receiptNoEdit")->text(), QStringLiteral("1"));
        scan(W<QLineEdit>(&desk, "barcodeEdit"), QStringLiteral("111"));
        scan(W<QLineEdit>(&desk, "barcodeEdit"), QStringLiteral("111"));  // proposes 2: one line of 2
        W<QLineEdit>(&desk, "addressEdit")->setText(QStringLiteral("خیابان اول"));
        QCOMPARE(desk.session().linesModel()->rowCount(), 1);

        // F12 opens the settlement; all cash, then F12 saves.
        bool settled = false;
        whenModal([&](QWidget* w) {
            auto* pos = qobject_cast<SettlementDialog*>(w);
            QVERIFY(pos);
            QTest::mouseClick(pos->allCashButton, Qt::LeftButton);
            QTest::keyClick(pos, Qt::Key_F12);
            settled = true;
        });
        QTest::keyClick(W<QLineEdit>(&desk, "barcodeEdit"), Qt::Key_F12);
        QVERIFY(settled);
        QCOMPARE(OneValue(Db(), QStringLiteral("select count(*) from Factor")).toInt(), 1);
        QCOMPARE(OneValue(Db(), QStringLiteral("select FC_FishNo from Factor")).toInt(), 1);
        QCOMPARE(OneValue(Db(), QStringLiteral("select FC_NaghdSum from Factor")).toLongLong(), 2500);
        QCOMPARE(OneValue(Db(), QStringLiteral("select posId from Factor")).toInt(), 0);
        QCOMPARE(OneValue(Db(), QStringLiteral("select STF_Remain from Stuff")).toDouble(), 48.0);
        QCOMPARE(sink.messages().last().text, QStringLiteral("عملیات ثبت فاکتور با شماره فیش  1  انجام شد"));
        QCOMPARE(desk.session().linesModel()->rowCount(), 0);  // cleared for the next sale
        QCOMPARE(W<QLineEdit>(&desk, "receiptNoEdit")->text(), QStringLiteral("2"));

        // F7 finds today's factor; choosing it opens it on the desk for editing.
        bool found = false;
        whenModal([&](QWidget* w) {
            auto* search = qobject_cast<RecentFactorsDialog*>(w);
            QVERIFY(search);
            QCOMPARE(search->rowCount(), 1);
            QTest::mouseClick(search->chooseButton, Qt::LeftButton);
            found = true;
        });
        desk.activateWindow();  // no window manager here gives it back after the dialog
        QTRY_VERIFY(desk.isActiveWindow());
        QTest::keyClick(W<QLineEdit>(&desk, "barcodeEdit"), Qt::Key_F7);
        QVERIFY(found);
        QCOMPARE(desk.session().linesModel()->rowCount(), 1);
        QCOMPARE(W<QPushButton>(&desk, "saveButton")->text(), QStringLiteral("(F12) ویرایش"));
        QVERIFY(desk.windowTitle().startsWith(QStringLiteral("فاکتور فروش به شماره فیش  1")));
        QCOMPARE(W<QLineEdit>(&desk, "addressEdit")->text(), QStringLiteral("خیابان اول"));

        // Saved again in place: the same numbers, one factor.
        bool resaved = false;
        whenModal([&](QWidget* w) {
            QTest::keyClick(w, Qt::Key_F12);
            resaved = true;
        });
        desk.activateWindow();
        QTRY_VERIFY(desk.isActiveWindow());
        QTest::keyClick(W<QLineEdit>(&desk, "barcodeEdit"), Qt::Key_F12);
        QVERIFY(resaved);
        QCOMPARE(OneValue(Db(), QStringLiteral("select count(*) from Factor")).toInt(), 1);
        QCOMPARE(OneValue(Db(), QStringLiteral("select updStatus from Factor")).toInt(), 2);
        QCOMPARE(sink.messages().last().text, QStringLiteral("عملیات ویرایش فاکتور با شماره فیش  1  انجام شد"));
        // The cleared desk shows nothing of the edited factor.
        QCOMPARE(desk.session().linesModel()->rowCount(), 0);
        QCOMPARE(W<QPushButton>(&desk, "saveButton")->text(), QStringLiteral("(F12) ذخیره"));
        QVERIFY(W<QLineEdit>(&desk, "receiptNoEdit")->isEnabled());
        QCOMPARE(W<QLineEdit>(&desk, "addressEdit")->text(), QString());
        QCOMPARE(desk.windowTitle(), QStringLiteral("فاکتور تولکا"));

        // The receipt-number box: Enter on 1 opens it without any window on screen.
        W<QLineEdit>(&desk, "receiptNoEdit")->setText(QStringLiteral("1"));
        W<QLineEdit>(&desk, "receiptNoEdit")->setFocus();
        QTest::keyClick(W<QLineEdit>(&desk, "receiptNoEdit"), Qt::Key_Return);
        QCOMPARE(desk.session().linesModel()->rowCount(), 1);
        QCOMPARE(desk.session().marks().FactorID, OneValue(Db(), QStringLiteral("select ID from Factor")).toLongLong());

        sink.answer = true;  // yes to the closing question
        desk.close();
    }
};

QTEST_MAIN(SaleFlowTest)
#include "test_sale_flow.moc"
