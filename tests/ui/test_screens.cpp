// Pictures of the desk and its dialogs with a realistic Persian sale, for a person to look at:
// they go to build/desk-screens/ at the sizes of the shops' screens. At each size every control
// of the desk and of the windows it opens must lie wholly on the screen, readable, without a
// horizontal scroll bar, and what a cashier presses by touch must be a fingertip wide.
#include "common/Jalali.h"
#include "common/ui/AppFont.h"
#include "desk/WorkingLines.h"
#include "desk/WorkingLinesModel.h"
#include "desk/ui/DeskWindow.h"
#include "desk/ui/GoodsPages.h"
#include "desk/ui/LineEditDialog.h"
#include "desk/ui/QuickTextDialog.h"
#include "dialogs/ui/BarcodeChoiceDialog.h"
#include "dialogs/ui/NewCustomerDialog.h"
#include "dialogs/ui/WorkingHoursDialog.h"
#include "dialogs/ui/CustomerSearchDialog.h"
#include "dialogs/ui/RecentFactorsDialog.h"
#include "dialogs/ui/GoodsSearchDialog.h"
#include "common/ui/MoneyEdit.h"
#include "common/ui/ScreenPlacement.h"
#include "sales/ui/SettlementDialog.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "support/FindWidget.h"
#include "support/TempDb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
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

// Four test slots each walk the four terminal screen sizes, opening the desk through startDesk,
// which maximises it on the matching offscreen screen and scans twelve goods. Each then checks the
// desk or a dialog over it with checkWhole and checkTouch and writes pictures through save, shoot
// and overDesk. init seeds a fresh temporary database with groups, goods, customers and banks, and
// cleanup closes the desk, so the tests call cleanup then init between sizes to start clean. main
// first writes an offscreen platform config that lays the screens side by side, so screenOf can
// find a screen of each size.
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

// The shop's goods groups, the first few holding the basket; more than a small screen's tab bar
// shows at once.
const char* const kGroups[] = {"لبنیات", "نان و غلات", "خواربار", "نوشیدنی", "تنقلات", "شوینده و بهداشتی",
                               "کنسرو و غذای آماده", "میوه و سبزی", "پروتئینی", "ادویه و چاشنی"};

// The counter terminals' screens: most are 15-inch 1024×768 touch screens.
const QSize kScreens[] = {{1024, 768}, {1280, 800}, {1366, 768}, {1920, 1080}};

// A fingertip on a 15-inch 1024×768 screen: 9 mm is about 35 pixels.
constexpr int kTouch = 35;
// The smallest text a cashier reads at arm's length.
constexpr int kSmallestTextPx = 12;

// Gives names such as "1024x768", used both for picture file names and for the offscreen screens'
// names in main.
QString sizeName(QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

// The offscreen screen of that size (the test's screens stand side by side).
QScreen* screenOf(QSize size) {
    // Returns the first screen whose geometry has exactly that size, or null; initTestCase fails
    // early if any size in kScreens has none.
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().size() == size) return s;
    return nullptr;
}

