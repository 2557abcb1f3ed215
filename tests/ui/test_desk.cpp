// The desk driven the way a cashier drives it: a scanner typing barcodes and Enter, the keyboard,
// the search dialogs; checked by what the boxes and the grid show and what the store holds.
#include "common/ui/MoneyEdit.h"
#include "common/ui/RoundedCard.h"
#include "common/ui/Toast.h"
#include "desk/HeldInvoices.h"
#include "desk/WorkingLines.h"
#include "desk/WorkingLinesModel.h"
#include "desk/ui/GoodsPages.h"
#include "desk/ui/DeskWindow.h"
#include "desk/ui/LineEditDialog.h"
#include "desk/ui/QuickTextDialog.h"
#include "sales/FactorWriter.h"
#include "dialogs/ui/CustomerSearchDialog.h"
#include "dialogs/ui/GoodsSearchDialog.h"
#include "dialogs/ui/BarcodeChoiceDialog.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "store/SqlValues.h"
#include "support/FindWidget.h"
#include "support/ShopData.h"
#include "support/TempDb.h"
#include "webshell/WebDrafts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <thread>

using namespace tolka;

namespace {

// Polls of the running test; a test that fails early must not leave one to the next test.
QList<QPointer<QTimer>> g_polls;

// Runs `act` on the next modal window once it is up (the call that opens it does not return
// before it closes).
void whenModal(std::function<void(QWidget*)> act, QWidget* notThis = nullptr) {
    // Each poll is a parentless timer kept in g_polls, so cleanup can delete one that never found
    // its dialog; one that fires deletes itself later through deleteLater.
    auto* poll = new QTimer;
    g_polls.append(poll);
    // A poll is needed because the call that opens the dialog runs its own event loop and returns
    // only after the dialog closes. Every 10 ms the poll checks whether the dialog is up yet.
    poll->setInterval(10);
    // The lambda takes act, poll and notThis by value, so it still works after whenModal has
    // returned and the caller's frame has moved on.
    QObject::connect(poll, &QTimer::timeout, [poll, act, notThis] {
        QWidget* modal = QApplication::activeModalWidget();
        // The poll waits until a modal window is visible and active, so the key clicks inside act
        // reach it. notThis lets a caller pass over a window it already has up, so only the next
        // window is acted on.
        if (!modal || modal == notThis || !modal->isVisible() || QApplication::activeWindow() != modal) return;
        // The poll is stopped before act runs. A nested event loop inside act, such as a further
        // dialog, then cannot fire it a second time on the same window.
        poll->stop();
        poll->deleteLater();
        // act may close the dialog, and closing can delete it. The QPointer becomes null in that
        // case, so the failure check below never touches a deleted widget.
        QPointer<QWidget> guard(modal);
        act(modal);
        // A check that failed inside must not leave the dialog waiting for ever.
        if (QTest::currentTestFailed() && guard && guard->isVisible())
            if (auto* dlg = qobject_cast<QDialog*>(guard.data())) dlg->reject();
    });
    // The poll is started before the test makes the call that opens the dialog, so the first
    // timeout already runs inside that dialog's event loop.
    poll->start();
}

// Keys as the keyboard sends them: to whatever has the focus.
void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Key events go to the widget that really has the focus, so each test also checks the desk's
    // focus moves and not only the result.
    QWidget* w = QApplication::focusWidget();
    // A failing QVERIFY2 returns only from this helper. The test goes on and fails at its next
    // check.
    QVERIFY2(w, "nothing has the focus");
    QTest::keyClick(w, key, mods);
}

// Typed text, Persian letters too (QTest types Latin-1 only).
void typeInto(QWidget* w, const QString& text) {
    // Characters are sent one at a time, so the boxes see the same keystroke order as from a
    // keyboard or scanner.
    for (const QChar c : text) {
        // ASCII characters go through QTest::keyClick, which maps each one to its Qt key code.
        // Everything else gets a key event built by hand.
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, c.toLatin1());
            continue;
        }
        // Non-Latin characters have no key code here. The event carries Qt::Key_unknown with the
        // character as its text, and a line edit inserts the text on its own.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers the event at once, without the event loop, so the text is in the box
        // when typeInto returns.
        QApplication::sendEvent(w, &down);
        QApplication::sendEvent(w, &up);
    }
}

// Types into whatever has the focus, the way a scanner or keyboard would, instead of into a named
// widget.
void type(const QString& text) {
    QWidget* w = QApplication::focusWidget();
    QVERIFY2(w, "nothing has the focus");
    typeInto(w, text);
}

// A scanner: the barcode's characters, then Enter.
void scan(const QString& barcode) {
    // Enter is pressed in the widget that has the focus after typing. Normally this is still the
    // barcode box.
    type(barcode);
    press(Qt::Key_Return);
}

}  // namespace

// Each test slot runs between init and cleanup, so every test gets a new temporary database, a new
// message sink, settings and goods written again, and a new desk from startDesk.
class TestDesk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scanAddsThenMergesWithTheProposedCount();
    void scanWithoutCustomerIsRefused();
    void noDefaultCustomerMeansNoneChosenAfterAReload();
    void aWaitersOrderIsToldAndMovesTheReceiptNumber();
    void aToastHidesNothingTheCashierWorksWith();
    void scanOfSharedBarcodePicksTheCurrentGoods();
    void ctrlDelTakesOnePartFromALineOfBoxes();
    void enterMovesLikeTabExceptWhereItHasAMeaning();
    void goodsSearchPickFillsThePanelAndEnterAdds();
    void customerSearchPickSetsTheCustomer();
    void searchPickOfTaxFreeGoodsUntaxesLaterLines();
    void mobileLookupByEnterAndBySilentLeaving();
    void newInvoiceQuestionNoKeepsTheLines();
    void deleteKeyAsksAndRemovesTheLine();
    void lineDialogRewritesTheLine();
    void lineDialogEnterWalksTheBoxesAndConfirmsFromTheNote();
    void quickTextButtonGetsItsText();
    void thousandsTrimAndTaxSwitchOnTheCards();
    void goodsButtonsAddOnePerPress();
    void closingAsksFirst();
    void storedSplitterWidthComesBackAfterShowing();
    void addressSuggestionsFilterAndPickByKeys();
    void printAfterSaveSwitchIsStored();
    void terminalKindWithoutServiceRowOrPages();
    void storeFailureShowsTheErrorAndKeepsTheDesk();
    void holdResumeAndDeleteByTheHoldButtonAndItsMenu();
    void webDraftWaitingIsLoadedWhenTheDeskIsShown();
    void printMenusAndPrintAfterSave();
    void freshInstallationOpensMaximisedWithTheCashiersColumns();
    void aMinusTypedInADiscountIsRefused();
    void keypadEnterActsAsEnter();

private:
    void startDesk();
    QList<desk::WorkingLine> lines() const;
    // Counts the rows the desk's model holds, which is what the grid shows. lines() reads the
    // store itself, so the tests can compare the two.
    int rows() const { return desk->session().linesModel()->rowCount(); }

    // Per-test state, made in init and released in cleanup in reverse order: tmp is the database,
    // sink records the message boxes and answers them through its answer flag, and desk is made by
    // startDesk or by a test.
    std::unique_ptr<tolka::test::TempDb> tmp;
    std::unique_ptr<tolka::test::RecordingSink> sink;
    std::unique_ptr<DeskWindow> desk;
    // Holds the database, the device id and the tax percent. desk::ReadLines and
    // desk::AddSelectedStuff use it to reach the desk's working lines directly.
    desk::DeskContext ctx;
};

// Runs once before all the tests. Only this file's stored column layouts are removed; the rest of
// the configuration is written per test in init.
void TestDesk::initTestCase() {
    // The grids' layouts live beside the program; start every run from the designed columns.
    QFile::remove(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("GridSettings.ini")));
}

