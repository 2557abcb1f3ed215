// The goods and customer searches, the shared-barcode choice and the new-customer dialog, by keys.
#include "common/StoredName.h"
#include "common/ui/EnterAsTab.h"
#include "common/ui/GridLayout.h"
#include "desk/WorkingLinesModel.h"
#include "dialogs/CustomerSearch.h"
#include "dialogs/GoodsSearch.h"
#include "dialogs/ui/NewCustomerDialog.h"
#include "dialogs/ui/WorkingHoursDialog.h"
#include "dialogs/WorkingHours.h"
#include "desk/LineEdit.h"
#include "desk/ui/QuickTextDialog.h"
#include "common/ui/InputBox.h"
#include "common/Jalali.h"
#include "dialogs/ui/CustomerSearchDialog.h"
#include "dialogs/ui/RecentFactorsDialog.h"
#include "dialogs/ui/GoodsSearchDialog.h"
#include "dialogs/ui/BarcodeChoiceDialog.h"
#include "store/Database.h"
#include "support/TempDb.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <memory>

using namespace tolka;

// init() gives each test a fresh temporary database and message sink and fills them with two
// units, four goods and two customers. cleanup() releases the sink first and then the database.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // Runs once for the whole run, so in every test Enter moves the focus on like Tab unless the
    // focused widget takes the key itself.
    void initTestCase() { InstallEnterAsTab(); }
    void init();
    void cleanup();

    void goodsSearchByCodeNarrowsAndWidensAgain();
    void goodsSearchPickCarriesUnitsAndTaxExemption();
    void goodsSearchOnEmptyListStaysOpen();
    void goodsSearchEscapeMakesNoPick();
    void goodsSearchTypedInArabicLettersFindsPersianNames();
    void customerSearchLooksAtNamesAndMobiles();
    void sharedBarcodeEnterAndEscapeBothClose();
    void newCustomerTakesDigitsAndSavesNothing();
    void enterOnTheLastBoxPressesTheEnterButton();
    void enterOnAResultRowDoesTheGridsAction_data();
    void enterOnAResultRowDoesTheGridsAction();
    void searchColumnsShowTheWholeCode();
    void maximisedSearchesCoverTheScreenWithoutAWindowManager();
    void columnChooserListsPersianTitles();
    void gridLayoutsAndLogLinesKeepTheirStoredNames();

private:
    // Key clicks go to the focused widget, so each dialog must be shown, activated and confirmed
    // active before the test types into it.
    template <typename Dialog>
    void open(Dialog& d) {
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
    }

    // Held through unique_ptr so init() can create them anew for each test and cleanup() can drop
    // them in a chosen order.
    std::unique_ptr<tolka::test::TempDb> tmp;
    std::unique_ptr<tolka::test::RecordingSink> sink;
    QSqlDatabase db;
};

void TestDialogs::init() {
    tmp = std::make_unique<tolka::test::TempDb>();
    sink = std::make_unique<tolka::test::RecordingSink>();
    // Taken only after the temporary database exists.
    db = Db();
    // Units 50 and 51 are the part and total units of goods 2.
    Exec(db, QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ) values(50,'عدد',2),(51,'کارتن',2)"));
    // Codes A12, B120 and X12Y contain "12" and C7 does not. Goods 2 has 6 to a box, is tax-exempt
    // and has a PerCost of 3.5. Those are the values the pick test reads back.
    Exec(db, QStringLiteral(
                 "insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_BoxCount,STF_PartUnit,STF_TotalUnit,"
                 "STF_WithoutTax,STF_PerCost) values"
                 "(1,'A12','شیر کم چرب',900,0,50,0,0,0),(2,'B120','شیر پرچرب',950,6,50,51,1,3.5),"
                 "(3,'C7','ماست',700,0,0,0,0,0),(4,'X12Y','نان',0,0,0,0,0,0)"));
    Exec(db, QStringLiteral("insert into Customers(ID,DTD_Name,mobile) values(1,'علی','09120000001'),"
                            "(2,'مریم','09120000002')"));
}

void TestDialogs::cleanup() {
    sink.reset();
    tmp.reset();
}