// Checks that every shown control of `top` lies wholly inside `screen` (global coordinates) and
// inside every panel holding it, shows its whole text in a readable font, and that no list
// needs a horizontal scroll bar. The insides of lists (their cells, scroll bars) are the list's.
void checkWhole(QWidget* top, const QRect& screen, const QString& what) {
    // The top widget's own rectangle in global coordinates, so it can be compared with the
    // screen's geometry.
    const QRect topRect(top->mapToGlobal(QPoint(0, 0)), top->size());
    QVERIFY2(screen.contains(topRect), qPrintable(QStringLiteral("%1 is not wholly on the screen").arg(what)));
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // Separate windows and hidden controls are skipped; visibility is judged relative to top,
        // so the test holds even before every ancestor is shown.
        if (w->isWindow() || !w->isVisibleTo(top)) continue;
        bool insideList = false;
        // A control with any scroll area between it and top is left to that scroll area; the
        // scroll area itself is still checked below.
        for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p)) insideList = true;
        if (insideList) continue;
        const QString name = QStringLiteral("%1: %2 (%3)").arg(what, w->objectName(), QLatin1String(w->metaObject()->className()));
        QVERIFY2(!w->size().isEmpty(), qPrintable(name + QStringLiteral(" has no size")));
        // Walks every ancestor up to and including top, stopping there so a dialog is not measured
        // against the desk that parents it.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            const QRect inP(w->mapTo(p, QPoint(0, 0)), w->size());
            QVERIFY2(p->rect().contains(inP), qPrintable(name + QStringLiteral(" is cut by ") + p->objectName() +
                                                         QStringLiteral(" %1,%2 %3×%4 in %5×%6").arg(inP.x()).arg(inP.y())
                                                             .arg(inP.width()).arg(inP.height()).arg(p->width()).arg(p->height())));
            if (p == top) break;
        }
        // QFontInfo gives the pixel size the font really resolved to, which can differ from the
        // one asked for.
        QVERIFY2(QFontInfo(w->font()).pixelSize() >= kSmallestTextPx, qPrintable(name + QStringLiteral(" has too small a text")));
        // Leaves 8 pixels for the button's frame and padding: text 100 pixels wide needs a button
        // at least 108 wide.
        if (auto* b = qobject_cast<QPushButton*>(w); b && !b->text().isEmpty())
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) + 8 <= b->width(),
                     qPrintable(name + QStringLiteral(" cuts its text ") + b->text()));
        // A tool button passes if its size hint exceeds its width by at most one pixel, allowing
        // for rounding.
        if (auto* b = qobject_cast<QToolButton*>(w); b && !b->text().isEmpty())
            QVERIFY2(b->sizeHint().width() <= b->width() + 1,
                     qPrintable(name + QStringLiteral(" cuts its text ") + b->text()));
        // Wrapping labels and picture labels are left out, since their minimum width says nothing
        // about cut text.
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap() && !l->text().isEmpty() && l->pixmap().isNull())
            QVERIFY2(l->minimumSizeHint().width() <= l->width() + 1,
                     qPrintable(name + QStringLiteral(" cuts its text ") + l->text()));
        if (auto* g = qobject_cast<QGroupBox*>(w))
            QVERIFY2(g->fontMetrics().horizontalAdvance(g->title()) <= g->width(), qPrintable(name + QStringLiteral(" cuts its title")));
        // A framed edit needs 4 pixels more than the font's line height: with a 20-pixel line
        // height it must be at least 24 high.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            QVERIFY2(e->height() >= e->fontMetrics().height() + (e->hasFrame() ? 4 : 0),
                     qPrintable(name + QStringLiteral(" is too low for its text %1 < %2").arg(e->height()).arg(e->fontMetrics().height())));
        // Plain text edits are exempt from the horizontal scroll bar rule; every other scroll area
        // fails if its bar would show.
        if (auto* list = qobject_cast<QAbstractScrollArea*>(w); list && !qobject_cast<QPlainTextEdit*>(w))
            QVERIFY2(!list->horizontalScrollBar()->isVisibleTo(list),
                     qPrintable(name + QStringLiteral(" needs a horizontal scroll bar")));
    }
}

// What a cashier presses by touch is at least a fingertip wide and high.
void checkTouch(QWidget* w, const QString& what) {
    // A hidden control fails here, so every name passed in must be shown at this size.
    QVERIFY2(w->isVisible(), qPrintable(what + QStringLiteral(" is not shown")));
    QVERIFY2(w->width() >= kTouch && w->height() >= kTouch,
             qPrintable(QStringLiteral("%1 is %2×%3, less than a fingertip").arg(what).arg(w->width()).arg(w->height())));
}

// The picture of a dialog where it stands over the desk, as the cashier sees the screen.
QImage overDesk(QWidget* desk, QWidget* dialog) {
    // The desk is dimmed with black at alpha 60 of 255, then the dialog is drawn at its offset
    // from the desk: a desk at 1024,0 and a dialog at 1224,100 puts it at 200,100.
    QImage img = desk->grab().toImage();
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(0, 0, 0, 60));
    p.drawImage(dialog->mapToGlobal(QPoint(0, 0)) - desk->mapToGlobal(QPoint(0, 0)), dialog->grab().toImage());
    return img;
}

// The directory comes from a compile-time macro, TOLKA_SCREENS_DIR.
QString screensDir() { return QStringLiteral(TOLKA_SCREENS_DIR); }

// Saves a picture; checks that it shows more than a blank.
void save(const QImage& img, const QString& name) {
    // Samples every seventh pixel along both axes and stops as soon as three colours are found;
    // fewer than three counts as blank.
    QSet<QRgb> colours;
    for (int y = 0; y < img.height() && colours.size() < 3; y += 7)
        for (int x = 0; x < img.width() && colours.size() < 3; x += 7) colours.insert(img.pixel(x, y));
    QVERIFY2(colours.size() >= 3, qPrintable(name + QStringLiteral(" is blank")));
    // Creates the directory on each save, so the first picture of a run needs no earlier step.
    QVERIFY(QDir().mkpath(screensDir()));
    QVERIFY2(img.save(QDir(screensDir()).filePath(name + QStringLiteral(".png"))), qPrintable(name));
}

