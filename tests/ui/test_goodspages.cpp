// The goods group pages: where each goods sits, and picking by mouse and by keys.
#include "common/ui/EnterAsTab.h"
#include "desk/ui/GoodsPages.h"
#include "store/Database.h"
#include "support/TempDb.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using namespace tolka;

class TestGoodsPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        InstallEnterAsTab();
    }
    void init();
    void cleanup();

    void rowsFillFromTheRightNewestFirst();
    void clickPicksOnlyWhereItWasLetGo();
    void keysMoveAndPick();
    void pagesFillWhenFirstShownAndRebuildAfresh();
    void longGroupComesInPartsAsItIsScrolled();

private:
    QList<qint64> picked;
    std::unique_ptr<tolka::test::TempDb> tmp;
    std::unique_ptr<GoodsPages> pages;
};

void TestGoodsPages::init() {
    tmp = std::make_unique<tolka::test::TempDb>();
    Exec(Db(), QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) values"
                              "(10,'غذا',8,-1,-1),(11,'نوشیدنی',8,-1,-1)"));
    // Seven priced goods in the first group, one without a price; one in the second.
    for (int i = 1; i <= 8; ++i)
        Exec(Db(), QStringLiteral("insert into Stuff(ID,STF_Name,STF_SalePrice,STF_GRP) values(:i,:n,:p,10)"),
             {{"i", i}, {"n", QStringLiteral("کالا %1").arg(i)}, {"p", i == 8 ? 0 : 1000 * i + 500}});
    Exec(Db(), QStringLiteral("insert into Stuff(ID,STF_Name,STF_SalePrice,STF_GRP) values(20,'چای',12500,11)"));
    picked.clear();
    pages = std::make_unique<GoodsPages>();
    pages->onGoodsPressed = [this](qint64 id) { picked << id; };
    pages->resize(304, 400);  // client width 300: buttons of 70 pixels, 4 to a row
    pages->show();
    pages->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pages.get()));
    pages->fetchScrollBoxBtns(Db());
}

void TestGoodsPages::cleanup() {
    pages.reset();
    CloseThreadConnection();
    tmp.reset();
}

void TestGoodsPages::rowsFillFromTheRightNewestFirst() {
    GoodsGrid* grid = pages->gridOf(0);
    const int width = pages->contentsRect().width() - 4;
    const desk::GoodsButtonGrid layout = desk::GoodsButtonLayout(width);
    GoodsGridModel* goods = grid->goods();
    QCOMPARE(goods->count(), 7);  // the goods without a price is not there
    QCOMPARE(goods->keyAt(0), qint64(7));
    QCOMPARE(goods->nameAt(0), QStringLiteral("کالا 7"));
    QCOMPARE(goods->noteAt(0), QStringLiteral("7,500"));
    const int viewRight = grid->viewport()->width();
    for (int i = 0; i < goods->count(); ++i) {
        const QRect r = grid->goodsRect(i);
        QCOMPARE(r.size(), QSize(layout.size, layout.size));
        // Column 0 at the right edge, each next one a button further left; a new row below.
        QCOMPARE(r.right() + 1, viewRight - layout.left(i));
        QCOMPARE(r.top(), layout.top(i));
    }
    // The cells after the last goods are no buttons.
    QCOMPARE(goods->cellOf(goods->count()), QModelIndex());
    QCOMPARE(goods->goodsAt(goods->index(1, layout.perRow - 1)), -1);
    QVERIFY(!grid->grab().isNull());
}

void TestGoodsPages::clickPicksOnlyWhereItWasLetGo() {
    GoodsGrid* grid = pages->gridOf(0);
    QWidget* vp = grid->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, grid->goodsRect(2).center());
    QTest::mouseClick(vp, Qt::LeftButton, {}, grid->goodsRect(2).center());
    QCOMPARE(picked, (QList<qint64>{5, 5}));
    // Pressed on one goods, let go on another: no pick, as with a button.
    QTest::mousePress(vp, Qt::LeftButton, {}, grid->goodsRect(0).center());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, grid->goodsRect(1).center());
    // The empty end of the last row and a right click pick nothing.
    const QRect last = grid->goodsRect(6);
    QTest::mouseClick(vp, Qt::LeftButton, {}, last.center() - QPoint(last.width(), 0));
    QTest::mouseClick(vp, Qt::RightButton, {}, grid->goodsRect(3).center());
    QCOMPARE(picked, (QList<qint64>{5, 5}));
}

void TestGoodsPages::keysMoveAndPick() {
    GoodsGrid* grid = pages->gridOf(0);
    grid->setFocus();
    grid->setCurrentIndex(grid->goods()->cellOf(0));
    QTest::keyClick(grid, Qt::Key_Return);
    // Right to left: the key pointing left moves to the next goods; Down to the row below.
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(picked, (QList<qint64>{7, 6, 2}));
    // Enter stays with the grid rather than moving the focus on.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
}

void TestGoodsPages::pagesFillWhenFirstShownAndRebuildAfresh() {
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(1), QStringLiteral("نوشیدنی"));
    QVERIFY(!pages->isBuilt(1));
    QCOMPARE(pages->gridOf(1)->goods()->count(), 0);
    pages->setCurrentIndex(1);
    QCOMPARE(pages->gridOf(1)->goods()->count(), 1);
    QCOMPARE(pages->gridOf(1)->goods()->noteAt(0), QStringLiteral("12,500"));
    // A rebuild reads the goods again (a price set to 0 takes the goods off its page).
    Exec(Db(), QStringLiteral("update Stuff set STF_SalePrice = 0 where ID = 7"));
    pages->fetchScrollBoxBtns(Db());
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(pages->gridOf(0)->goods()->count(), 6);
    QCOMPARE(pages->gridOf(0)->goods()->keyAt(0), qint64(6));
    pages->buildAllPages();
    QCOMPARE(pages->gridOf(1)->goods()->count(), 1);
}

void TestGoodsPages::longGroupComesInPartsAsItIsScrolled() {
    constexpr int kMore = GoodsGridModel::kPart + 500;
    {
        WriteTransaction tx;
        QSqlQuery ins = Prepare(tx.db(), QStringLiteral("insert into Stuff(ID,STF_Name,STF_SalePrice,STF_GRP) values(:i,'ب',10,11)"));
        for (int i = 0; i < kMore; ++i) {
            ins.bindValue(QStringLiteral(":i"), 1000 + i);
            ExecPrepared(ins);
        }
        tx.commit();
    }
    pages->setCurrentIndex(1);
    GoodsGrid* grid = pages->gridOf(1);
    GoodsGridModel* goods = grid->goods();
    QCOMPARE(goods->count(), GoodsGridModel::kPart);
    QCOMPARE(goods->keyAt(0), qint64(1000 + kMore - 1));
    QVERIFY(goods->canFetchMore({}));
    grid->scrollToBottom();
    QCOMPARE(goods->count(), kMore + 1);  // the rest, down to the group's first goods
    QCOMPARE(goods->keyAt(GoodsGridModel::kPart), qint64(1000 + kMore - 1 - GoodsGridModel::kPart));
    QCOMPARE(goods->keyAt(kMore), qint64(20));
    QVERIFY(!goods->canFetchMore({}));
    grid->scrollToBottom();
    QCOMPARE(goods->count(), kMore + 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->goodsRect(kMore).center());
    QCOMPARE(picked, QList<qint64>{20});
}

QTEST_MAIN(TestGoodsPages)
#include "test_goodspages.moc"