// Typing "12" keeps A12, B120 and X12Y, so the count is 3, with ID 4 first. Adding the name filter
// keeps IDs 1 and 2, whose codes both contain "12". A name of spaces only counts as no filter and
// shows all 4. The group title switches from its first wording to the count wording once a search
// runs.
void TestDialogs::goodsSearchByCodeNarrowsAndWidensAgain() {
    GoodsSearchDialog f(db);
    open(f);
    QCOMPARE(f.resultsGroup->title(), QStringLiteral("رکورد: 4"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.nameSearchEdit));
    f.codeSearchEdit->setFocus();
    QTest::keyClicks(f.codeSearchEdit, QStringLiteral("12"));
    QCOMPARE(f.resultsGroup->title(), QStringLiteral("تعداد: 3"));
    QCOMPARE(f.goodsGrid->model()->index(0, 0).data().toString(), QStringLiteral("X12Y"));  // newest first
    f.nameSearchEdit->setText(QStringLiteral("شیر"));  // the code filter stays in force
    QCOMPARE(f.resultsGroup->title(), QStringLiteral("تعداد: 2"));
    f.codeSearchEdit->clear();  // emptying the code shows every goods of the name search
    QCOMPARE(f.resultsGroup->title(), QStringLiteral("تعداد: 2"));
    f.nameSearchEdit->setText(QStringLiteral("   "));
    QCOMPARE(f.resultsGroup->title(), QStringLiteral("تعداد: 4"));
    QTest::keyClick(f.nameSearchEdit, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.goodsGrid));
}

// "B1" matches only B120, so Down then Return picks ID 2. Its labels are built from unit 50's name
// and the box count of 6. The part unit comes back as the text "50".
void TestDialogs::goodsSearchPickCarriesUnitsAndTaxExemption() {
    GoodsSearchDialog f(db);
    open(f);
    f.codeSearchEdit->setText(QStringLiteral("B1"));
    QTest::keyClick(f.codeSearchEdit, Qt::Key_Down);
    QTest::keyClick(f.goodsGrid, Qt::Key_Return);  // Enter picks (the search holds the focus mark)
    QVERIFY(f.picked);
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(f.selected.stuffId, qint64(2));
    QCOMPARE(f.selected.withoutTax, 1);
    QCOMPARE(f.selected.PerCost, 3.5);
    QCOMPARE(f.selected.countInBox, 6);
    QCOMPARE(f.selected.partLabel, QStringLiteral("تعداد جزء (عدد)"));
    QCOMPARE(f.selected.boxLabel, QStringLiteral("کل (6 عدد در کارتن)"));
    QCOMPARE(f.selected.partUnitId, QStringLiteral("50"));
}

// With no rows, Return neither picks nor closes the dialog.
void TestDialogs::goodsSearchOnEmptyListStaysOpen() {
    GoodsSearchDialog f(db);
    open(f);
    f.nameSearchEdit->setText(QStringLiteral("قهوه"));
    QCOMPARE(f.resultsGroup->title(), QStringLiteral("تعداد: 0"));
    QTest::keyClick(f.nameSearchEdit, Qt::Key_Return);
    QVERIFY(f.isVisible());
    QVERIFY(!f.picked);
    // The focus mark is held while the search is open, and given back when it closes.
    QVERIFY(FocusMarkSet());
    f.reject();
    QVERIFY(!FocusMarkSet());
}

void TestDialogs::goodsSearchEscapeMakesNoPick() {
    GoodsSearchDialog f(db);
    open(f);
    // Escape in the name box closes the dialog with no pick.
    QTest::keyClick(f.nameSearchEdit, Qt::Key_Escape);
    QVERIFY(!f.isVisible());
    QVERIFY(!f.picked);
}

