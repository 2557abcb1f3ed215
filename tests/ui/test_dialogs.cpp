// The goods and customer searches, the shared-barcode choice and the new-customer dialog, by keys.
#include "common/ui/EnterAsTab.h"
#include "common/ui/GridLayout.h"
#include "desk/WorkingLinesModel.h"
#include "dialogs/CustomerSearch.h"
#include "dialogs/GoodsSearch.h"
#include "dialogs/ui/NewCustFrm.h"
#include "dialogs/ui/TimeWorkFrm.h"
#include "dialogs/WorkingHours.h"
#include "desk/LineEdit.h"
#include "desk/ui/TempNameFrm.h"
#include "common/ui/InputBox.h"
#include "common/Jalali.h"
#include "dialogs/ui/SearchCusFrm.h"
#include "dialogs/ui/SearchFactorFrm.h"
#include "dialogs/ui/SearchStuffFrm.h"
#include "dialogs/ui/SelectBarcodeFrm.h"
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

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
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

private:
    template <typename Dialog>
    void open(Dialog& d) {
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
    }

    std::unique_ptr<tolka::test::TempDb> tmp;
    std::unique_ptr<tolka::test::RecordingSink> sink;
    QSqlDatabase db;
};

void TestDialogs::init() {
    tmp = std::make_unique<tolka::test::TempDb>();
    sink = std::make_unique<tolka::test::RecordingSink>();
    db = Db();
    Exec(db, QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ) values(50,'عدد',2),(51,'کارتن',2)"));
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

void TestDialogs::goodsSearchByCodeNarrowsAndWidensAgain() {
    TSearchStuffFrm f(db);
    open(f);
    QCOMPARE(f.GroupBox1->title(), QStringLiteral("رکورد: 4"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.eDAdvEdit1));
    f.eDAdvEdit2->setFocus();
    QTest::keyClicks(f.eDAdvEdit2, QStringLiteral("12"));
    QCOMPARE(f.GroupBox1->title(), QStringLiteral("تعداد: 3"));
    QCOMPARE(f.DBGrid1->model()->index(0, 0).data().toString(), QStringLiteral("X12Y"));  // newest first
    f.eDAdvEdit1->setText(QStringLiteral("شیر"));  // the code filter stays in force
    QCOMPARE(f.GroupBox1->title(), QStringLiteral("تعداد: 2"));
    f.eDAdvEdit2->clear();  // emptying the code shows every goods of the name search
    QCOMPARE(f.GroupBox1->title(), QStringLiteral("تعداد: 2"));
    f.eDAdvEdit1->setText(QStringLiteral("   "));
    QCOMPARE(f.GroupBox1->title(), QStringLiteral("تعداد: 4"));
    QTest::keyClick(f.eDAdvEdit1, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.DBGrid1));
}

void TestDialogs::goodsSearchPickCarriesUnitsAndTaxExemption() {
    TSearchStuffFrm f(db);
    open(f);
    f.eDAdvEdit2->setText(QStringLiteral("B1"));
    QTest::keyClick(f.eDAdvEdit2, Qt::Key_Down);
    QTest::keyClick(f.DBGrid1, Qt::Key_Return);  // Enter picks (the search holds the focus mark)
    QVERIFY(f.Picked);
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(f.Selected.stuffId, qint64(2));
    QCOMPARE(f.Selected.withoutTax, 1);
    QCOMPARE(f.Selected.PerCost, 3.5);
    QCOMPARE(f.Selected.countInBox, 6);
    QCOMPARE(f.Selected.partLabel, QStringLiteral("تعداد جزء (عدد)"));
    QCOMPARE(f.Selected.boxLabel, QStringLiteral("کل (6 عدد در کارتن)"));
    QCOMPARE(f.Selected.partUnitId, QStringLiteral("50"));
}

void TestDialogs::goodsSearchOnEmptyListStaysOpen() {
    TSearchStuffFrm f(db);
    open(f);
    f.eDAdvEdit1->setText(QStringLiteral("قهوه"));
    QCOMPARE(f.GroupBox1->title(), QStringLiteral("تعداد: 0"));
    QTest::keyClick(f.eDAdvEdit1, Qt::Key_Return);
    QVERIFY(f.isVisible());
    QVERIFY(!f.Picked);
    // The focus mark is held while the search is open, and given back when it closes.
    QVERIFY(FocusMarkSet());
    f.reject();
    QVERIFY(!FocusMarkSet());
}

