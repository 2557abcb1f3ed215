// The recent-factors dialog: what its grid shows of each channel's factors, and that the grid and
// its columns stay inside the dialog.
#include "common/Jalali.h"
#include "common/ui/AppFont.h"
#include "common/ui/MoneyEdit.h"
#include "dialogs/ui/RecentFactorsDialog.h"
#include "store/Database.h"
#include "store/SettingsCache.h"
#include "support/TempDb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QtTest>

using namespace tolka;

class TestRecentFactors : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { LoadBundledFonts(); }  // the program's font, as wide as it is
    void init();
    void cleanup();

    void sendTypeNamesEveryChannel();
    void theGridStaysInsideTheDialog();
    void aMinusStandsLeftOfTheDigitsInGridAndBoxes();

private:
    QString cell(RecentFactorsDialog& f, int row, const QString& title) const {
        QAbstractItemModel* m = f.factorsGrid->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == title) return m->index(row, c).data().toString();
        return QStringLiteral("<no column %1>").arg(title);
    }

    std::unique_ptr<tolka::test::TempDb> tmp;
    std::unique_ptr<tolka::test::RecordingSink> sink;
};

void TestRecentFactors::init() {
    tmp = std::make_unique<tolka::test::TempDb>();
    sink = std::make_unique<tolka::test::RecordingSink>();
    Settings().replace(SettingsValues{});
    Exec(Db(), QStringLiteral("insert into Customers(ID,DTD_Name,DTD_FullCode) values(1,'مشتری عمومی','1001')"));
    // Newest first: a web factor, a waiter's order, a desk sale sent out.
    Exec(Db(), QStringLiteral("insert into Factor(ID,FC_FactorType,FC_FactorNo,FC_FishNo,FC_DateStr,FC_DateCreated,"
                              "FC_TimeCreated,FC_AccCode,FC_SumPrice,FC_NaghdSum,FC_SendType,factorSaveTyp,FC_Des,updStatus) values"
                              "(1,1,101,1,:d,:d,'09:12:40','1001',35402500,35402500,2,0,'بدون پیاز',1),"
                              "(2,1,102,2,:d,:d,'09:31:05','1001',1870000,0,0,2,'',1),"
                              "(3,1,103,3,:d,:d,'10:02:17','1001',-12650000,0,0,1,'',1)"),
         {{"d", TodayJalali()}});
}

void TestRecentFactors::cleanup() {
    sink.reset();
    tmp.reset();
}

void TestRecentFactors::sendTypeNamesEveryChannel() {
    RecentFactorsDialog f(0);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.rowCount(), 3);
    QCOMPARE(cell(f, 0, QStringLiteral("نوع ارسال")), QStringLiteral("وسک آنلاین"));  // the web drafts
    QCOMPARE(cell(f, 1, QStringLiteral("نوع ارسال")), QStringLiteral("گارسون"));
    QCOMPARE(cell(f, 2, QStringLiteral("نوع ارسال")), QStringLiteral("بیرون بر"));   // the desk's choice
}

// At its own size and on a 1366×768 screen the grid ends inside the dialog and its columns fit
// it: nothing of a factor the cashier reads is cut or needs scrolling sideways (the other columns
// wait in the column menu).
void TestRecentFactors::theGridStaysInsideTheDialog() {
    QFile::remove(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("GridSettings.ini")));
    RecentFactorsDialog f(0);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    for (const QSize size : {f.size(), QSize(1366, 768)}) {
        f.resize(size);
        QCoreApplication::processEvents();
        const QRect grid(f.factorsGrid->mapTo(&f, QPoint(0, 0)), f.factorsGrid->size());
        QVERIFY(f.rect().contains(grid));
        if (qEnvironmentVariableIsSet("TOLKA_SHOTS"))
            f.grab().save(qEnvironmentVariable("TOLKA_SHOTS") + QStringLiteral("/recent-factors-%1.png").arg(size.width()));
        QHeaderView* header = f.factorsGrid->horizontalHeader();
        QVERIFY2(header->length() <= f.factorsGrid->viewport()->width(),
                 qPrintable(QStringLiteral("columns %1 wide in %2").arg(header->length()).arg(f.factorsGrid->viewport()->width())));
    }
}

namespace {

// Where the minus of an amount text is drawn, in a paragraph of `direction`: left of the digits?
bool minusLeftOfDigits(const QString& text, Qt::LayoutDirection direction) {
    const int minus = int(text.indexOf(QLatin1Char('-')));
    if (minus < 0) return false;
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    layout.endLayout();
    // The left edge of each glyph: the minus's and the first digit's.
    const auto leftOf = [&](int at) { return std::min(line.cursorToX(at), line.cursorToX(at + 1)); };
    return leftOf(minus) < leftOf(minus + 1);
}

}  // namespace

// A negative amount reads the same in the grid (right to left) and in the amount boxes.
void TestRecentFactors::aMinusStandsLeftOfTheDigitsInGridAndBoxes() {
    RecentFactorsDialog f(0);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QAbstractItemModel* m = f.factorsGrid->model();
    int remain = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("مانده")) remain = c;
    QVERIFY(remain >= 0);
    auto* cells = qobject_cast<QStyledItemDelegate*>(f.factorsGrid->itemDelegate());
    QVERIFY(cells);
    const QString cell = cells->displayText(m->index(0, remain).data(), QLocale());
    QVERIFY2(cell.contains(QStringLiteral("12,650,000")), qPrintable(cell));
    QVERIFY2(minusLeftOfDigits(cell, f.factorsGrid->layoutDirection()), "the grid's minus");
    const QString box = f.unpaidSumEdit->text();
    QVERIFY2(box.contains(QLatin1Char('-')), qPrintable(box));
    QVERIFY2(minusLeftOfDigits(box, f.unpaidSumEdit->layoutDirection()), "the box's minus");
}

QTEST_MAIN(TestRecentFactors)
#include "test_recent_factors.moc"
