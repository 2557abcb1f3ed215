// The desk by touch: one tap of a finger does what a click does, with no double tap and nothing
// that needs a pointer hovering; the line dialog's counts change by their + and − buttons.
#include "desk/WorkingLines.h"
#include "desk/ui/DeskWindow.h"
#include "desk/ui/GoodsPages.h"
#include "desk/ui/LineEditDialog.h"
#include "common/ui/MoneyEdit.h"
#include "sales/ui/SettlementDialog.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "support/FindWidget.h"
#include "support/ShopData.h"
#include "support/TempDb.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using namespace tolka;

namespace {

QPointingDevice* g_touchScreen = nullptr;

// A finger put down on the widget and lifted at the same place.
void tap(QWidget* w, QPoint at = QPoint(-1, -1)) {
    // The (-1,-1) default means no point was given, so the widget's centre is used. For example, a
    // 100×40 button has rect (0,0)–(99,39), and its centre is (49,19).
    if (at == QPoint(-1, -1)) at = w->rect().center();
    // The press and the release use touch point id 0 at the same position, so the widget sees one
    // point that never moves. Each QTest::touchEvent sequence is committed when its temporary is
    // destroyed at the end of the statement.
    QTest::touchEvent(w, g_touchScreen).press(0, at, w);
    QTest::touchEvent(w, g_touchScreen).release(0, at, w);
    // Lets the touch events, and any mouse events Qt makes from them, be delivered before the
    // caller checks the result.
    QCoreApplication::processEvents();
}

// Runs `act` on the next modal window once it is up.
void whenModal(std::function<void(QWidget*)> act) {
    // The timer has no parent and outlives this call, so whenModal must be called before the step
    // that opens the modal. A modal's exec blocks the caller, but this timer still fires inside
    // the dialog's own event loop.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        // Stopped before act runs, because act's taps process events and the timer must not fire a
        // second time on the same dialog.
        poll->stop();
        poll->deleteLater();
        // The guard goes null if act's steps destroy the dialog, so the check below never touches
        // a deleted widget.
        QPointer<QWidget> guard(modal);
        act(modal);
        // If act left the dialog open, for example after a failed check returned from it early,
        // rejecting it ends the modal's exec so the test does not hang.
        if (guard && guard->isVisible())
            if (auto* dlg = qobject_cast<QDialog*>(guard.data())) dlg->reject();
    });
    poll->start();
}

}  // namespace

class TestTouch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tapsOnGoodsAndGroupTabsAddAndTurnPages();
    void aLineIsEditedByTapsAndItsCountsByPlusAndMinus();
    void tapsOnTheDesksActionsAndTheSettlement();

private:
    void startDesk();
    // Reads the stored working lines again on each call, so it shows what the taps have written to
    // the database.
    QList<desk::WorkingLine> lines() const { return desk::ReadLines(ctx); }

    std::unique_ptr<tolka::test::TempDb> tmp;
    std::unique_ptr<tolka::test::RecordingSink> sink;
    std::unique_ptr<DeskWindow> desk;
    desk::DeskContext ctx;
};

void TestTouch::initTestCase() {
    // Every window is laid out right to left, which the tab and menu positions checked below
    // depend on.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // Created once for the whole run; tap uses it and must not run before this.
    g_touchScreen = QTest::createTouchDevice();
    // Removes the grid settings file next to the executable, so a file left from an earlier run
    // does not change these tests' grids.
    QFile::remove(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("GridSettings.ini")));
}

void TestTouch::init() {
    tmp = std::make_unique<tolka::test::TempDb>();
    sink = std::make_unique<tolka::test::RecordingSink>();
    SettingsValues s;
    s.DeviceGUID = QStringLiteral("DESK-1");
    s.UserId = 3;
    s.TaxPercent = 9;
    s.CurrencyName = QStringLiteral("ریال");
    Settings().replace(s);
    ctx.db = Db();
    ctx.tempId = s.DeviceGUID;
    ctx.taxPercent = 9;
    using tolka::test::NewGoods;
    // Goods 1 and 2 share the last value 8 and goods 4 has 9. The tests expect tea on the first
    // page and exactly one goods, the soft drink with 12 to a pack, on the second.
    const NewGoods goods[] = {
        {1, QStringLiteral("G1"), QStringLiteral("چای"), 1250, QStringLiteral("111"), 0, 0, 8},
        {2, QStringLiteral("G2"), QStringLiteral("قهوه ترک"), 900, QStringLiteral("222"), 0, 0, 8},
        {4, QStringLiteral("G4"), QStringLiteral("نوشابه"), 1000, QStringLiteral("444"), 0, 12, 9},
    };
    for (const NewGoods& g : goods) tolka::test::AddGoods(ctx.db, g);
    tolka::test::AddGoodsDetail(ctx.db, 8, QStringLiteral("نوشیدنی گرم"), 8);
    tolka::test::AddGoodsDetail(ctx.db, 9, QStringLiteral("سرد"), 8);
    tolka::test::AddCustomer(ctx.db, {1, QStringLiteral("مشتری عمومی"), QStringLiteral("09120000001")});
    // The settlement test below expects exactly two readers.
    Exec(ctx.db, QStringLiteral("insert into PosBank(ID,PBnk_DispName) values(5,'ملت'),(6,'ملی')"));
    WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("1"));
    WriteConfigValue(ConfigIniPath(), QStringLiteral("MainFrm"), QStringLiteral("0"));
}

