// A store that fails while a dialog is open: every kind of dialog shows the error box and stays
// open, the invoice on the desk stays as it was, and the program goes on.
#include "desk/LineEdit.h"
#include "desk/WorkingLines.h"
#include "desk/WorkingLinesModel.h"
#include "desk/ui/DeskWindow.h"
#include "desk/ui/LineEditDialog.h"
#include "desk/ui/QuickTextDialog.h"
#include "dialogs/GoodsSearch.h"
#include "dialogs/ui/CustomerSearchDialog.h"
#include "dialogs/ui/GoodsSearchDialog.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "support/FindWidget.h"
#include "support/ShopData.h"
#include "support/TempDb.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using namespace tolka;

namespace {

// This is the error box text. failuresShown counts only non-toast messages that carry it.
const QString kFailed = QStringLiteral("عملیات با خطا مواجه شد");

// Runs `act` on the modal dialog once it is up; closes it after, whatever `act` found.
void whenModal(std::function<void(QDialog*)> act, QWidget* notThis = nullptr) {
    // Dialogs opened with exec() block the caller, so this timer fires inside the dialog's own
    // event loop. It polls every 10 ms until a visible modal other than notThis is up.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act, notThis] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || dlg == notThis || !dlg->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        // act may close or delete the dialog, so the QPointer guards against touching it
        // afterwards. The reject makes the blocked exec() return.
        QPointer<QDialog> guard(dlg);
        act(dlg);
        if (guard && guard->isVisible()) guard->reject();
    });
    poll->start();
}

// One key typing `text` (any script), as a keyboard sends it.
void typeChar(QWidget* w, QChar c) {
    // Key_unknown with text lets Persian letters arrive as typed characters.
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace

class TestStoreFailures : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lineDialogConfirmKeepsTheDialogAndTheInvoice();
    void quickTextSaveAndDeleteKeepTheDialog();
    void goodsSearchTypingAndPickingKeepTheDialog();
    void customerSearchTypingKeepsTheDialog();

private:
    // The count is cumulative over the slot, so checks after a second failing action expect 2.
    int failuresShown() const {
        int n = 0;
        for (const auto& m : sink->messages()) n += !m.toast && m.text == kFailed ? 1 : 0;
        return n;
    }

    std::unique_ptr<tolka::test::TempDb> tmp;
    std::unique_ptr<tolka::test::RecordingSink> sink;
    desk::DeskContext ctx;
};

// Runs before each slot. It creates a fresh store and sink, replaces the cached settings, and adds
// one goods with barcode 111 and one customer.
void TestStoreFailures::init() {
    tmp = std::make_unique<tolka::test::TempDb>();
    sink = std::make_unique<tolka::test::RecordingSink>();
    SettingsValues s;
    s.DeviceGUID = QStringLiteral("DESK-1");
    s.UserId = 3;
    s.CurrencyName = QStringLiteral("ریال");
    Settings().replace(s);
    ctx.db = Db();
    ctx.tempId = s.DeviceGUID;
    tolka::test::AddGoods(ctx.db, {1, QStringLiteral("G1"), QStringLiteral("چای"), 1250, QStringLiteral("111")});
    tolka::test::AddCustomer(ctx.db, {1, QStringLiteral("مشتری عمومی"), QStringLiteral("09120000001")});
    WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("1"));
    WriteConfigValue(ConfigIniPath(), QStringLiteral("MainFrm"), QStringLiteral("0"));
}

void TestStoreFailures::cleanup() {
    // Resources are released in reverse order of creation.
    sink.reset();
    tmp.reset();
}

// The line dialog over the desk: confirming while the store refuses the line's rewrite.
void TestStoreFailures::lineDialogConfirmKeepsTheDialogAndTheInvoice() {
    auto desk = std::make_unique<DeskWindow>();
    desk->resize(1200, 800);
    desk->show();
    desk->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(desk.get()));
    auto* barcode = W<QLineEdit>(desk.get(), "barcodeEdit");
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(barcode));
    QTest::keyClicks(barcode, QStringLiteral("111"));
    QTest::keyClick(barcode, Qt::Key_Return);
    // Scanning barcode 111 and pressing Return adds one line holding the one goods.
    QCOMPARE(desk->session().linesModel()->rowCount(), 1);
    // The payable text is captured to prove that the failed edit leaves the totals untouched.
    const QString payable = W<QLineEdit>(desk.get(), "payableEdit")->text();

    bool stayedOpen = false;
    int shown = 0;
    whenModal([&](QDialog* dlg) {
        // The trigger is created only once the dialog is up, so opening the dialog reads and
        // writes normally. From then on, any update of StuffListTemp aborts.
        Exec(ctx.db, QStringLiteral("create trigger fail_line before update on StuffListTemp "
                                    "begin select raise(abort, 'disk I/O error'); end"));
        auto* count = W<QLineEdit>(dlg, "countEdit");
        count->setText(QStringLiteral("3"));
        W<QPushButton>(dlg, "confirmButton")->click();
        shown = failuresShown();
        stayedOpen = dlg->isVisible();
    });
    auto* grid = W<QTableView>(desk.get(), "linesGrid");
    grid->setFocus();
    // The Return blocks inside the line dialog's exec() until whenModal rejects it, so the checks
    // below run with the dialog closed.
    QTest::keyClick(grid, Qt::Key_Return);  // the line dialog
    QCOMPARE(shown, 1);
    QVERIFY(stayedOpen);
    QVERIFY(desk->isVisible());
    QCOMPARE(desk::ReadLines(ctx).size(), 1);
    // The count stays 1.0, not the 3 typed into the dialog.
    QCOMPARE(desk::ReadLines(ctx).first().StuffCount, 1.0);
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), payable);
    Exec(ctx.db, QStringLiteral("drop trigger fail_line"));
    sink->answer = true;  // yes to the leaving question
    desk->close();
}