// Runs before each test: settings with 9% tax, five goods, two goods pages and two customers.
void TestDesk::init() {
    tmp = std::make_unique<tolka::test::TempDb>();
    sink = std::make_unique<tolka::test::RecordingSink>();
    SettingsValues s;
    // The device id is also ctx.tempId, so lines() reads the rows the desk writes for this device.
    s.DeviceGUID = QStringLiteral("DESK-1");
    s.UserId = 3;
    s.TaxPercent = 9;
    s.CurrencyName = QStringLiteral("ریال");
    s.ShopName = QStringLiteral("کافه");
    s.UserNameFamily = QStringLiteral("صندوقدار");
    // The settings cache is replaced as a whole. A test that needs other values, such as the
    // terminal kind, updates it before startDesk.
    Settings().replace(s);
    ctx.db = Db();
    ctx.tempId = s.DeviceGUID;
    ctx.taxPercent = 9;

    using tolka::test::NewGoods;
    // The goods: SHARED is the barcode of both coffees, goods 4 is the one sold by the box of 12,
    // and goods 5 has a price whose last three digits the trim test removes. The last field puts
    // goods 1 to 3 on the first goods page and goods 4 and 5 on the second.
    const NewGoods goods[] = {
        {1, QStringLiteral("G1"), QStringLiteral("چای"), 1250, QStringLiteral("111"), 0, 0, 8},
        {2, QStringLiteral("G2"), QStringLiteral("قهوه ترک"), 900, QStringLiteral("SHARED"), 0, 0, 8},
        {3, QStringLiteral("G3"), QStringLiteral("قهوه فرانسه"), 700, QStringLiteral("SHARED"), 0, 0, 8},
        {4, QStringLiteral("G4"), QStringLiteral("نوشابه"), 1000, QStringLiteral("444"), 0, 12, 9},
        {5, QStringLiteral("G5"), QStringLiteral("کیک شکلاتی"), 125750, QStringLiteral("555"), 0, 0, 9},
    };
    for (const NewGoods& g : goods) tolka::test::AddGoods(ctx.db, g);
    // The two details become the desk's goods pages, in tab order: page 0 with three goods, page 1
    // with two.
    tolka::test::AddGoodsDetail(ctx.db, 8, QStringLiteral("نوشیدنی گرم"), 8);
    tolka::test::AddGoodsDetail(ctx.db, 9, QStringLiteral("سرد"), 8);
    // Customer 1 is the default named by UserDef below. Customer 2's mobile and address are what
    // the lookup and search tests expect.
    tolka::test::AddCustomer(ctx.db, {1, QStringLiteral("مشتری عمومی"), QStringLiteral("09120000001"), QStringLiteral("کافه"),
                                      QStringLiteral("103010001")});
    tolka::test::AddCustomer(ctx.db, {2, QStringLiteral("علی"), QStringLiteral("09121234567"), QStringLiteral("تهران"),
                                      QStringLiteral("103010002")});
    // UserDef names the default customer by id. The tests that need no default customer write
    // their own value before startDesk.
    WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("1"));
    WriteConfigValue(ConfigIniPath(), QStringLiteral("MainFrm"), QStringLiteral("0"));  // sized by the tests
}

// Timers go first, so a poll left by a failed test cannot act on a dialog of the next one. The
// desk goes before the sink and the database, because closing it asks a question and may still use
// the store.
void TestDesk::cleanup() {
    // A poll that already ran was deleted through deleteLater, so its QPointer is null, and
    // deleting null does nothing.
    for (const QPointer<QTimer>& t : g_polls) delete t.data();
    g_polls.clear();
    if (desk) {
        sink->answer = true;  // yes to the leaving question
        desk->close();
        desk.reset();
    }
    sink.reset();
    tmp.reset();
}

// Every test starts with the desk shown, active, and with the focus in the barcode box, because
// scan and press send keys to the focused widget.
void TestDesk::startDesk() {
    desk = std::make_unique<DeskWindow>();
    // A fixed size. MainFrm "0" from init keeps the desk from opening maximised.
    desk->resize(1200, 800);
    desk->show();
    desk->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(desk.get()));
    QVERIFY(QTest::qWaitForWindowActive(desk.get()));
    // The desk moves the focus to the barcode box after it is shown, so this waits for it instead
    // of checking once.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "barcodeEdit")));
}

// Reads from the store and not from the model, so a change the model shows but the store did not
// keep is caught.
QList<desk::WorkingLine> TestDesk::lines() const { return desk::ReadLines(ctx); }

// 1250 at 9% tax is 112.5, shown as 113, so the payable is 1,363. A second scan merges into the
// same row. The tax is then taken on the 2,500 sum, 225, not twice 113, so the payable is 2,725.
// After the merge the count box proposes 1 again.
void TestDesk::scanAddsThenMergesWithTheProposedCount() {
    startDesk();
    QCOMPARE(W<QComboBox>(desk.get(), "customerBox")->currentText(), QStringLiteral("مشتری عمومی"));
    scan(QStringLiteral("111"));
    QCOMPARE(rows(), 1);
    QCOMPARE(W<QGroupBox>(desk.get(), "linesGroup")->title(), QStringLiteral("تعداد ردیف: 1"));
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), QStringLiteral("1,363"));  // 1250 + 113 tax
    QCOMPARE(W<QLineEdit>(desk.get(), "barcodeEdit")->selectedText(), QStringLiteral("111"));  // ready for the next scan
    QVERIFY(W<QPushButton>(desk.get(), "saveButton")->isEnabled());

    scan(QStringLiteral("111"));  // the selected text is replaced by the same barcode
    QCOMPARE(rows(), 1);
    QCOMPARE(lines()[0].StuffCount, 2.0);
    // The grid's FinalCount column shows the merged count, not only the stored row.
    QCOMPARE(desk->session().linesModel()->data(desk->session().linesModel()->index(0, desk->session().linesModel()->columnOf("FinalCount"))).toString(),
             QStringLiteral("2"));
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), QStringLiteral("2,725"));
    QCOMPARE(W<QLineEdit>(desk.get(), "taxEdit")->text(), QStringLiteral("225"));
    QCOMPARE(W<QLineEdit>(desk.get(), "countEdit")->text(), QStringLiteral("1"));

    // An unknown barcode is ignored and stays in the box.
    W<QLineEdit>(desk.get(), "barcodeEdit")->clear();
    // The box was cleared first, so the unknown code is the whole box text. It adds no row and is
    // left there to be corrected.
    scan(QStringLiteral("999"));
    QCOMPARE(rows(), 1);
    QCOMPARE(W<QLineEdit>(desk.get(), "barcodeEdit")->text(), QStringLiteral("999"));
}

// The store refuses every change of the lines: each key shows the error box, the desk goes on.
void TestDesk::storeFailureShowsTheErrorAndKeepsTheDesk() {
    // The first line is added before the triggers exist. Afterwards every insert, update and
    // delete on StuffListTemp is aborted by SQLite with the raised message.
    startDesk();
    scan(QStringLiteral("111"));
    QCOMPARE(rows(), 1);
    // Both %1 in the statement are filled by the one arg call, so each trigger's name and event
    // match.
    for (const char* op : {"insert", "update", "delete"})
        Exec(ctx.db, QStringLiteral("create trigger fail_%1 before %1 on StuffListTemp "
                                    "begin select raise(abort, 'disk I/O error'); end").arg(QLatin1String(op)));
    // Counts the boxes shown under the error caption. Each refused change must add exactly one.
    const auto failures = [this] {
        int n = 0;
        for (const auto& m : sink->messages()) n += m.caption == QStringLiteral("خطا") ? 1 : 0;
        return n;
    };
    // The new line, the merge and the Ctrl+Del are refused as insert, update and delete; each
    // shows one error box.
    scan(QStringLiteral("444"));                   // a new line
    QCOMPARE(failures(), 1);
    scan(QStringLiteral("111"));                   // a merge
    QCOMPARE(failures(), 2);
    press(Qt::Key_Delete, Qt::ControlModifier);    // one unit less of the only unit
    QCOMPARE(failures(), 3);
    QCOMPARE(sink->messages().last().text, QStringLiteral("عملیات با خطا مواجه شد"));
    // After three refused writes the desk is still open, and the model, the store and the payable
    // all keep the first line: count 1 and 1,363.
    QVERIFY(desk->isVisible());
    QCOMPARE(rows(), 1);
    QCOMPARE(lines()[0].StuffCount, 1.0);
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), QStringLiteral("1,363"));
}

// UserDef -1 leaves the customer box empty, and a scan without a customer is refused with the
// choose-a-customer message.
void TestDesk::scanWithoutCustomerIsRefused() {
    WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("-1"));
    startDesk();
    QCOMPARE(W<QComboBox>(desk.get(), "customerBox")->currentText(), QString());
    scan(QStringLiteral("111"));
    QCOMPARE(rows(), 0);
    QVERIFY(!sink->messages().isEmpty());
    QCOMPARE(sink->messages().last().text, QStringLiteral("لطفا مشتری را انتخاب نمایید"));
    // The save button stays disabled while there are no lines.
    QVERIFY(!W<QPushButton>(desk.get(), "saveButton")->isEnabled());
}