// An Arabic keyboard layout types kaf and yeh as Arabic letters: "كيك" must find "کیک شکلاتی".
void TestDialogs::goodsSearchTypedInArabicLettersFindsPersianNames() {
    // Inserted with the highest ID, so goods 5 is the only row left once the three letters are
    // typed.
    Exec(db, QStringLiteral("insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice) values(5,'K5','کیک شکلاتی',85000)"));
    GoodsSearchDialog f(db);
    open(f);
    auto* name = f.findChild<QLineEdit*>(QStringLiteral("nameSearchEdit"));
    auto* grid = f.findChild<QTableView*>(QStringLiteral("goodsGrid"));
    QVERIFY(name && grid);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(name));
    // Each letter goes in as its own key event, with Key_unknown and the character as text, the
    // way a keyboard layout delivers it.
    for (const QChar c : QString::fromUtf16(u"\u0643\u064A\u0643"))  // كيك, one key each
        QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(name->text(), QString::fromUtf16(u"\u0643\u064A\u0643"));  // the box keeps what was typed
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("کیک شکلاتی"));
    QCOMPARE(f.resultsGroup->title(), QStringLiteral("تعداد: 1"));
    QTest::keyClick(name, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(f.picked);
    QCOMPARE(f.selected.stuffId, qint64(5));
}

// The box's label offers the name or the mobile number: both are searched.
void TestDialogs::customerSearchLooksAtNamesAndMobiles() {
    // Both mobiles start with 0912, so the count stays 2. Adding "x" leaves no match, and Return
    // with no rows picks nothing. setText then replaces the whole text with customer 2's name,
    // which Return picks.
    CustomerSearchDialog f(db);
    open(f);
    QCOMPARE(f.resultsGroup->title(), QStringLiteral("تعداد: 2"));
    QTest::keyClicks(f.searchEdit, QStringLiteral("0912"));
    QCOMPARE(f.resultsGroup->title(), QStringLiteral("تعداد: 2"));
    QTest::keyClicks(f.searchEdit, QStringLiteral("x"));
    QCOMPARE(f.resultsGroup->title(), QStringLiteral("تعداد: 0"));
    QTest::keyClick(f.searchEdit, Qt::Key_Return);
    QVERIFY(!f.picked);
    f.searchEdit->setText(QStringLiteral("مریم"));
    QTest::keyClick(f.searchEdit, Qt::Key_Return);
    QVERIFY(f.picked);
    QCOMPARE(f.pickedId, qint64(2));
}

void TestDialogs::sharedBarcodeEnterAndEscapeBothClose() {
    // b's price is left unset; only row 0's price is checked, and it is shown with a thousands
    // separator.
    desk::GoodsRow a, b;
    a.ID = 7;
    a.STF_Code = QStringLiteral("A");
    a.STF_SalePrice = 12500;
    b.ID = 5;
    b.STF_Code = QStringLiteral("B");
    // A fresh dialog for each key. Down moves the cursor from ID 7 to ID 5. Both Return and Escape
    // close the dialog, and current() still reports ID 5 after either key.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        BarcodeChoiceDialog f({a, b});
        open(f);
        QCOMPARE(f.barcodesGrid->model()->index(0, 2).data().toString(), QStringLiteral("12,500"));
        f.barcodesGrid->setFocus();
        QTest::keyClick(f.barcodesGrid, Qt::Key_Down);
        QTest::keyClick(f.barcodesGrid, key);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.current().ID, qint64(5));
    }
}