void TestDialogs::goodsSearchEscapeMakesNoPick() {
    TSearchStuffFrm f(db);
    open(f);
    QTest::keyClick(f.eDAdvEdit1, Qt::Key_Escape);
    QVERIFY(!f.isVisible());
    QVERIFY(!f.Picked);
}

// An Arabic keyboard layout types kaf and yeh as Arabic letters: "كيك" must find "کیک شکلاتی".
void TestDialogs::goodsSearchTypedInArabicLettersFindsPersianNames() {
    Exec(db, QStringLiteral("insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice) values(5,'K5','کیک شکلاتی',85000)"));
    TSearchStuffFrm f(db);
    open(f);
    auto* name = f.findChild<QLineEdit*>(QStringLiteral("eDAdvEdit1"));
    auto* grid = f.findChild<QTableView*>(QStringLiteral("DBGrid1"));
    QVERIFY(name && grid);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(name));
    for (const QChar c : QString::fromUtf16(u"\u0643\u064A\u0643"))  // كيك, one key each
        QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(name->text(), QString::fromUtf16(u"\u0643\u064A\u0643"));  // the box keeps what was typed
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("کیک شکلاتی"));
    QCOMPARE(f.GroupBox1->title(), QStringLiteral("تعداد: 1"));
    QTest::keyClick(name, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(f.Picked);
    QCOMPARE(f.Selected.stuffId, qint64(5));
}

// The box's label offers the name or the mobile number: both are searched.
void TestDialogs::customerSearchLooksAtNamesAndMobiles() {
    TSearchCusFrm f(db);
    open(f);
    QCOMPARE(f.GroupBox1->title(), QStringLiteral("تعداد: 2"));
    QTest::keyClicks(f.eDAdvEdit1, QStringLiteral("0912"));
    QCOMPARE(f.GroupBox1->title(), QStringLiteral("تعداد: 2"));
    QTest::keyClicks(f.eDAdvEdit1, QStringLiteral("x"));
    QCOMPARE(f.GroupBox1->title(), QStringLiteral("تعداد: 0"));
    QTest::keyClick(f.eDAdvEdit1, Qt::Key_Return);
    QVERIFY(!f.Picked);
    f.eDAdvEdit1->setText(QStringLiteral("مریم"));
    QTest::keyClick(f.eDAdvEdit1, Qt::Key_Return);
    QVERIFY(f.Picked);
    QCOMPARE(f.PickedId, qint64(2));
}

void TestDialogs::sharedBarcodeEnterAndEscapeBothClose() {
    desk::GoodsRow a, b;
    a.ID = 7;
    a.STF_Code = QStringLiteral("A");
    a.STF_SalePrice = 12500;
    b.ID = 5;
    b.STF_Code = QStringLiteral("B");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        TSelectBarcodeFrm f({a, b});
        open(f);
        QCOMPARE(f.DBGrid1->model()->index(0, 2).data().toString(), QStringLiteral("12,500"));
        f.DBGrid1->setFocus();
        QTest::keyClick(f.DBGrid1, Qt::Key_Down);
        QTest::keyClick(f.DBGrid1, key);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.current().ID, qint64(5));
    }
}