// Saves the window's picture; checks that it has the size asked for.
void shoot(QWidget* w, const QString& name, QSize size = {}) {
    // Resizes only when a size is given; processEvents lets the layout settle before the grab, and
    // the grabbed picture must then have exactly that size.
    if (size.isValid()) w->resize(size);
    QCoreApplication::processEvents();
    const QImage img = w->grab().toImage();
    if (size.isValid()) QCOMPARE(img.size(), size);
    save(img, name);
}

// Selecting all first makes the typed barcode replace whatever the box holds, and Return submits
// it as a scanner would.
void scan(QLineEdit* box, const QString& barcode) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, barcode);
    QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

// Qt Test runs init before and cleanup after each slot; the slots also call them by hand to
// restart for each screen size.
class TestScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deskWithTwelveLinesAtEverySize();
    void settlementAndLineDialogAtEverySize();
    void deskDialogsFitEveryScreen();
    void searches();

private:
    void startDesk(QSize size);
    // Geometry of the screen the desk stands on, in global coordinates, which checkWhole compares
    // against.
    QRect screenRect() const { return desk->screen()->geometry(); }

    // Owns the temporary database; cleanup resets it last, after the desk and sink that use it.
    std::unique_ptr<tolka::test::TempDb> tmp;
    std::unique_ptr<tolka::test::RecordingSink> sink;
    std::unique_ptr<DeskWindow> desk;
    // Filled by init from the settings and the temporary database, and handed to the dialogs and
    // ReadLines.
    desk::DeskContext ctx;
};

void TestScreens::initTestCase() {
    // Right-to-left for the whole application, which the scroll bar side check in
    // deskWithTwelveLinesAtEverySize depends on.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    LoadBundledFonts();
    LoadQtPersianTexts();
    // Deleted once before any test, so no GridSettings.ini beside the executable is present when
    // the desk opens.
    QFile::remove(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("GridSettings.ini")));
    // Fails the whole run unless main's offscreen config produced a screen of every size.
    for (const QSize size : kScreens) QVERIFY2(screenOf(size), qPrintable(QStringLiteral("no screen of ") + sizeName(size)));
}

void TestScreens::init() {
    // A fresh database for every test, and again between sizes through init.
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
    // Groups get IDs 100 to 109 in kGroups order, with type 8 and -1 for both parent group
    // columns.
    for (int g = 0; g < int(std::size(kGroups)); ++g)
        Exec(ctx.db, QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) values(:i,:n,8,-1,-1)"),
             {{"i", 100 + g}, {"n", QString::fromUtf8(kGroups[g])}});
    // Each barcode is stored as the code too; five goods per group: IDs 1 to 5 go to group 100, 6
    // to 10 to 101, 11 and 12 to 102.
    for (const Goods& g : kBasket)
        Exec(ctx.db, QStringLiteral("insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_Barcode,STF_GRP) values(:i,:c,:n,:p,:b,:g)"),
             {{"i", g.id}, {"c", QString::fromUtf8(g.barcode)}, {"n", QString::fromUtf8(g.name)}, {"p", g.price},
              {"b", QString::fromUtf8(g.barcode)}, {"g", 100 + (g.id - 1) / 5}});
    Exec(ctx.db, QStringLiteral("insert into Customers(ID,DTD_Name,DTD_FullCode,mobile,addr) values"
                                "(1,'مشتری عمومی','1001','09120000001','تهران، خیابان انقلاب'),"
                                "(2,'علی رضایی','1002','09121234567','تهران، میدان ونک، کوچه بهار، پلاک ۱۲'),"
                                "(3,'مریم حسینی','1003','09359876543','کرج، گوهردشت'),"
                                "(4,'رستوران سنتی شب‌های تهران','1004','09191112233','تهران، خیابان ولیعصر')"));
    // The bank IDs 5, 6 and 7 are the same IDs given to the card readers in
    // settlementAndLineDialogAtEverySize.
    Exec(ctx.db, QStringLiteral("insert into PosBank(ID,PBnk_DispName) values(5,'ملت'),(6,'ملی'),(7,'سامان')"));
    WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("1"));
}