// Without a default customer no invoice has a customer the cashier did not choose: not the first
// one after the desk opens, not after the customers are downloaded again while it is open.
void TestDesk::noDefaultCustomerMeansNoneChosenAfterAReload() {
    // An empty UserDef also means no default customer: the header's customer id stays -1.
    WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QString());
    startDesk();
    auto* box = W<QComboBox>(desk.get(), "customerBox");
    // -1 is the header's "no customer" value. A reload must not pick the first customer of the new
    // list in its place.
    QCOMPARE(desk->session().header().customerId, qint64(-1));
    desk->ReloadCustomers();  // what a customer download ends with
    QCOMPARE(desk->session().header().customerId, qint64(-1));
    QCOMPARE(box->currentText(), QString());
    scan(QStringLiteral("111"));
    QCOMPARE(rows(), 0);
    QCOMPARE(sink->messages().last().text, QStringLiteral("لطفا مشتری را انتخاب نمایید"));
    // A customer the cashier chose stays through a reload.
    box->setCurrentIndex(1);
    QCOMPARE(desk->session().header().customerId, qint64(2));
    desk->ReloadCustomers();
    QCOMPARE(desk->session().header().customerId, qint64(2));
    QCOMPARE(box->currentText(), QStringLiteral("علی"));
}

// A waiter's order saved on the server's thread while the desk is open.
void TestDesk::aWaitersOrderIsToldAndMovesTheReceiptNumber() {
    // Waiter 7 is the one the order below names, so the notice can show the waiter's name.
    Exec(ctx.db, QStringLiteral("insert into Garsons(id,un,dispName) values(7,'ali','علی')"));
    startDesk();
    // The receipt number box shows the next number. The waiter's order must use 1 and move the
    // desk to 2.
    auto* fishNo = W<QLineEdit>(desk.get(), "receiptNoEdit");
    QCOMPARE(fishNo->text(), QStringLiteral("1"));
    // The factor is written on another thread, as the server writes it, with that thread's own
    // connection from Db(). CloseThreadConnection releases that connection before the thread ends.
    std::thread waiter([] {
        sales::FactorSave f;
        f.moveStock = false;
        f.columns = {{QStringLiteral("FC_TableNo"), QStringLiteral("4")}, {QStringLiteral("FC_GarsonID"), 7},
                     {QStringLiteral("FC_SumPrice"), 45000}};
        f.newOnly = {{QStringLiteral("factorSaveTyp"), 2}};
        sales::WriteFactor(f, sales::SaleClock::Now(), Db());
        CloseThreadConnection();
    });
    // After join the factor is in the store. The desk learns of it only when its event loop runs,
    // which the QTRY below allows.
    waiter.join();
    // The notice gives the table, the waiter's name and the amount in Persian digits. It is
    // expected both in the status bar and as a message.
    const QString notice = QStringLiteral("سفارش میز ۴ از گارسون علی: ۴۵٬۰۰۰ ریال");
    QTRY_COMPARE(fishNo->text(), QStringLiteral("2"));
    QCOMPARE(desk->findChild<QStatusBar*>()->currentMessage(), notice);
    QCOMPARE(sink->messages().last().text, notice);
    // Screenshots only when TOLKA_SHOTS names a folder; the checks do not depend on them.
    if (qEnvironmentVariableIsSet("TOLKA_SHOTS")) {
        desk->resize(1366, 768);
        QCoreApplication::processEvents();
        desk->grab().save(qEnvironmentVariable("TOLKA_SHOTS") + QStringLiteral("/desk-waiter-order.png"));
    }
    // The notice must not take the focus away from the barcode box, so the cashier can go on
    // scanning.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "barcodeEdit")));
}

// At the cashier's screen size a toast over the desk leaves the payable, the save and list
// buttons, the barcode box, the customer box and the lines in view.
void TestDesk::aToastHidesNothingTheCashierWorksWith() {
    // The desk is resized to 1366×768 and activated again, because resizing after show can change
    // which window is active.
    startDesk();
    desk->resize(1366, 768);
    desk->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(desk.get()));
    scan(QStringLiteral("111"));
    // The toast is one shared instance. It is made here only if nothing made it earlier.
    if (!ToastInstance()) SetToastInstance(new Toast);
    Toast* toast = ToastInstance();
    toast->showToast(QStringLiteral("سفارش میز ۴ از گارسون علی: ۴۵٬۰۰۰ ریال"));
    // The toast is a top-level window, so its geometry is in screen coordinates. Each desk widget
    // is mapped to screen coordinates too before the two are compared.
    const QRect at = toast->geometry();
    for (const char* name : {"totalsPanel", "saveButton", "factorsButton", "barcodeEdit", "customerBox", "linesGroup", "countEdit"}) {
        auto* w = W<QWidget>(desk.get(), name);
        const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
        QVERIFY2(!at.intersects(global), name);
    }
    if (qEnvironmentVariableIsSet("TOLKA_SHOTS")) {
        QPixmap shot = desk->grab();
        QPainter p(&shot);
        // The toast's picture is drawn at its offset from the desk's top-left corner, so the shot
        // shows it where it stood on screen.
        p.drawPixmap(at.topLeft() - desk->mapToGlobal(QPoint(0, 0)), toast->grab());
        p.end();
        shot.save(qEnvironmentVariable("TOLKA_SHOTS") + QStringLiteral("/toast_over_desk.png"));
    }
    toast->hideToast();
}

// Goods 2 and 3 share the barcode, so the scan opens the choice dialog instead of adding a row.
void TestDesk::scanOfSharedBarcodePicksTheCurrentGoods() {
    startDesk();
    QString dialogTitle;
    whenModal([&](QWidget* dlg) {
        dialogTitle = dlg->windowTitle();
        auto* grid = static_cast<BarcodeChoiceDialog*>(dlg)->barcodesGrid;
        grid->setFocus();
        // Down moves from the first listed goods, 3, to the second, 2. Escape then takes goods 2.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Escape);  // Escape still takes the current goods
    });
    scan(QStringLiteral("SHARED"));
    QCOMPARE(dialogTitle, QStringLiteral("انتخاب کالا"));
    QCOMPARE(rows(), 1);
    QCOMPARE(lines()[0].StuffID, qint64(2));  // newest first: 3, then 2
}

// 2 boxes of 12 with a loose count of 0 is 24 units. The line is written around the desk and then
// shown through RefreshLines.
void TestDesk::ctrlDelTakesOnePartFromALineOfBoxes() {
    startDesk();
    desk::SelectedStuff s;
    s.stuffId = 4;
    s.stuffCode = QStringLiteral("G4");
    s.name = QStringLiteral("نوشابه");
    s.price = 1000;
    s.SalePrice = 1000;
    s.countInBox = 12;
    s.count = 0;
    s.boxes = 2;
    desk::AddSelectedStuff(ctx, desk::TaxState{true, 0}, 1, s);
    desk->RefreshLines(true);
    press(Qt::Key_Delete, Qt::ControlModifier);  // from the barcode box: the desk's key
    // Ctrl+Del takes one unit by lowering the loose count to -1 while the boxes stay 2, so the
    // final count is 2×12−1 = 23.
    QCOMPARE(lines()[0].StuffCount, -1.0);
    const int finalColumn = desk->session().linesModel()->columnOf(QStringLiteral("FinalCount"));
    QCOMPARE(desk->session().linesModel()->data(desk->session().linesModel()->index(0, finalColumn)).toString(), QStringLiteral("23"));
    // 23 × 1000 = 23,000, plus 9% tax of 2,070, gives 25,070.
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), QStringLiteral("25,070"));  // 23000 + 2070
    // The entry panel shows the line's new count and its boxes.
    QCOMPARE(W<QLineEdit>(desk.get(), "countEdit")->text(), QStringLiteral("-1"));
    QCOMPARE(W<QLineEdit>(desk.get(), "boxCountEdit")->text(), QStringLiteral("2"));
}