// One Enter on the box a dialog asks for presses its "(Enter) …" button: the quick text is
// stored, the working hours are stored, the percent is answered.
void TestDialogs::enterOnTheLastBoxPressesTheEnterButton() {
    // Runs `act` on the dialog once it is up; a dialog still open after it is closed by force.
    bool stillOpen = false;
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
    auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };

    QPushButton quick;
    quick.setObjectName(QStringLiteral("Button2"));
    TTempNameFrm text(db, &quick);
    onModal([&](QWidget*) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        enter();
    });
    QCOMPARE(text.exec(), int(QDialog::Accepted));
    QVERIFY(!stillOpen);
    QCOMPARE(desk::LoadQuickTexts(db).value(0).tempName, QStringLiteral("abc"));
    QCOMPARE(quick.text(), QStringLiteral("abc"));

    TTimeWorkFrm hours;
    onModal([&](QWidget* d) {
        auto* marks = d->findChild<QComboBox*>(QStringLiteral("MarkCombo"));
        marks->setFocus();
        marks->setCurrentIndex(5);
        enter();
    });
    hours.exec();
    QVERIFY(!stillOpen);
    QCOMPARE(ReadTimeWork(db), 5);

    // Enter on the focused close button closes; it does not save the hour chosen.
    TTimeWorkFrm again;
    onModal([&](QWidget* d) {
        d->findChild<QComboBox*>(QStringLiteral("MarkCombo"))->setCurrentIndex(7);
        d->findChild<QPushButton*>(QStringLiteral("CloseBtn"))->setFocus();
        enter();
    });
    QCOMPARE(again.exec(), int(QDialog::Rejected));
    QCOMPARE(ReadTimeWork(db), 5);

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
    TNewCustFrm f;
    QCOMPARE(f.SelUserID, qint64(-1));
    open(f);
    f.CustMobileEdt->setFocus();
    QTest::keyClicks(f.CustMobileEdt, QStringLiteral("09a12"));
    QCOMPARE(f.CustMobileEdt->text(), QStringLiteral("0912"));
    QTest::keyClick(f.CustMobileEdt, Qt::Key_Backspace);
    QCOMPARE(f.CustMobileEdt->text(), QStringLiteral("091"));
    // Enter moves on to the save button first, as everywhere; Enter there saves.
    QTest::keyClick(f.CustMobileEdt, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.BitBtn1));
    QTest::keyClick(f.BitBtn1, Qt::Key_Return);
    QVERIFY(f.isVisible());
    QCOMPARE(sink->messages().size(), 1);
    QCOMPARE(sink->messages()[0].text, QStringLiteral("این امکان در نسخه بعدی آماده خواهد شد"));
    QSqlQuery q = Exec(db, QStringLiteral("select count(*) from Customers"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QTest::keyClick(f.CustMobileEdt, Qt::Key_Escape);
    QVERIFY(!f.isVisible());
}

// Enter on a row of a result grid opens or picks that row, although everywhere else Enter moves on
// like Tab: the recent factors hold no focus mark of their own.
void TestDialogs::enterOnAResultRowDoesTheGridsAction_data() {
    QTest::addColumn<QString>("grid");
    QTest::newRow("recent factors open") << QStringLiteral("factors");
    QTest::newRow("goods search picks") << QStringLiteral("goods");
    QTest::newRow("customer search picks") << QStringLiteral("customers");
}

void TestDialogs::enterOnAResultRowDoesTheGridsAction() {
    QFETCH(QString, grid);
    std::unique_ptr<QDialog> dlg;
    QTableView* view = nullptr;
    std::function<qint64()> taken;
    qint64 opened = 0;
    if (grid == QLatin1String("factors")) {
        Exec(db, QStringLiteral("insert into Factor(ID,FC_FactorType,FC_FactorNo,FC_FishNo,FC_DateStr,FC_DateCreated,"
                                "FC_TimeCreated,FC_SumPrice) values(70,1,1,1,:d,:d,'09:00:00',1000),"
                                "(71,1,2,2,:d,:d,'10:00:00',2000)"),
             {{"d", TodayJalali()}});
        auto* f = new TSearchFactorFrm(0);
        f->openOnDesk = [&](qint64 id) {
            opened = id;
            return true;
        };
        dlg.reset(f);
        view = f->DBGrid1;
        taken = [&] { return opened; };
    } else if (grid == QLatin1String("goods")) {
        auto* f = new TSearchStuffFrm(db);
        dlg.reset(f);
        view = f->DBGrid1;
        taken = [f] { return f->Picked ? f->Selected.stuffId : 0; };
    } else {
        auto* f = new TSearchCusFrm(db);
        dlg.reset(f);
        view = f->DBGrid1;
        taken = [f] { return f->Picked ? f->PickedId : 0; };
    }
    open(*dlg);
    QVERIFY(view->model()->rowCount() >= 2);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    const int row = view->currentIndex().row();
    QCOMPARE(row, 1);
    qint64 want = 0;
    if (auto* f = qobject_cast<TSearchFactorFrm*>(dlg.get())) want = f->currentFactorId();
    if (auto* m = qobject_cast<dialogs::GoodsSearchModel*>(view->model())) want = m->idAt(row);
    if (auto* m = qobject_cast<dialogs::CustomerSearchModel*>(view->model())) want = m->idAt(row);
    QVERIFY(want != 0);
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY2(!dlg->isVisible(), "Enter left the dialog open");
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(taken(), want);
    QVERIFY(!FocusMarkSet());
}

void TestDialogs::searchColumnsShowTheWholeCode() {
    const QString code = QStringLiteral("6260100012345678901");
    Exec(db, QStringLiteral("insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice) values(9,:c,'دوغ محلی',120000)"),
         {{"c", code}});
    TSearchStuffFrm f(db);
    open(f);
    const int codeColumn = 0;
    QCOMPARE(f.DBGrid1->model()->index(0, codeColumn).data().toString(), code);
    QVERIFY(f.DBGrid1->columnWidth(codeColumn) >= f.DBGrid1->fontMetrics().horizontalAdvance(code));
    for (int c = 0; c < f.DBGrid1->model()->columnCount(); ++c)
        if (!f.DBGrid1->isColumnHidden(c))
            QVERIFY(f.DBGrid1->columnWidth(c) >= f.DBGrid1->horizontalHeader()->sectionSizeHint(c));
    TSearchCusFrm g(db);
    open(g);
    for (int c = 0; c < g.DBGrid1->model()->columnCount(); ++c)
        if (!g.DBGrid1->isColumnHidden(c))
            QVERIFY(g.DBGrid1->columnWidth(c) >= static_cast<QAbstractItemView*>(g.DBGrid1)->sizeHintForColumn(c));
}

// A terminal without a window manager never applies the maximised state: the searches must take
// the screen's area themselves, before they are shown (else they open at their small default size).
void TestDialogs::maximisedSearchesCoverTheScreenWithoutAWindowManager() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TSearchStuffFrm goods(db);
    TSearchCusFrm customers(db);
    for (QWidget* w : {static_cast<QWidget*>(&goods), static_cast<QWidget*>(&customers)}) {
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        QCOMPARE(w->geometry(), area);
        QVERIFY(w->windowState() & Qt::WindowMaximized);
    }
}