// The desk is closed while the sink still exists, so its leaving question gets the answer set
// here.
void TestScreens::cleanup() {
    if (desk) {
        sink->answer = true;  // yes to the leaving question
        desk->close();
        desk.reset();
    }
    sink.reset();
    tmp.reset();
}

// The desk maximised on the screen of that size, twelve lines scanned.
void TestScreens::startDesk(QSize size) {
    // A failed QVERIFY leaves only this method; callers look at QTest::currentTestFailed
    // afterwards.
    QScreen* screen = screenOf(size);
    QVERIFY(screen);
    desk = std::make_unique<DeskWindow>();
    // The state is cleared and the screen set before OpenMaximised, so the desk maximises on the
    // screen of this size.
    desk->setWindowState(Qt::WindowNoState);
    desk->setScreen(screen);
    OpenMaximised(desk.get());  // as on a terminal of that screen
    desk->show();
    desk->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(desk.get()));
    QCOMPARE(desk->screen(), screen);
    // The desk must exactly match the screen; the config written in main turns off window frame
    // margins.
    QCOMPARE(desk->size(), size);
    auto* barcode = W<QLineEdit>(desk.get(), "barcodeEdit");
    for (const Goods& g : kBasket) scan(barcode, QString::fromUtf8(g.barcode));
    // Thirteen scans but twelve rows: scanning the first barcode again must add to its existing
    // line, not add a row.
    scan(barcode, QString::fromUtf8(kBasket[0].barcode));  // two of the first
    auto* grid = W<QTableView>(desk.get(), "linesGrid");
    QCOMPARE(grid->model()->rowCount(), 12);
    // The line just scanned is whole in view.
    QTRY_VERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
    auto* pages = W<GoodsPages>(desk.get(), "goodsPages");
    // Waits until the goods page at index 0 is built before the goods buttons are counted.
    QTRY_VERIFY(pages->isBuilt(0));
    QVERIFY(pages->gridOf(0)->goods()->count() > 0);
}

void TestScreens::deskWithTwelveLinesAtEverySize() {
    for (const QSize size : kScreens) {
        startDesk(size);
        const QString name = QStringLiteral("desk-") + sizeName(size);
        shoot(desk.get(), name);
        // Stops at the first failing size rather than stacking failures from later sizes on it.
        if (QTest::currentTestFailed()) return;
        // The desk can be no larger than the screen less a title bar and a task bar.
        QVERIFY2(desk->minimumSizeHint().width() <= size.width() && desk->minimumSizeHint().height() <= size.height() - 64,
                 qPrintable(QStringLiteral("%1: the desk needs %2×%3").arg(name).arg(desk->minimumSizeHint().width())
                                .arg(desk->minimumSizeHint().height())));
        checkWhole(desk.get(), screenRect(), name);
        if (QTest::currentTestFailed()) return;
        // The main actions, by touch.
        for (const char* action : {"saveButton", "factorsButton", "newButton", "holdButton", "operationsButton",
                                   "addButton", "deleteButton", "editLineButton", "goodsSearchButton", "barcodeEdit",
                                   "customerSearchButton", "taxIcon", "percentIcon", "trimIcon"}) {
            auto* w = W<QWidget>(desk.get(), action);
            checkTouch(w, name + QLatin1Char(' ') + QLatin1String(action));
            QVERIFY2(screenRect().contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())), action);
        }
        // Every shown column of the lines grid in view, the sum too.
        auto* grid = W<QTableView>(desk.get(), "linesGrid");
        // Sums the widths of the shown columns; the sum must fit the viewport, or a horizontal
        // scroll would be needed.
        int columns = 0;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c)) columns += grid->columnWidth(c);
        QVERIFY2(columns <= grid->viewport()->width(), qPrintable(name + QStringLiteral(": the lines' columns are cut")));
        // Right to left, the lines grid's scroll bar stands at its left side when 12 lines overflow.
        if (grid->verticalScrollBar()->isVisible())
            QVERIFY(grid->verticalScrollBar()->mapTo(grid, QPoint(0, 0)).x() < grid->width() / 2);
        // The goods buttons and the group tabs: a fingertip each, the buttons' row whole in view.
        auto* pages = W<GoodsPages>(desk.get(), "goodsPages");
        // goodsRect is compared with the viewport's width, so each button must start at or after 0
        // and end before that width.
        GoodsGrid* goods = pages->gridOf(pages->currentIndex());
        for (int i = 0; i < goods->goods()->count(); ++i) {
            const QRect r = goods->goodsRect(i);
            QVERIFY2(r.width() >= kTouch && r.height() >= kTouch, qPrintable(name + QStringLiteral(": a goods button")));
            QVERIFY2(r.left() >= 0 && r.right() < goods->viewport()->width(), qPrintable(name + QStringLiteral(": a goods button is cut")));
        }
        QTabBar* tabs = pages->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            QVERIFY2(tabs->tabRect(i).height() >= kTouch && tabs->tabRect(i).width() >= kTouch,
                     qPrintable(name + QStringLiteral(": group tab ") + tabs->tabText(i)));
        // The tab bar's scroll arrows are its tool button children; only those shown at this size
        // must be a fingertip.
        for (QToolButton* arrow : tabs->findChildren<QToolButton*>())
            if (arrow->isVisible()) checkTouch(arrow, name + QStringLiteral(" group tab arrow"));
        // Restarts from a fresh database and no desk before the next size; the framework's own
        // cleanup after the last size finds no desk.
        cleanup();
        init();
    }
}