// The quick-text dialog: saving and deleting while the store refuses every change of the texts.
void TestStoreFailures::quickTextSaveAndDeleteKeepTheDialog() {
    QPushButton button;
    button.setObjectName(QStringLiteral("Button3"));
    SetQuickButton(&button, QStringLiteral("بدون شکر"));
    desk::SaveQuickText(ctx.db, button.objectName(), button.text());
    // The three triggers come after the first SaveQuickText, so only the dialog's own writes to
    // tempText fail.
    for (const char* op : {"insert", "update", "delete"})
        Exec(ctx.db, QStringLiteral("create trigger fail_%1 before %1 on tempText "
                                    "begin select raise(abort, 'disk I/O error'); end").arg(QLatin1String(op)));
    QuickTextDialog dlg(ctx.db, &button);
    QList<int> shown;
    bool stayedOpen = true;
    whenModal([&](QDialog* d) {
        W<QLineEdit>(d, "textEdit")->setText(QStringLiteral("کم شیرین"));
        W<QPushButton>(d, "saveButton")->click();
        shown.append(failuresShown());
        stayedOpen = stayedOpen && d->isVisible();
        W<QPushButton>(d, "deleteButton")->click();
        shown.append(failuresShown());
        stayedOpen = stayedOpen && d->isVisible();
    });
    // exec() blocks until whenModal's action has run and rejected the dialog.
    dlg.exec();
    QCOMPARE(shown, QList<int>({1, 2}));
    QVERIFY(stayedOpen);
    QCOMPARE(button.text(), QStringLiteral("بدون شکر"));  // the button follows the store only
    QCOMPARE(QuickButtonTag(&button), 1);
}

// The goods search: a pick and a keystroke that read the store while it fails.
void TestStoreFailures::goodsSearchTypingAndPickingKeepTheDialog() {
    GoodsSearchDialog dlg(ctx.db);
    QList<int> shown;
    bool stayedOpen = true;
    whenModal([&](QDialog* d) {
        auto* f = static_cast<GoodsSearchDialog*>(d);
        QCOMPARE(f->goodsGrid->model()->rowCount(), 1);
        // Stuff is renamed after the grid already shows its one row, so only later reads of Stuff
        // fail.
        Exec(ctx.db, QStringLiteral("alter table Stuff rename to StuffGone"));
        f->goodsGrid->setFocus();
        QTest::keyClick(f->goodsGrid, Qt::Key_Return);  // the pick reads the goods
        shown.append(failuresShown());
        stayedOpen = stayedOpen && d->isVisible();
        dialogs::InvalidateGoodsSearchIndex();  // the next keystroke reads every goods
        f->nameSearchEdit->setFocus();
        typeChar(f->nameSearchEdit, QChar(0x0686));  // چ
        shown.append(failuresShown());
        stayedOpen = stayedOpen && d->isVisible();
    });
    dlg.exec();
    QCOMPARE(shown, QList<int>({1, 2}));
    QVERIFY(stayedOpen);
    QVERIFY(!dlg.picked);
    // The table name is restored and the search index cleared again, so no index built during the
    // failure is left behind.
    Exec(ctx.db, QStringLiteral("alter table StuffGone rename to Stuff"));
    dialogs::InvalidateGoodsSearchIndex();
}

// The customer search: a keystroke searches the store while it fails.
void TestStoreFailures::customerSearchTypingKeepsTheDialog() {
    CustomerSearchDialog dlg(ctx.db);
    int shown = 0;
    bool stayedOpen = false;
    whenModal([&](QDialog* d) {
        auto* f = static_cast<CustomerSearchDialog*>(d);
        // After this rename, the keystroke's search of Customers fails while the dialog is open.
        Exec(ctx.db, QStringLiteral("alter table Customers rename to CustomersGone"));
        typeChar(f->searchEdit, QChar(0x0639));  // ع
        shown = failuresShown();
        stayedOpen = d->isVisible();
    });
    dlg.exec();
    QCOMPARE(shown, 1);
    QVERIFY(stayedOpen);
    // No customer was picked, since the failed search offered none.
    QVERIFY(!dlg.picked);
}

QTEST_MAIN(TestStoreFailures)
#include "test_store_failures.moc"