// Enter moves the focus like Tab and Shift+Enter like Shift+Tab. In a button, the barcode box, the
// grid and the count box it has its own action.
void TestDesk::enterMovesLikeTabExceptWhereItHasAMeaning() {
    startDesk();
    W<QLineEdit>(desk.get(), "buyerNameEdit")->setFocus();
    press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "descriptionEdit")));
    press(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "buyerNameEdit")));

    // A button takes Enter as a press.
    W<QPushButton>(desk.get(), "newButton")->setFocus();
    // The answer is no, so the new-invoice question is shown but nothing is cleared.
    sink->answer = false;
    press(Qt::Key_Return);
    QCOMPARE(sink->messages().last().text, QStringLiteral("مایل به پاک کردن فرم می باشید؟"));

    // In the barcode box Enter looks the barcode up instead; the focus stays.
    W<QLineEdit>(desk.get(), "barcodeEdit")->setFocus();
    scan(QStringLiteral("111"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "barcodeEdit")));
    QCOMPARE(rows(), 1);

    // An empty barcode box: Enter goes into the grid and shows the current line in the panel.
    W<QLineEdit>(desk.get(), "barcodeEdit")->clear();
    // With the barcode box empty there is nothing to look up, so Enter goes into the grid and
    // fills the entry panel from the current line.
    press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QTableView>(desk.get(), "linesGrid")));
    QCOMPARE(W<QLabel>(desk.get(), "goodsNameLabel")->text(), QStringLiteral("چای"));
    QCOMPARE(W<MoneyEdit>(desk.get(), "priceEdit")->value(), qint64(1250));
    // Esc in the grid goes back to the barcode box.
    press(Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "barcodeEdit")));

    // Enter in the count box adds the goods in the panel (the price box too).
    W<QLineEdit>(desk.get(), "countEdit")->setFocus();
    W<QLineEdit>(desk.get(), "countEdit")->selectAll();
    type(QStringLiteral("4"));
    press(Qt::Key_Return);
    // The panel already showed tea from its line with count 1. Enter with 4 makes the line's count
    // 4, not 5, so the count box sets the count instead of adding.
    QCOMPARE(lines()[0].StuffCount, 4.0);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "barcodeEdit")));
}

// F3 opens the goods search. The search text has the two words of a name in the other order and
// still finds exactly one goods.
void TestDesk::goodsSearchPickFillsThePanelAndEnterAdds() {
    startDesk();
    QString groupTitle;
    whenModal([&](QWidget* dlg) {
        auto* f = static_cast<GoodsSearchDialog*>(dlg);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->nameSearchEdit));
        typeInto(f->nameSearchEdit, QStringLiteral("فرانسه قهوه"));
        groupTitle = f->resultsGroup->title();
        QTest::keyClick(f->nameSearchEdit, Qt::Key_Return);  // Enter picks here, it does not move on
    });
    press(Qt::Key_F3);
    QCOMPARE(groupTitle, QStringLiteral("تعداد: 1"));
    QCOMPARE(W<QLabel>(desk.get(), "goodsNameLabel")->text(), QStringLiteral("قهوه فرانسه"));
    QCOMPARE(W<MoneyEdit>(desk.get(), "priceEdit")->value(), qint64(700));
    // The pick fills the panel and moves the focus to the count box. The line is added only when
    // Enter is pressed there.
    QCOMPARE(rows(), 0);  // a search pick waits for the count
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "countEdit")));
    // Goods 3 is not sold by the box, so the box count box stays disabled.
    QVERIFY(!W<QLineEdit>(desk.get(), "boxCountEdit")->isEnabled());
    type(QStringLiteral("3"));
    press(Qt::Key_Return);
    QCOMPARE(rows(), 1);
    QCOMPARE(lines()[0].StuffCount, 3.0);
    QCOMPARE(lines()[0].StuffID, qint64(3));

    // Goods sold by the box: the box count box opens with 0 and 0.
    whenModal([&](QWidget* dlg) {
        auto* f = static_cast<GoodsSearchDialog*>(dlg);
        typeInto(f->nameSearchEdit, QStringLiteral("نوشابه"));
        QTest::keyClick(f->nameSearchEdit, Qt::Key_Return);
    });
    press(Qt::Key_F3);
    QVERIFY(W<QLineEdit>(desk.get(), "boxCountEdit")->isEnabled());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "boxCountEdit")));
    QCOMPARE(W<QLineEdit>(desk.get(), "countEdit")->text(), QStringLiteral("0"));
    type(QStringLiteral("2"));
    press(Qt::Key_Return);
    QCOMPARE(rows(), 2);
    // finalCountMilli gives thousandths: 2 boxes of 12 are 24 units, 24000.
    QCOMPARE(lines()[1].finalCountMilli(), qint64(24000));
}

// Goods 5 is marked tax-free in the store before the desk opens.
void TestDesk::searchPickOfTaxFreeGoodsUntaxesLaterLines() {
    Exec(ctx.db, QStringLiteral("update Stuff set STF_WithoutTax=1 where ID=5"));
    startDesk();
    whenModal([&](QWidget* dlg) {
        auto* f = static_cast<GoodsSearchDialog*>(dlg);
        typeInto(f->nameSearchEdit, QStringLiteral("کیک"));
        QTest::keyClick(f->nameSearchEdit, Qt::Key_Return);
    });
    press(Qt::Key_F3);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "countEdit")));
    // Enter with the count box's proposed count adds the cake.
    press(Qt::Key_Return);
    W<QLineEdit>(desk.get(), "barcodeEdit")->clear();
    scan(QStringLiteral("111"));  // a scan after it is untaxed too
    QCOMPARE(rows(), 2);
    // Both lines carry no tax, tea too, which carried 113 in the first test, because the tax-free
    // pick took the tax off the whole invoice.
    QCOMPARE(lines()[0].TaxPrice, qint64(0));
    QCOMPARE(lines()[1].TaxPrice, qint64(0));
    QCOMPARE(W<QLineEdit>(desk.get(), "taxEdit")->text(), QStringLiteral("0"));
}

// F5 opens the customer search, which first lists both customers. Typing narrows the list to one,
// Down goes from the search box into the grid, and Enter there picks.
void TestDesk::customerSearchPickSetsTheCustomer() {
    startDesk();
    whenModal([&](QWidget* dlg) {
        auto* f = static_cast<CustomerSearchDialog*>(dlg);
        QCOMPARE(f->resultsGroup->title(), QStringLiteral("تعداد: 2"));
        typeInto(f->searchEdit, QStringLiteral("عل"));
        QCOMPARE(f->resultsGroup->title(), QStringLiteral("تعداد: 1"));
        QTest::keyClick(f->searchEdit, Qt::Key_Down);
        QTest::keyClick(f->customersGrid, Qt::Key_Return);
    });
    press(Qt::Key_F5);
    QCOMPARE(W<QComboBox>(desk.get(), "customerBox")->currentText(), QStringLiteral("علی"));
    // The pick also fills the mobile and address boxes from the customer's row.
    QCOMPARE(W<QLineEdit>(desk.get(), "mobileEdit")->text(), QStringLiteral("09121234567"));
    QCOMPARE(W<QLineEdit>(desk.get(), "addressEdit")->text(), QStringLiteral("تهران"));
    // Back to scanning at once.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "barcodeEdit")));

    // Escape makes no pick.
    whenModal([&](QWidget* dlg) { QTest::keyClick(static_cast<CustomerSearchDialog*>(dlg)->searchEdit, Qt::Key_Escape); });
    press(Qt::Key_F5);
    QCOMPARE(W<QComboBox>(desk.get(), "customerBox")->currentText(), QStringLiteral("علی"));
}

void TestDesk::mobileLookupByEnterAndBySilentLeaving() {
    startDesk();
    W<QLineEdit>(desk.get(), "mobileEdit")->setFocus();
    W<QLineEdit>(desk.get(), "mobileEdit")->selectAll();
    // The box takes digits only, so the x is dropped and the rest is customer 2's mobile.
    type(QStringLiteral("0912x1234567"));  // the letter is refused
    QCOMPARE(W<QLineEdit>(desk.get(), "mobileEdit")->text(), QStringLiteral("09121234567"));
    press(Qt::Key_Return);
    // Enter with a known mobile selects that customer and sends the focus back to the barcode box.
    QCOMPARE(W<QComboBox>(desk.get(), "customerBox")->currentText(), QStringLiteral("علی"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "barcodeEdit")));

    W<QLineEdit>(desk.get(), "mobileEdit")->setFocus();
    W<QLineEdit>(desk.get(), "mobileEdit")->selectAll();
    type(QStringLiteral("09999999999"));
    // The number of messages is noted to show that one unknown number gives exactly one message,
    // and leaving the box later gives none.
    const auto before = sink->messages().size();
    press(Qt::Key_Return);
    QCOMPARE(sink->messages().size(), before + 1);
    QCOMPARE(sink->messages().last().text, QStringLiteral("تلفن همراه وارد شده در سیستم یافت نشد"));
    // The unknown number stays selected, so the next typing replaces it.
    QCOMPARE(W<QLineEdit>(desk.get(), "mobileEdit")->selectedText(), QStringLiteral("09999999999"));

    // Leaving with a known number selects the customer without a word.
    W<QLineEdit>(desk.get(), "mobileEdit")->selectAll();
    type(QStringLiteral("09120000001"));
    // Moving the focus out of the box runs the same lookup as Enter, but without any message.
    W<QLineEdit>(desk.get(), "buyerNameEdit")->setFocus();
    QCOMPARE(W<QComboBox>(desk.get(), "customerBox")->currentText(), QStringLiteral("مشتری عمومی"));
    QCOMPARE(sink->messages().size(), before + 1);
}