// One Enter on the box a dialog asks for presses its "(Enter) …" button: the quick text is
// stored, the working hours are stored, the percent is answered.
void TestDialogs::enterOnTheLastBoxPressesTheEnterButton() {
    // Runs `act` on the dialog once it is up; a dialog still open after it is closed by force.
    bool stillOpen = false;
    // exec() blocks, so the action is armed beforehand on a 10 ms timer. The timer acts only once
    // the active modal widget is visible and is also the active window. It stops and deletes
    // itself before acting, so it fires once. stillOpen is overwritten on each use and records
    // whether the action's Enter closed the dialog. A dialog still open is rejected, so exec()
    // returns either way.
    auto onModal = [&](std::function<void(QWidget*)> act) {
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, act, &stillOpen] {
            QWidget* dlg = QApplication::activeModalWidget();
            if (!dlg || !dlg->isVisible() || QApplication::activeWindow() != dlg) return;
            poll->stop();
            poll->deleteLater();
            act(dlg);
            stillOpen = dlg->isVisible();
            if (stillOpen) static_cast<QDialog*>(dlg)->reject();
        });
        poll->start();
    };
    // Presses Return on whatever holds the focus, so each case tests the focus the dialog itself
    // gives.
    auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };

    // After "abc" and Enter, the text is stored as the first quick text and also appears on the
    // button passed in.
    QPushButton quick;
    quick.setObjectName(QStringLiteral("Button2"));
    QuickTextDialog text(db, &quick);
    onModal([&](QWidget*) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        enter();
    });
    QCOMPARE(text.exec(), int(QDialog::Accepted));
    QVERIFY(!stillOpen);
    QCOMPARE(desk::LoadQuickTexts(db).value(0).tempName, QStringLiteral("abc"));
    QCOMPARE(quick.text(), QStringLiteral("abc"));

    // The focus goes to markCombo, so Enter on that last box must press the save button and store
    // index 5.
    WorkingHoursDialog hours;
    onModal([&](QWidget* d) {
        auto* marks = d->findChild<QComboBox*>(QStringLiteral("markCombo"));
        marks->setFocus();
        marks->setCurrentIndex(5);
        enter();
    });
    hours.exec();
    QVERIFY(!stillOpen);
    QCOMPARE(ReadTimeWork(db), 5);

    // Enter on the focused close button closes; it does not save the hour chosen.
    WorkingHoursDialog again;
    // Index 7 is chosen, but the close button has the focus, so Enter rejects. The stored value
    // stays 5, which the case above wrote.
    onModal([&](QWidget* d) {
        d->findChild<QComboBox*>(QStringLiteral("markCombo"))->setCurrentIndex(7);
        d->findChild<QPushButton*>(QStringLiteral("closeButton"))->setFocus();
        enter();
    });
    QCOMPARE(again.exec(), int(QDialog::Rejected));
    QCOMPARE(ReadTimeWork(db), 5);

    // ok starts false, so only an accepted dialog can turn it true.
    bool ok = false;
    onModal([&](QWidget*) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        enter();
    });
    const QString percent = AskText(nullptr, QStringLiteral("تبدیل درصد تخفیف"), QStringLiteral("لطفا درصد تخفیف را وارد نمایید"), &ok);
    QVERIFY(!stillOpen);
    QVERIFY(ok);
    QCOMPARE(percent, QStringLiteral("7"));
}