void TestScreens::settlementAndLineDialogAtEverySize() {
    const QList<sales::CardReader> readers{{5, QStringLiteral("ملت"), true}, {6, QStringLiteral("ملی"), false},
                                           {7, QStringLiteral("سامان"), false}};
    for (const QSize size : kScreens) {
        startDesk(size);
        const QString at = QLatin1Char('-') + sizeName(size);
        {
            // A total of 35,402,500 rials; the 5,000,000 cash and 30,000,000 card set below leave
            // 402,500 unpaid.
            SettlementDialog pos(35402500, {}, readers, QStringLiteral("09121234567"), QStringLiteral("علی رضایی"),
                                 QStringLiteral("(F12) ذخیره"), {}, desk.get());
            pos.show();
            QVERIFY(QTest::qWaitForWindowExposed(&pos));
            pos.cashEdit->setValue(5000000);
            pos.cardEdit->setValue(30000000);  // 402,500 left over: the cashier must see it
            QCoreApplication::processEvents();
            save(overDesk(desk.get(), &pos), QStringLiteral("settlement") + at);
            checkWhole(&pos, screenRect(), QStringLiteral("settlement") + at);
            for (QWidget* w : QList<QWidget*>{pos.cashEdit, pos.cardEdit, pos.invoiceAmountEdit, pos.remainingEdit,
                                              pos.allCashButton, pos.allCardButton, pos.sendButton, pos.saveButton,
                                              pos.cancelButton})
                checkTouch(w, QStringLiteral("settlement") + at + QLatin1Char(' ') + w->objectName());
            // Touch-checks the reader buttons for indices 0 to 2, one for each of the three
            // readers given.
            for (int k = 0; k < readers.size(); ++k)
                checkTouch(pos.readerButtons[k], QStringLiteral("settlement") + at + QStringLiteral(" reader"));
            // Rejected inside its own scope, so the dialog is closed before it is destroyed and
            // the next one opens.
            pos.reject();
        }
        // The sale's lines as saved under ctx; the line dialog opens on the first of them.
        const QList<desk::WorkingLine> lines = desk::ReadLines(ctx);
        QVERIFY(!lines.isEmpty());
        {
            LineEditDialog line(ctx, desk::TaxState{true, 0}, lines.first(), desk.get());
            line.show();
            QVERIFY(QTest::qWaitForWindowExposed(&line));
            QCoreApplication::processEvents();
            save(overDesk(desk.get(), &line), QStringLiteral("line-dialog") + at);
            checkWhole(&line, screenRect(), QStringLiteral("line-dialog") + at);
            for (const char* name : {"countEdit", "countUpButton", "countDownButton", "boxCountEdit", "boxCountUpButton",
                                     "boxCountDownButton", "discountEdit", "discountPercentEdit", "confirmButton",
                                     "cancelButton", "quickButton1", "quickButton16"})
                checkTouch(W<QWidget>(&line, name), QStringLiteral("line-dialog") + at + QLatin1Char(' ') + QLatin1String(name));
            line.reject();
        }
        // After a failure the remaining sizes are skipped and the framework's cleanup closes the
        // desk.
        if (QTest::currentTestFailed()) return;
        cleanup();
        init();
    }
}