// Insert asks before clearing. No keeps the lines; yes clears the lines, the description and the
// discount, and sets the default customer again.
void TestDesk::newInvoiceQuestionNoKeepsTheLines() {
    startDesk();
    scan(QStringLiteral("111"));
    sink->answer = false;
    press(Qt::Key_Insert);
    QCOMPARE(sink->messages().last().text, QStringLiteral("مایل به پاک کردن فرم می باشید؟"));
    QCOMPARE(rows(), 1);
    sink->answer = true;
    W<QLineEdit>(desk.get(), "descriptionEdit")->setText(QStringLiteral("بیرون بر"));
    W<MoneyEdit>(desk.get(), "invoiceDiscountEdit")->setValue(100);
    press(Qt::Key_Insert);
    QCOMPARE(rows(), 0);
    QCOMPARE(W<QLineEdit>(desk.get(), "descriptionEdit")->text(), QString());
    QCOMPARE(W<MoneyEdit>(desk.get(), "invoiceDiscountEdit")->value(), qint64(0));
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), QStringLiteral("0"));
    QCOMPARE(W<QGroupBox>(desk.get(), "linesGroup")->title(), QStringLiteral("تعداد ردیف: 0"));
    QCOMPARE(W<QComboBox>(desk.get(), "customerBox")->currentText(), QStringLiteral("مشتری عمومی"));  // the default customer again
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "barcodeEdit")));
}

// Two lines, then Down from the barcode box into the grid.
void TestDesk::deleteKeyAsksAndRemovesTheLine() {
    startDesk();
    scan(QStringLiteral("111"));
    W<QLineEdit>(desk.get(), "barcodeEdit")->clear();
    scan(QStringLiteral("555"));
    QCOMPARE(rows(), 2);
    press(Qt::Key_Down);  // into the grid
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QTableView>(desk.get(), "linesGrid")));
    sink->answer = false;
    // Delete asks first. With no, both rows stay; with yes, the current row goes and the focus
    // returns to the barcode box.
    press(Qt::Key_Delete);
    QCOMPARE(rows(), 2);
    sink->answer = true;
    press(Qt::Key_Delete);
    QCOMPARE(rows(), 1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "barcodeEdit")));
}

// Enter in the grid opens the line dialog for the current line, with the focus in its count box
// and the count selected.
void TestDesk::lineDialogRewritesTheLine() {
    startDesk();
    scan(QStringLiteral("111"));
    W<QTableView>(desk.get(), "linesGrid")->setFocus();
    QString heading;
    whenModal([&](QWidget* dlg) {
        auto* f = static_cast<LineEditDialog*>(dlg);
        heading = f->headingLabel->text();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->countEdit));
        QTest::keyClicks(f->countEdit, QStringLiteral("4"));  // replaces the selected count
        f->discountPercentEdit->setFocus();
        QTest::keyClicks(f->discountPercentEdit, QStringLiteral("10"));
        // 10% of 4 × 1,250 = 5,000 is 500, which the dialog shows as the discount amount.
        QCOMPARE(f->discountEdit->value(), qint64(500));
        f->noteEdit->setFocus();
        typeInto(f->noteEdit, QStringLiteral("داغ"));
        f->confirmButton->setFocus();
        QTest::keyClick(f->confirmButton, Qt::Key_Return);
    });
    press(Qt::Key_Return);  // Enter in the grid edits the line
    QCOMPARE(heading, QStringLiteral("ویرایش چای / 1,250"));
    const desk::WorkingLine l = lines()[0];
    QCOMPARE(l.StuffCount, 4.0);
    QCOMPARE(l.DisPrice, qint64(500));
    QCOMPARE(l.TaxPrice, qint64(405));  // (5000 − 500) × 9 %
    // 5,000 − 500 + 405 = 4,905. This is also the payable, because it is the only line.
    QCOMPARE(l.StuffPriceSum, qint64(4905));
    QCOMPARE(l.StuffDes, QStringLiteral("داغ"));
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), QStringLiteral("4,905"));
    // The entry panel shows the line as the dialog left it: Enter there keeps 4.
    QCOMPARE(W<QLineEdit>(desk.get(), "countEdit")->text(), QStringLiteral("4"));
}

// By keys alone: Enter goes count → percent → amount → note, and Enter in the note confirms.
void TestDesk::lineDialogEnterWalksTheBoxesAndConfirmsFromTheNote() {
    // The same edit by keys only, through the desk's press and type on the dialog's focused box.
    startDesk();
    scan(QStringLiteral("111"));
    W<QTableView>(desk.get(), "linesGrid")->setFocus();
    bool walked = false;
    whenModal([&](QWidget* dlg) {
        auto* f = static_cast<LineEditDialog*>(dlg);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->countEdit));
        type(QStringLiteral("2"));
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->discountPercentEdit));
        type(QStringLiteral("10"));
        QCOMPARE(f->discountPercentEdit->text(), QStringLiteral("10"));
        // 10% of 2 × 1,250 = 2,500 is 250.
        QCOMPARE(f->discountEdit->value(), qint64(250));
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->discountEdit));
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->noteEdit));
        type(QStringLiteral("x"));
        // walked is set just before the confirming Enter. If a check in the lambda fails first,
        // the lambda returns early, walked stays false and the QVERIFY below fails.
        walked = true;
        press(Qt::Key_Return);
    });
    press(Qt::Key_Return);
    QVERIFY(walked);
    const desk::WorkingLine l = lines()[0];
    QCOMPARE(l.StuffCount, 2.0);
    QCOMPARE(l.DisPrice, qint64(250));
    QCOMPARE(l.StuffDes, QStringLiteral("x"));
}

// The line dialog is built and shown directly here, not through the grid, so the test can reach
// its quick buttons.
void TestDesk::quickTextButtonGetsItsText() {
    startDesk();
    scan(QStringLiteral("111"));
    const auto line = lines()[0];
    LineEditDialog dlg(ctx, desk::TaxState{true, 0}, line, desk.get());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The third quick button, named Button3 in the quick text dialog, has no text yet in a new
    // store.
    QPushButton* b3 = dlg.quickButtons[2];
    whenModal(
        [&](QWidget* w) {
            auto* f = static_cast<QuickTextDialog*>(w);
            QCOMPARE(f->btnSelName, QStringLiteral("Button3"));
            typeInto(f->textEdit, QStringLiteral("بدون شکر"));
            f->saveButton->click();
        },
        &dlg);
    QTest::mouseClick(b3, Qt::LeftButton);  // a free button asks for its text
    QCOMPARE(b3->text(), QStringLiteral("بدون شکر"));
    QCOMPARE(QuickButtonTag(b3), 1);
    QTest::mouseClick(b3, Qt::LeftButton);  // now it writes the text into the note
    // The stored text is written into the note with a space on each side.
    QCOMPARE(dlg.noteEdit->toPlainText(), QStringLiteral(" بدون شکر "));

    // A new dialog shows the stored text.
    LineEditDialog again(ctx, desk::TaxState{true, 0}, line, desk.get());
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.quickButtons[2]->text(), QStringLiteral("بدون شکر"));
    QCOMPARE(again.quickButtons[0]->text(), QString());
}