void TestTouch::cleanup() {
    if (desk) {
        // Closing the desk asks a question through the sink, so the sink must still exist here and
        // be reset only after the desk.
        sink->answer = true;  // yes to the leaving question
        desk->close();
        desk.reset();
    }
    sink.reset();
    tmp.reset();
}

void TestTouch::startDesk() {
    desk = std::make_unique<DeskWindow>();
    desk->resize(1024, 768);
    desk->show();
    desk->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(desk.get()));
    // Goods pages fill later; taps on page 0's grid need it built first.
    QTRY_VERIFY(W<GoodsPages>(desk.get(), "goodsPages")->isBuilt(0));
}

void TestTouch::tapsOnGoodsAndGroupTabsAddAndTurnPages() {
    startDesk();
    auto* pages = W<GoodsPages>(desk.get(), "goodsPages");
    GoodsGrid* hot = pages->gridOf(0);
    int tea = -1;
    // Finds tea by its key instead of assuming it is the first cell.
    for (int i = 0; i < hot->goods()->count(); ++i)
        if (hot->goods()->keyAt(i) == 1) tea = i;
    QVERIFY(tea >= 0);
    // Two taps, however quick, are two presses: two teas.
    tap(hot->viewport(), hot->goodsRect(tea).center());
    tap(hot->viewport(), hot->goodsRect(tea).center());
    QCOMPARE(lines().size(), 1);
    QCOMPARE(lines()[0].StuffCount, 2.0);

    // A tap on the second group's tab turns to its page, which fills then.
    QVERIFY(!pages->isBuilt(1));
    tap(pages->tabBar(), pages->tabBar()->tabRect(1).center());
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(pages->gridOf(1)->goods()->count(), 1);
    GoodsGrid* cold = pages->gridOf(1);
    tap(cold->viewport(), cold->goodsRect(0).center());
    // A different goods makes a second line.
    QCOMPARE(lines().size(), 2);
}

void TestTouch::aLineIsEditedByTapsAndItsCountsByPlusAndMinus() {
    startDesk();
    auto* pages = W<GoodsPages>(desk.get(), "goodsPages");
    tap(pages->tabBar(), pages->tabBar()->tabRect(1).center());
    GoodsGrid* cold = pages->gridOf(1);
    tap(cold->viewport(), cold->goodsRect(0).center());  // a soft drink, 12 to a pack
    QCOMPARE(lines().size(), 1);
    auto* grid = W<QTableView>(desk.get(), "linesGrid");
    // logicalIndex(0) maps the first visual column to its model column, so the tap lands on the
    // leftmost shown cell even if columns were moved.
    tap(grid->viewport(), grid->visualRect(grid->model()->index(0, grid->horizontalHeader()->logicalIndex(0))).center());
    QCOMPARE(grid->currentIndex().row(), 0);

    bool opened = false;
    whenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<LineEditDialog*>(w);
        QVERIFY(dlg);
        opened = true;
        // One tap on the goods gave a count of 1.
        QCOMPARE(dlg->countEdit->text(), QStringLiteral("1"));
        tap(dlg->countUpButton);
        tap(dlg->countUpButton);
        // The count goes 1 → 2 → 3, then down to 2.
        QCOMPARE(dlg->countEdit->text(), QStringLiteral("3"));
        tap(dlg->countDownButton);
        QCOMPARE(dlg->countEdit->text(), QStringLiteral("2"));
        tap(dlg->boxCountUpButton);
        QCOMPARE(dlg->boxCountEdit->text(), QStringLiteral("1"));
        tap(dlg->boxCountDownButton);
        tap(dlg->boxCountDownButton);  // no fewer than none
        // The box count goes 0 → 1, then two downs stop at 0, then up to 1, and confirm stores
        // count 2 and box 1.
        QCOMPARE(dlg->boxCountEdit->text(), QStringLiteral("0"));
        tap(dlg->boxCountUpButton);
        tap(W<QPushButton>(dlg, "confirmButton"));
    });
    // The dialog runs modally inside this tap; the whenModal timer acts in its loop and returns
    // only after confirm.
    tap(W<QPushButton>(desk.get(), "editLineButton"));
    QVERIFY(opened);
    QCOMPARE(lines()[0].StuffCount, 2.0);
    QCOMPARE(lines()[0].StuffBox, qint64(1));

    // Keys as before: Enter in the grid opens the same dialog.
    opened = false;
    // Only records the dialog's type; whenModal's guard rejects the dialog that is left open.
    whenModal([&](QWidget* w) {
        opened = qobject_cast<LineEditDialog*>(w) != nullptr;
    });
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(opened);
}