void TestDialogs::newCustomerTakesDigitsAndSavesNothing() {
    NewCustomerDialog f;
    // -1 before the dialog is used at all.
    QCOMPARE(f.SelUserID, qint64(-1));
    open(f);
    f.mobileEdit->setFocus();
    // The letter is dropped, so only digits reach the box.
    QTest::keyClicks(f.mobileEdit, QStringLiteral("09a12"));
    QCOMPARE(f.mobileEdit->text(), QStringLiteral("0912"));
    QTest::keyClick(f.mobileEdit, Qt::Key_Backspace);
    QCOMPARE(f.mobileEdit->text(), QStringLiteral("091"));
    // Enter moves on to the save button first, as everywhere; Enter there saves.
    QTest::keyClick(f.mobileEdit, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.saveButton));
    QTest::keyClick(f.saveButton, Qt::Key_Return);
    QVERIFY(f.isVisible());
    // Saving shows exactly one message. The Customers table keeps the 2 rows from init(), and the
    // dialog stays open until Escape.
    QCOMPARE(sink->messages().size(), 1);
    QCOMPARE(sink->messages()[0].text, QStringLiteral("این امکان در نسخه بعدی آماده خواهد شد"));
    QSqlQuery q = Exec(db, QStringLiteral("select count(*) from Customers"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QTest::keyClick(f.mobileEdit, Qt::Key_Escape);
    QVERIFY(!f.isVisible());
}

// Enter on a row of a result grid opens or picks that row, although everywhere else Enter moves on
// like Tab: the recent factors hold no focus mark of their own.
void TestDialogs::enterOnAResultRowDoesTheGridsAction_data() {
    // Each row names which of the three dialogs the test builds.
    QTest::addColumn<QString>("grid");
    QTest::newRow("recent factors open") << QStringLiteral("factors");
    QTest::newRow("goods search picks") << QStringLiteral("goods");
    QTest::newRow("customer search picks") << QStringLiteral("customers");
}

// taken() reads the id each dialog produced, or 0 when it produced none. The test compares that id
// with the dialog's own lookup for row 1, the row reached by one Down from the top.
void TestDialogs::enterOnAResultRowDoesTheGridsAction() {
    QFETCH(QString, grid);
    std::unique_ptr<QDialog> dlg;
    QTableView* view = nullptr;
    std::function<qint64()> taken;
    qint64 opened = 0;
    if (grid == QLatin1String("factors")) {
        // Both factors carry today's date, so the recent list shows at least the 2 rows the test
        // needs.
        Exec(db, QStringLiteral("insert into Factor(ID,FC_FactorType,FC_FactorNo,FC_FishNo,FC_DateStr,FC_DateCreated,"
                                "FC_TimeCreated,FC_SumPrice) values(70,1,1,1,:d,:d,'09:00:00',1000),"
                                "(71,1,2,2,:d,:d,'10:00:00',2000)"),
             {{"d", TodayJalali()}});
        auto* f = new RecentFactorsDialog(0);
        // Replaced so opening a factor only records its id and reports success.
        f->openOnDesk = [&](qint64 id) {
            opened = id;
            return true;
        };
        dlg.reset(f);
        view = f->factorsGrid;
        taken = [&] { return opened; };
    } else if (grid == QLatin1String("goods")) {
        auto* f = new GoodsSearchDialog(db);
        dlg.reset(f);
        view = f->goodsGrid;
        taken = [f] { return f->picked ? f->selected.stuffId : 0; };
    } else {
        auto* f = new CustomerSearchDialog(db);
        dlg.reset(f);
        view = f->customersGrid;
        taken = [f] { return f->picked ? f->pickedId : 0; };
    }
    open(*dlg);
    QVERIFY(view->model()->rowCount() >= 2);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    const int row = view->currentIndex().row();
    QCOMPARE(row, 1);
    qint64 want = 0;
    // Whichever cast succeeds supplies the expected id. If none does, want stays 0 and the next
    // check stops the test.
    if (auto* f = qobject_cast<RecentFactorsDialog*>(dlg.get())) want = f->currentFactorId();
    if (auto* m = qobject_cast<dialogs::GoodsSearchModel*>(view->model())) want = m->idAt(row);
    if (auto* m = qobject_cast<dialogs::CustomerSearchModel*>(view->model())) want = m->idAt(row);
    QVERIFY(want != 0);
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY2(!dlg->isVisible(), "Enter left the dialog open");
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(taken(), want);
    // Whichever dialog was used, the focus mark must be given back once it has closed.
    QVERIFY(!FocusMarkSet());
}

void TestDialogs::searchColumnsShowTheWholeCode() {
    // A 19-digit code. It is inserted with ID 9, the highest, so newest-first ordering puts it in
    // row 0.
    const QString code = QStringLiteral("6260100012345678901");
    Exec(db, QStringLiteral("insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice) values(9,:c,'دوغ محلی',120000)"),
         {{"c", code}});
    GoodsSearchDialog f(db);
    open(f);
    const int codeColumn = 0;
    QCOMPARE(f.goodsGrid->model()->index(0, codeColumn).data().toString(), code);
    // The code column must fit the full text, and every visible column must be at least as wide as
    // its header's size hint.
    QVERIFY(f.goodsGrid->columnWidth(codeColumn) >= f.goodsGrid->fontMetrics().horizontalAdvance(code));
    for (int c = 0; c < f.goodsGrid->model()->columnCount(); ++c)
        if (!f.goodsGrid->isColumnHidden(c))
            QVERIFY(f.goodsGrid->columnWidth(c) >= f.goodsGrid->horizontalHeader()->sectionSizeHint(c));
    CustomerSearchDialog g(db);
    open(g);
    for (int c = 0; c < g.customersGrid->model()->columnCount(); ++c)
        if (!g.customersGrid->isColumnHidden(c))
            QVERIFY(g.customersGrid->columnWidth(c) >= static_cast<QAbstractItemView*>(g.customersGrid)->sizeHintForColumn(c));
}

// A terminal without a window manager never applies the maximised state: the searches must take
// the screen's area themselves, before they are shown (else they open at their small default size).
void TestDialogs::maximisedSearchesCoverTheScreenWithoutAWindowManager() {
    // The dialogs are built but never shown. At construction they already carry the maximised
    // state and exactly the available area of the primary screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    GoodsSearchDialog goods(db);
    CustomerSearchDialog customers(db);
    for (QWidget* w : {static_cast<QWidget*>(&goods), static_cast<QWidget*>(&customers)}) {
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        QCOMPARE(w->geometry(), area);
        QVERIFY(w->windowState() & Qt::WindowMaximized);
    }
}

// Layouts saved in GridSettings.ini and the store-failure lines of the log name the windows and grids
// as earlier releases did; a shop's saved column layouts survive the update.
void TestDialogs::gridLayoutsAndLogLinesKeepTheirStoredNames() {
    GoodsSearchDialog goods(db);
    CustomerSearchDialog customers(db);
    RecentFactorsDialog factors(0);
    const struct {
        QTableView* grid;
        const char* section;
    } cases[] = {{goods.goodsGrid, "SearchStuffFrm_DBGrid1"},
                 {customers.customersGrid, "SearchCusFrm_DBGrid1"},
                 {factors.factorsGrid, "SearchFactorFrm_DBGrid1"}};
    // Each grid's section is its window's stored name, an underscore, and the grid's name.
    for (const auto& c : cases) QCOMPARE(GridSectionName(c.grid), QString::fromLatin1(c.section));

    // The log's lines name the window by its stored name (see GuardStoreStep).
    QCOMPARE(StoredName(&goods), QStringLiteral("SearchStuffFrm"));
    QCOMPARE(StoredName(&factors), QStringLiteral("SearchFactorFrm"));
}

// The column chooser names each column as the cashier knows it, never by its database field.
void TestDialogs::columnChooserListsPersianTitles() {
    // tempId 'dev' matches the key given to the lines model below, so that grid has one row to
    // show.
    Exec(db, QStringLiteral("insert into StuffListTemp(StuffID,StuffCode,StuffName,StuffCount,StuffBox,countInBox,"
                            "StuffPrice,StuffPriceSum,tempId) values(1,'A12','شیر کم چرب',1,0,0,900,900,'dev')"));
    QWidget window;
    window.setObjectName(QStringLiteral("ChooserWindow"));
    const QString ini = tmp->dir() + QStringLiteral("grids.ini");
    auto* lines = new QTableView(&window);
    auto* linesModel = new desk::WorkingLinesModel(db, QStringLiteral("dev"), &window);
    linesModel->refresh();
    lines->setModel(linesModel);
    GoodsSearchDialog goods(db);
    CustomerSearchDialog customers(db);
    RecentFactorsDialog factors(0);
    open(goods);
    open(customers);
    open(factors);
    // Any title with an ASCII letter or an underscore is taken to be a field name.
    const QRegularExpression latin(QStringLiteral("[A-Za-z_]"));
    QStringList untitled;
    for (QTableView* grid : {lines, goods.goodsGrid, customers.customersGrid, factors.factorsGrid}) {
        std::unique_ptr<QMenu> menu(BuildColumnMenu(grid, ini));
        QVERIFY(menu);
        // The lines grid names every column of the working lines.
        if (grid == lines) QCOMPARE(menu->actions().size(), grid->model()->columnCount());
        QStringList offered;
        for (const QAction* a : menu->actions()) {
            offered << a->text();
            // Offenders from all four grids are collected and reported together in the final
            // failure message, not stopped at the first.
            if (a->text().contains(latin)) untitled << GridSectionName(grid) + QStringLiteral(": ") + a->text();
        }
        // Every column on show can be hidden again from the menu.
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                QVERIFY(offered.contains(grid->model()->headerData(c, Qt::Horizontal).toString().trimmed()));
    }
    QVERIFY2(untitled.isEmpty(), qPrintable(untitled.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