// The tax card's title shows the percent from the settings. A click strikes it out and stores
// checkTax as 0.
void TestDesk::thousandsTrimAndTaxSwitchOnTheCards() {
    startDesk();
    QCOMPARE(W<QLabel>(desk.get(), "taxTitle")->text(), QStringLiteral("ارزش افزوده (9%)"));
    QVERIFY(!W<QLabel>(desk.get(), "taxTitle")->font().strikeOut());
    // 125750 without tax: strike the tax out first, as a click on the tax card does.
    QTest::mouseClick(W<QLabel>(desk.get(), "taxTitle"), Qt::LeftButton);
    QVERIFY(W<QLabel>(desk.get(), "taxTitle")->font().strikeOut());
    QCOMPARE(ReadConfigValue(ConfigIniPath(), QStringLiteral("checkTax")), QStringLiteral("0"));
    scan(QStringLiteral("555"));
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), QStringLiteral("125,750"));
    QCOMPARE(W<QLineEdit>(desk.get(), "taxEdit")->text(), QStringLiteral("0"));
    // The trim puts the part below a thousand, 750, into the invoice discount, so 125,750 becomes
    // 125,000.
    QTest::mouseClick(W<QToolButton>(desk.get(), "trimIcon"), Qt::LeftButton);
    QCOMPARE(W<MoneyEdit>(desk.get(), "invoiceDiscountEdit")->value(), qint64(750));
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), QStringLiteral("125,000"));

    // The percent conversion asks for a percent of the total, in the house box with Persian buttons.
    whenModal([](QWidget* w) {
        auto* input = qobject_cast<QInputDialog*>(w);
        QVERIFY(input);
        QCOMPARE(input->windowTitle(), QStringLiteral("تبدیل درصد تخفیف"));
        QStringList buttons;
        for (const QPushButton* b : input->findChildren<QPushButton*>()) buttons << b->text();
        // Sorted, so the check does not depend on the order of the buttons in the dialog.
        buttons.sort();
        QCOMPARE(buttons, QStringList({QStringLiteral("انصراف"), QStringLiteral("تایید")}));
        input->setTextValue(QStringLiteral("10"));
        input->accept();
    });
    QTest::mouseClick(W<QToolButton>(desk.get(), "percentIcon"), Qt::LeftButton);
    // 10% of the total 125,750 is 12,575. It replaces the trim's 750 instead of adding to it, so
    // the payable is 125,750 − 12,575 = 113,175.
    QCOMPARE(W<MoneyEdit>(desk.get(), "invoiceDiscountEdit")->value(), qint64(12575));
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), QStringLiteral("113,175"));
}

// The goods pages fill after the desk is shown, hence the QTRY.
void TestDesk::goodsButtonsAddOnePerPress() {
    startDesk();
    auto* pages = W<GoodsPages>(desk.get(), "goodsPages");
    QTRY_COMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(0), QStringLiteral("نوشیدنی گرم"));
    GoodsGrid* grid = pages->gridOf(0);
    QCOMPARE(grid->goods()->count(), 3);
    // The page's order of goods is not fixed here, so tea is found by its key, 1.
    int tea = -1;
    for (int i = 0; i < grid->goods()->count(); ++i)
        if (grid->goods()->keyAt(i) == 1) tea = i;
    QVERIFY(tea >= 0);
    QCOMPARE(grid->goods()->noteAt(tea), QStringLiteral("1,250"));
    // Two clicks on tea add one row with count 2, and the barcode box shows tea's barcode.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->goodsRect(tea).center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->goodsRect(tea).center());
    QCOMPARE(rows(), 1);
    QCOMPARE(lines()[0].StuffCount, 2.0);
    QCOMPARE(W<QLineEdit>(desk.get(), "barcodeEdit")->text(), QStringLiteral("111"));
    // The second page is made when it is first shown.
    QVERIFY(!pages->isBuilt(1));
    QCOMPARE(pages->gridOf(1)->goods()->count(), 0);
    pages->setCurrentIndex(1);
    QCOMPARE(pages->gridOf(1)->goods()->count(), 2);
}

// Close asks first. With no, the desk stays open with the leaving question under the exit caption.
void TestDesk::closingAsksFirst() {
    startDesk();
    scan(QStringLiteral("111"));
    sink->answer = false;
    desk->close();
    QVERIFY(desk->isVisible());
    QCOMPARE(sink->messages().last().text, QStringLiteral("مایل به خروج از برنامه می باشید؟"));
    QCOMPARE(sink->messages().last().caption, QStringLiteral("خروج"));
    sink->answer = true;
    desk->close();
    // With yes the desk closes, but its line stays in the store.
    QVERIFY(!desk->isVisible());
    // The lines left behind are discarded when the desk is shown again.
    QCOMPARE(lines().size(), 1);
    desk.reset();
    // A new desk throws away the lines left in the store before it shows any.
    startDesk();
    QCOMPARE(rows(), 0);
    QCOMPARE(lines().size(), 0);
}

// The stored splitter width gives the goods pages their width after the desk is shown.
void TestDesk::storedSplitterWidthComesBackAfterShowing() {
    WriteConfigValue(ConfigIniPath(), QStringLiteral("splitter"), QStringLiteral("400"));
    startDesk();
    QTRY_COMPARE(W<GoodsPages>(desk.get(), "goodsPages")->width(), 400);
    QTRY_COMPARE(W<GoodsPages>(desk.get(), "goodsPages")->count(), 2);
    // Showing and resizing the desk leave the stored MainFrm as it was.
    QCOMPARE(ReadConfigValue(ConfigIniPath(), QStringLiteral("MainFrm")), QStringLiteral("0"));
}

// VeskTyp 1 is set before the desk is made. The service row and the goods pages are then hidden
// and the receipt number is 0.
void TestDesk::terminalKindWithoutServiceRowOrPages() {
    Settings().update([](SettingsValues& v) { v.VeskTyp = 1; });
    startDesk();
    QVERIFY(W<QWidget>(desk.get(), "serviceRow")->isHidden());
    QVERIFY(W<GoodsPages>(desk.get(), "goodsPages")->isHidden());
    QCOMPARE(W<QLineEdit>(desk.get(), "receiptNoEdit")->text(), QStringLiteral("0"));
    // Waits 300 ms so that the page timers would have fired; the pages still have no tabs.
    QTest::qWait(300);  // past both page timers
    QCOMPARE(W<GoodsPages>(desk.get(), "goodsPages")->count(), 0);
    scan(QStringLiteral("111"));
    QCOMPARE(rows(), 1);
}

void TestDesk::addressSuggestionsFilterAndPickByKeys() {
    // The doubled quote in the SQL literal stores a single quote, so the third address is O'Hare
    // St.
    Exec(ctx.db, QStringLiteral("insert into RecentAddrUsers(RAU_ID,RAU_Addr) values"
                                "(1,'تهران، خیابان آزادی'),(1,'کرج، میدان اصلی'),(1,'O''Hare St.')"));
    startDesk();
    W<QLineEdit>(desk.get(), "addressEdit")->setFocus();
    // Entering the address box shows all three suggestions.
    QTRY_VERIFY(W<QTableView>(desk.get(), "addressGrid")->isVisible());
    QCOMPARE(W<QTableView>(desk.get(), "addressGrid")->model()->rowCount(), 3);
    W<QLineEdit>(desk.get(), "addressEdit")->selectAll();
    // The quote is taken as an ordinary letter of the filter and leaves only the O'Hare address.
    type(QStringLiteral("O'"));  // a quote filters like any letter
    QCOMPARE(W<QTableView>(desk.get(), "addressGrid")->model()->rowCount(), 1);
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    typeInto(W<QLineEdit>(desk.get(), "addressEdit"), QStringLiteral("کرج"));
    QCOMPARE(W<QTableView>(desk.get(), "addressGrid")->model()->rowCount(), 1);
    // Down goes from the box into the suggestion grid. Enter there copies the address into the
    // box, gives the focus back to the box and hides the grid.
    press(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QTableView>(desk.get(), "addressGrid")));
    press(Qt::Key_Return);  // Enter takes the address here, it does not move on
    QCOMPARE(W<QLineEdit>(desk.get(), "addressEdit")->text(), QStringLiteral("کرج، میدان اصلی"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "addressEdit")));
    QVERIFY(!W<QTableView>(desk.get(), "addressGrid")->isVisible());
    // Esc hides the suggestions; a filter that matches nothing hides them too.
    W<QLineEdit>(desk.get(), "addressEdit")->clear();
    // One letter that some suggestion contains shows the grid again; Escape hides it.
    typeInto(W<QLineEdit>(desk.get(), "addressEdit"), QStringLiteral("ت"));
    QVERIFY(W<QTableView>(desk.get(), "addressGrid")->isVisible());
    press(Qt::Key_Escape);
    QVERIFY(!W<QTableView>(desk.get(), "addressGrid")->isVisible());
    // With the letter x added no suggestion matches, so the grid stays hidden.
    type(QStringLiteral("x"));
    QVERIFY(!W<QTableView>(desk.get(), "addressGrid")->isVisible());
}