void TestTouch::tapsOnTheDesksActionsAndTheSettlement() {
    startDesk();
    auto* pages = W<GoodsPages>(desk.get(), "goodsPages");
    tap(pages->gridOf(0)->viewport(), pages->gridOf(0)->goodsRect(0).center());
    QCOMPARE(lines().size(), 1);

    // The operations menu opens over its button, wherever the finger was.
    auto* operations = W<QPushButton>(desk.get(), "operationsButton");
    tap(operations);
    auto* menu = W<QMenu>(desk.get(), "operationsMenu");
    QTRY_VERIFY(menu->isVisible());
    const QRect button(operations->mapToGlobal(QPoint(0, 0)), operations->size());
    // QRect's bottom is top+height-1, so the bottom plus one meeting the button's top means the
    // menu sits directly above the button. For example, a menu at y 400 with height 200 has bottom
    // 599 and meets a button whose top is 600.
    QCOMPARE(menu->geometry().bottom() + 1, button.top());
    QCOMPARE(menu->geometry().right(), button.right());
    // Each visible action that is not a separator must be at least 35 px tall; a failure message
    // gives the action's text followed by its height.
    for (QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator())
            QVERIFY2(menu->actionGeometry(a).height() >= 35, qPrintable(a->text() + QString::number(menu->actionGeometry(a).height())));
    if (qEnvironmentVariableIsSet("TOLKA_SHOTS")) menu->grab().save(qEnvironmentVariable("TOLKA_SHOTS") + QStringLiteral("/operations-menu.png"));
    // Hidden so the open menu does not take the taps that follow.
    menu->hide();

    // The save button by a tap opens the settlement; in it the readers and amounts by taps.
    int settled = 0;
    // Replaces the settlement step; returning nullopt reports a cancelled settlement to the desk.
    desk->hooks.settle = [&](QWidget* parent, desk::DeskSession&, const desk::SettlementInput& input)
        -> std::optional<sales::SettlementState> {
        ++settled;
        // Each check runs in a lambda returning void, because QCOMPARE returns early and cannot do
        // so from this lambda, which returns an optional.
        [&] { QCOMPARE(input.readers.size(), 2); }();
        // Shown without exec, so the taps reach it directly with no nested modal loop.
        SettlementDialog pos(input.payable, input.state, input.readers, {}, {}, input.saveCaption, {}, parent);
        pos.show();
        tap(pos.readerButtons[1]);
        tap(pos.allCardButton);
        [&] {
            QCOMPARE(pos.cardEdit->value(), input.payable);
            QCOMPARE(pos.cashEdit->value(), qint64(0));
            QVERIFY(pos.readerButtons[1]->text().endsWith(QStringLiteral("✓")));
        }();
        tap(pos.allCashButton);
        [&] { QCOMPARE(pos.cashEdit->value(), input.payable); }();
        tap(pos.cancelButton);
        [&] { QVERIFY(!pos.isVisible()); }();
        return std::nullopt;
    };
    tap(W<QPushButton>(desk.get(), "saveButton"));
    QCOMPARE(settled, 1);
    // After a cancel the line is still in the working lines.
    QCOMPARE(lines().size(), 1);  // cancelled: nothing saved
}

// The terminal's 15-inch touch screen, 1024×768: a finger touches only what is on it.
int main(int argc, char** argv) {
    // The directory must live until main returns, because the screen file inside it is read by the
    // platform plugin.
    QTemporaryDir dir;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Only an unset or plain offscreen platform is changed; any other platform is left as set.
    if (platform.isEmpty() || platform == "offscreen") {
        QFile config(dir.filePath(QStringLiteral("screen.json")));
        if (!config.open(QIODevice::WriteOnly)) return 1;
        // One 1024×768 screen at 96 dpi with no frame margins, which the desk's resize to 1024×768
        // fills exactly.
        config.write(R"({"windowFrameMargins":false,"screens":[{"name":"touch","x":0,"y":0,"width":1024,"height":768,"logicalDpi":96}]})");
        config.close();
        // Must be set before QApplication is constructed, since that is when the platform is
        // chosen.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    TestTouch test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_touch.moc"