// The column chooser names each column as the cashier knows it, never by its database field.
void TestDialogs::columnChooserListsPersianTitles() {
    Exec(db, QStringLiteral("insert into StuffListTemp(StuffID,StuffCode,StuffName,StuffCount,StuffBox,countInBox,"
                            "StuffPrice,StuffPriceSum,tempId) values(1,'A12','شیر کم چرب',1,0,0,900,900,'dev')"));
    QWidget window;
    window.setObjectName(QStringLiteral("ChooserWindow"));
    const QString ini = tmp->dir() + QStringLiteral("grids.ini");
    auto* lines = new QTableView(&window);
    auto* linesModel = new desk::WorkingLinesModel(db, QStringLiteral("dev"), &window);
    linesModel->refresh();
    lines->setModel(linesModel);
    TSearchStuffFrm goods(db);
    TSearchCusFrm customers(db);
    TSearchFactorFrm factors(0);
    open(goods);
    open(customers);
    open(factors);
    const QRegularExpression latin(QStringLiteral("[A-Za-z_]"));
    QStringList untitled;
    for (QTableView* grid : {lines, goods.DBGrid1, customers.DBGrid1, factors.DBGrid1}) {
        std::unique_ptr<QMenu> menu(BuildColumnMenu(grid, ini));
        QVERIFY(menu);
        // The lines grid names every column of the working lines.
        if (grid == lines) QCOMPARE(menu->actions().size(), grid->model()->columnCount());
        QStringList offered;
        for (const QAction* a : menu->actions()) {
            offered << a->text();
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