// Each trigger of the switch turns it over and writes the new state to the Settings table, -1 on
// and 0 off. The settings cache follows.
void TestDesk::printAfterSaveSwitchIsStored() {
    startDesk();
    QVERIFY(!W<QAction>(desk.get(), "printAfterSaveAction")->isChecked());
    W<QAction>(desk.get(), "printAfterSaveAction")->trigger();
    QSqlQuery q = Exec(ctx.db, QStringLiteral("select printCheck from Settings"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), -1);
    QVERIFY(Settings().snapshot().PrintCheck != 0);
    W<QAction>(desk.get(), "printAfterSaveAction")->trigger();
    q = Exec(ctx.db, QStringLiteral("select printCheck from Settings"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

// F11 holds, the drop-down lists the held invoice and takes it up again, F11 then deletes it.
void TestDesk::holdResumeAndDeleteByTheHoldButtonAndItsMenu() {
    // F11 holds the invoice on the desk, and with no lines there is nothing to hold.
    startDesk();
    auto* holdBtn = W<QToolButton>(desk.get(), "holdButton");
    auto* menu = W<QMenu>(desk.get(), "heldMenu");
    press(Qt::Key_F11);  // nothing to hold
    QCOMPARE(sink->messages().last().text, desk::held::EmptyListToast());

    scan(QStringLiteral("111"));
    W<QLineEdit>(desk.get(), "descriptionEdit")->setText(QStringLiteral("بیرون بر"));
    const QString payable = W<QLineEdit>(desk.get(), "payableEdit")->text();
    // yes to the hold question. The invoice goes to Factor_Draft and the desk is cleared.
    sink->answer = true;
    press(Qt::Key_F11);
    const qint64 id = OneValue(ctx.db, QStringLiteral("select ID from Factor_Draft")).toLongLong();
    QVERIFY(id > 0);
    QCOMPARE(sink->messages().last().text, desk::held::HeldToast(id));
    QCOMPARE(rows(), 0);
    QCOMPARE(W<QLineEdit>(desk.get(), "descriptionEdit")->text(), QString());

    // The drop-down opens above the button with the held invoice, not ticked.
    menu->popup(holdBtn->mapToGlobal(QPoint(0, holdBtn->height())));
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(menu->geometry().bottom() <= holdBtn->mapToGlobal(QPoint(0, 0)).y());
    QCOMPARE(menu->actions().size(), 1);
    QVERIFY(!menu->actions()[0]->isChecked());
    QAction* item = menu->actions()[0];
    menu->hide();

    // Another invoice on the desk: the warning, and yes takes the held one up again.
    scan(QStringLiteral("555"));
    item->trigger();
    QCOMPARE(sink->messages().last().text, desk::held::ResumeQuestion());
    QCOMPARE(rows(), 1);
    QCOMPARE(lines()[0].StuffID, 1);
    QCOMPARE(W<QLineEdit>(desk.get(), "descriptionEdit")->text(), QStringLiteral("بیرون بر"));
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), payable);
    // While a held invoice is on the desk, the receipt number box is locked, the button deletes,
    // the title names the draft and the menu item is ticked.
    QVERIFY(!W<QLineEdit>(desk.get(), "receiptNoEdit")->isEnabled());
    QCOMPARE(holdBtn->text(), desk::held::DeleteCaption());
    QVERIFY(desk->windowTitle().startsWith(QStringLiteral("فاکتور موقت ") + QString::number(id)));
    menu->popup(holdBtn->mapToGlobal(QPoint(0, holdBtn->height())));
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(menu->actions()[0]->isChecked());
    menu->hide();

    // F11 now deletes the held invoice after asking, which takes everything back to a plain new
    // invoice.
    press(Qt::Key_F11);
    QCOMPARE(sink->messages().last().text, desk::held::DeleteQuestion());
    QCOMPARE(OneValue(ctx.db, QStringLiteral("select count(*) from Factor_Draft")).toInt(), 0);
    QCOMPARE(rows(), 0);
    QCOMPARE(holdBtn->text(), desk::held::HoldCaption());
    QVERIFY(W<QLineEdit>(desk.get(), "receiptNoEdit")->isEnabled());
    QCOMPARE(desk->windowTitle(), QStringLiteral("فاکتور تولکا"));
}

// Customer 5 must exist in the store so the draft's customer can be shown.
void TestDesk::webDraftWaitingIsLoadedWhenTheDeskIsShown() {
    tolka::test::AddCustomer(ctx.db, {5, QStringLiteral("مشتری پنج"), QStringLiteral("09120000005"), QString()});
    const QJsonObject item{{"id", "5"}, {"name", "x"}, {"qty", "1"}, {"price", "125750"}, {"dis", "0"},
                           {"tax", "0"}, {"note", ""}, {"catId", "9"}, {"catName", "سرد"}};
    const QJsonObject draft{
        {"factorId", 0}, {"discount", "0"}, {"description", "سفارش وب"}, {"addr", "خیابان یک"},
        {"bill", "12"}, {"table", "3"}, {"custcount", "2"}, {"sendtyp", "2"}, {"namefamily", "رضا"},
        {"liqPos", 0}, {"liqCash", 0}, {"liqWallet", 0},
        {"customer", QJsonObject{{"id", 5}, {"fullcode", "103010005"}, {"ldr", "103"}, {"dpt", "01"},
                                 {"dtd", "0005"}, {"name", "مشتری پنج"}, {"grp", "1"}, {"mobile", "09120000005"},
                                 {"bale", ""}, {"wallet", "0"}}},
        {"items", QJsonArray{item}}};
    // An empty string back means the draft was saved. The desk loads it when it is shown.
    QCOMPARE(webshell::SaveDraftInvoice(draft, ctx.db), QString());
    startDesk();
    QCOMPARE(rows(), 1);
    QCOMPARE(lines()[0].StuffID, 5);
    QCOMPARE(W<QComboBox>(desk.get(), "customerBox")->currentText(), QStringLiteral("مشتری پنج"));
    QCOMPARE(W<QLineEdit>(desk.get(), "addressEdit")->text(), QStringLiteral("خیابان یک"));
    QCOMPARE(W<QLineEdit>(desk.get(), "descriptionEdit")->text(), QStringLiteral("سفارش وب"));
    QCOMPARE(W<QLineEdit>(desk.get(), "receiptNoEdit")->text(), QStringLiteral("12"));
    QVERIFY(!W<QLineEdit>(desk.get(), "receiptNoEdit")->isEnabled());
    // 125,750 with no tax added: the draft's item tax of 0 is kept, although the settings give 9%.
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), QStringLiteral("125,750"));
}