// The smaller windows the desk opens, over the desk on every screen.
void TestScreens::deskDialogsFitEveryScreen() {
    // Two goods rows offered by the barcode choice dialog, named after the first two goods of the
    // basket.
    QList<desk::GoodsRow> shared(2);
    shared[0].ID = 1;
    shared[0].STF_Name = QString::fromUtf8(kBasket[0].name);
    shared[1].ID = 2;
    shared[1].STF_Name = QString::fromUtf8(kBasket[1].name);
    for (const QSize size : kScreens) {
        startDesk(size);
        const QString at = QLatin1Char('-') + sizeName(size);
        // A failed QVERIFY leaves only the lambda, so the check at the loop's end is what stops
        // the remaining sizes.
        auto check = [&](QDialog& dlg, const QString& name) {
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QCoreApplication::processEvents();
            checkWhole(&dlg, screenRect(), name + at);
            // Pictures are saved only at the first size, 1024x768, while the fit checks run at
            // every size.
            if (size == kScreens[0]) save(overDesk(desk.get(), &dlg), name + at);
            dlg.reject();
        };
        {
            BarcodeChoiceDialog dlg(shared, desk.get());
            check(dlg, QStringLiteral("barcode-choice"));
        }
        {
            NewCustomerDialog dlg(desk.get());
            check(dlg, QStringLiteral("new-customer"));
        }
        {
            WorkingHoursDialog dlg(desk.get());
            check(dlg, QStringLiteral("working-hours"));
        }
        {
            // A button that lives only in this scope, given to the dialog's constructor next to
            // the database.
            QPushButton button;
            QuickTextDialog dlg(ctx.db, &button, desk.get());
            check(dlg, QStringLiteral("quick-text"));
        }
        {
            RecentFactorsDialog dlg(0, desk.get());
            check(dlg, QStringLiteral("recent-factors"));
        }
        {
            GoodsSearchDialog dlg(ctx.db, desk.get());
            check(dlg, QStringLiteral("goods-search"));
        }
        {
            CustomerSearchDialog dlg(ctx.db, desk.get());
            check(dlg, QStringLiteral("customer-search"));
        }
        if (QTest::currentTestFailed()) return;
        cleanup();
        init();
    }
}

void TestScreens::searches() {
    // The three factors below all carry today's Jalali date in both date columns, through the one
    // :d binding.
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
        // The dialog is shown and then taken out of its maximised state, so shoot can resize it to
        // exactly 1366×768.
        f.setWindowState(Qt::WindowNoState);
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        shoot(&f, name, screen);
        f.reject();
    };
    // No parent and no desk: these dialogs stand alone, and the pictures are of the dialog only.
    GoodsSearchDialog goods(ctx.db);
    shootSearch(goods, QStringLiteral("goods-search"));
    CustomerSearchDialog customers(ctx.db);
    shootSearch(customers, QStringLiteral("customer-search"));
    {
        RecentFactorsDialog f(0);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The three rows are the factors inserted at the start of this test.
        QCOMPARE(f.rowCount(), 3);
        shoot(&f, QStringLiteral("recent-factors"), screen);
        f.reject();
    }
}

// The offscreen platform gets the shops' screens side by side (the first is the primary one),
// so each window opens, maximised or centred, on a real screen of that size.
int main(int argc, char** argv) {
    // Holds screens.json for as long as main runs, so the platform can read it when QApplication
    // starts.
    QTemporaryDir dir;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // The config is written only when no platform is set or plain "offscreen" is; any other value,
    // or "offscreen" with options, is left as it is.
    if (platform.isEmpty() || platform == "offscreen") {
        QStringList screens;
        // Screens stand side by side from x 0: 1024×768 at 0, 1280×800 at 1024, 1366×768 at 2304,
        // 1920×1080 at 3670.
        int x = 0;
        for (const QSize size : kScreens) {
            screens << QStringLiteral(R"({"name":"%1","x":%2,"y":0,"width":%3,"height":%4,"logicalDpi":96})")
                           .arg(sizeName(size)).arg(x).arg(size.width()).arg(size.height());
            x += size.width();
        }
        QFile config(dir.filePath(QStringLiteral("screens.json")));
        // The test exits with status 1 if the config cannot be written.
        if (!config.open(QIODevice::WriteOnly)) return 1;
        config.write((QStringLiteral(R"({"windowFrameMargins":false,"screens":[)") + screens.join(QLatin1Char(',')) + QStringLiteral("]}")).toUtf8());
        config.close();
        // Must be set before QApplication is constructed, since the platform plugin and its config
        // file are read then.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    TestScreens test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_screens.moc"