// "چاپ" only with a saved factor on the desk, "طراحی" always, each filled as the menu opens;
// the switch prints the saved factor with the default layout.
void TestDesk::printMenusAndPrintAfterSave() {
    // A bank row for the settlement, which the settle hook below fills.
    Exec(ctx.db, QStringLiteral("insert into PosBank(ID,PBnk_DispName) values(5,'ملت')"));
    startDesk();
    QList<QPair<qint64, qint64>> printed;
    int printFills = 0, designFills = 0;
    // The hooks replace printing and the filling of the two menus, so the test counts calls
    // instead of printing.
    desk->hooks.printFactor = [&](qint64 factorId, qint64 printId) { printed.append({factorId, printId}); };
    desk->hooks.fillPrintMenu = [&](desk::DeskSession&, QMenu* m) {
        ++printFills;
        m->addAction(QStringLiteral("رسید"));
    };
    desk->hooks.fillDesignMenu = [&](QWidget*, desk::DeskSession&, QMenu* m) {
        ++designFills;
        m->addAction(QStringLiteral("رسید"));
    };
    // The settlement hook puts the whole payable in a single amount, so F12 saves without any
    // settlement dialog.
    desk->hooks.settle = [](QWidget*, desk::DeskSession&, const desk::SettlementInput& in) {
        sales::SettlementState s;
        s.PosNaghdPrice = in.payable;
        return std::optional<sales::SettlementState>(s);
    };
    auto* ops = W<QMenu>(desk.get(), "operationsMenu");
    auto* printMenu = W<QMenu>(desk.get(), "printMenu");
    auto* designMenu = W<QMenu>(desk.get(), "designMenu");
    // The menus are filled when the operations menu opens, so the test opens it and closes it
    // again.
    const auto openOps = [&] {
        ops->popup(desk->mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(ops->isVisible());
        ops->hide();
    };

    openOps();
    // With no saved factor on the desk the print menu is hidden and not filled, while the design
    // menu is filled on each opening.
    QVERIFY(!printMenu->menuAction()->isVisible());
    QCOMPARE(printFills, 0);
    QCOMPARE(designFills, 1);
    QCOMPARE(designMenu->actions().size(), 1);
    // Opening a second time rebuilds the design menu, so it still holds one action.
    openOps();  // rebuilt, not added to
    QCOMPARE(designMenu->actions().size(), 1);

    scan(QStringLiteral("111"));
    press(Qt::Key_F12);  // the switch is off
    // The factor saved with the switch off is the newest ID. Nothing is printed.
    const qint64 first = OneValue(ctx.db, QStringLiteral("select max(ID) from Factor")).toLongLong();
    QVERIFY(first > 0);
    QVERIFY(printed.isEmpty());
    W<QAction>(desk.get(), "printAfterSaveAction")->trigger();
    scan(QStringLiteral("111"));
    press(Qt::Key_F12);
    const qint64 second = OneValue(ctx.db, QStringLiteral("select max(ID) from Factor")).toLongLong();
    QVERIFY(second > first);
    // With the switch on, the new factor is printed once with print id 0.
    QCOMPARE(printed, (QList<QPair<qint64, qint64>>{{second, 0}}));

    // With a saved factor on the desk, the print menu shows and is filled once.
    QVERIFY(desk->session().OpenFactor(first).done());
    openOps();
    QVERIFY(printMenu->menuAction()->isVisible());
    QCOMPARE(printFills, 1);
    QCOMPARE(printMenu->actions().size(), 1);
}

// An empty MainFrm stands for a first start. The desk opens maximised and takes the available area
// of the primary screen.
void TestDesk::freshInstallationOpensMaximisedWithTheCashiersColumns() {
    WriteConfigValue(ConfigIniPath(), QStringLiteral("MainFrm"), QString());
    {
        DeskWindow fresh;
        QVERIFY(fresh.windowState() & Qt::WindowMaximized);
        // Also where no window manager applies the state: the desk takes the screen's area itself.
        QCOMPARE(fresh.geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    }
    WriteConfigValue(ConfigIniPath(), QStringLiteral("MainFrm"), QStringLiteral("0"));
    desk = std::make_unique<DeskWindow>();
    QVERIFY(!(desk->windowState() & Qt::WindowMaximized));
    desk->resize(1366, 768);
    desk->show();
    desk->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(desk.get()));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "barcodeEdit")));
    scan(QStringLiteral("111"));
    auto* grid = W<QTableView>(desk.get(), "linesGrid");
    const desk::WorkingLinesModel* model = desk->session().linesModel();
    const QStringList cashier = {QStringLiteral("StuffName"), QStringLiteral("FinalCount"), QStringLiteral("StuffPrice"),
                                 QStringLiteral("DisPrice"),  QStringLiteral("TaxPrice"),   QStringLiteral("StuffPriceSum")};
    QStringList shown;
    // Goes through the columns in their on-screen order. logicalIndex maps each to its model
    // column, so the names come out as the cashier sees them.
    for (int v = 0; v < model->columnCount(); ++v) {
        const int c = grid->horizontalHeader()->logicalIndex(v);
        if (!grid->isColumnHidden(c)) shown << model->record().fieldName(c);
    }
    // The shown columns must be exactly these six and in this order; any other visible column
    // fails the test.
    QCOMPARE(shown, cashier);
    // Every shown column, the count beside the name and the line's sum too, stands whole in the
    // grid's view without scrolling, the goods pages beside it.
    for (const QString& field : cashier) {
        const int c = model->columnOf(field);
        const int x = grid->columnViewportPosition(c);
        // Each column must start inside the viewport and end within its width.
        QVERIFY2(x >= 0 && x + grid->columnWidth(c) <= grid->viewport()->width(), qPrintable(field));
    }
}

// A minus typed in the invoice discount or in the line dialog's discount is refused where it is
// typed, with its toast: the digits after it are an ordinary discount.
void TestDesk::aMinusTypedInADiscountIsRefused() {
    startDesk();
    scan(QStringLiteral("111"));
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), QStringLiteral("1,363"));
    auto* discount = W<MoneyEdit>(desk.get(), "invoiceDiscountEdit");
    discount->setFocus();
    discount->selectAll();
    // The whole box is selected and then -50 is typed. The minus is refused with a toast, and the
    // 50 after it stays as the discount.
    QTest::keyClicks(discount, QStringLiteral("-50"));
    QVERIFY(!sink->messages().isEmpty());
    QCOMPARE(sink->messages().last().text, QStringLiteral("مبلغ تخفیف فاکتور صحیح نمی باشد"));
    QVERIFY(sink->messages().last().toast);
    QCOMPARE(discount->value(), qint64(50));
    QCOMPARE(desk->session().invoiceDiscount(), qint64(50));
    // The discount comes off after tax: 1,363 − 50 = 1,313.
    QCOMPARE(W<QLineEdit>(desk.get(), "payableEdit")->text(), QStringLiteral("1,313"));

    W<QTableView>(desk.get(), "linesGrid")->setFocus();
    bool refused = false;
    whenModal([&](QWidget* dlg) {
        auto* f = static_cast<LineEditDialog*>(dlg);
        f->discountEdit->setFocus();
        f->discountEdit->selectAll();
        // The same in the line dialog: the minus is refused and 100 stays, which the confirm
        // writes to the line.
        QTest::keyClicks(f->discountEdit, QStringLiteral("-100"));
        QVERIFY(!sink->messages().isEmpty());
        QCOMPARE(sink->messages().last().text, QStringLiteral("مبلغ تخفیف صحیح نمی باشد"));
        QCOMPARE(f->discountEdit->value(), qint64(100));
        refused = true;
        QTest::mouseClick(f->confirmButton, Qt::LeftButton);
    });
    press(Qt::Key_Return);
    QVERIFY(refused);
    QCOMPARE(lines()[0].DisPrice, qint64(100));
}

// The keypad's Enter is Enter: in the count, box-count and price boxes it adds the line, in the
// lines grid it opens the line dialog, in a plain box it moves on; it never opens the goods search.
void TestDesk::keypadEnterActsAsEnter() {
    startDesk();
    // Every dialog that opens is noted and closed, so a wrong one cannot hold the test.
    QStringList opened;
    // Unlike whenModal this timer keeps running. It notes the class of every modal window and
    // rejects it, until cleanup deletes it through g_polls.
    auto* watch = new QTimer;
    g_polls.append(watch);
    watch->setInterval(10);
    QObject::connect(watch, &QTimer::timeout, [&opened] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        opened << modal->metaObject()->className();
        if (auto* dlg = qobject_cast<QDialog*>(modal)) dlg->reject();
    });
    watch->start();
    // The focus is set on the widget before the key, so the widget's own Enter handling is tested,
    // as on a keyboard.
    const auto keypadEnter = [](QWidget* w) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
    };
    auto* count = W<QLineEdit>(desk.get(), "countEdit");
    auto* boxes = W<QLineEdit>(desk.get(), "boxCountEdit");
    auto* price = W<MoneyEdit>(desk.get(), "priceEdit");

    scan(QStringLiteral("111"));
    count->setText(QStringLiteral("3"));
    keypadEnter(count);
    // The count box's Enter set tea's count to 3, as the main Enter does.
    QCOMPARE(lines().value(0).StuffCount, 3.0);

    scan(QStringLiteral("444"));  // sold by the box of 12
    count->setText(QStringLiteral("0"));
    boxes->setText(QStringLiteral("2"));
    keypadEnter(boxes);
    // The second line is goods 4 with 2 boxes and a loose count of 0, 24 units.
    QCOMPARE(lines().value(1).StuffBox, 2);
    QCOMPARE(lines().value(1).finalCountMilli(), qint64(24000));

    scan(QStringLiteral("111"));
    price->setValue(2000);
    keypadEnter(price);
    // The price box's Enter changed tea's line to the price 2,000.
    QCOMPARE(lines().value(0).StuffPrice, qint64(2000));
    // None of the three boxes opened the goods search or any other dialog.
    QCOMPARE(opened, QStringList());

    keypadEnter(W<QTableView>(desk.get(), "linesGrid"));
    // In the grid the keypad Enter opens the line dialog, which the watch notes and rejects.
    QTRY_COMPARE(opened, QStringList{QStringLiteral("tolka::LineEditDialog")});

    // The rejected dialog leaves the desk inactive, so it is activated again before the next key.
    desk->activateWindow();
    QTRY_VERIFY(desk->isActiveWindow());
    keypadEnter(W<QLineEdit>(desk.get(), "buyerNameEdit"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(W<QLineEdit>(desk.get(), "descriptionEdit")));
    // In a plain box the keypad Enter moves on and opens no further dialog.
    QCOMPARE(opened.size(), 1);
}

// QTEST_MAIN makes the QApplication that the widgets need and runs every private slot, with init
// and cleanup around each test.
QTEST_MAIN(TestDesk)
#include "test_desk.moc"
