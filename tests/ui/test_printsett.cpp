// The print settings dialog by keys and clicks, against a real print system's printer list.
#include "../unit/printing/PrintQueues.h"
#include "printing/PrintSettings.h"
#include "printing/ui/PrintSettingsDialog.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "support/TempDb.h"
#include "support/WhenModal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <memory>

using namespace tolka;

class TestPrintSett : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { queues = std::make_unique<test::PrintQueues>(); }
    void cleanupTestCase() { queues.reset(); }
    void init();
    void cleanup() {
        sink.reset();
        tmp.reset();
    }
    void refusalsThenRowsAdded();
    void deleteAsksAndReturnsToAddMode();
    void enterOnTheCloseButtonCloses();
    void latinDigitsAreAPrintSetting();

private:
    struct Ui {
        QComboBox* printer;
        QSpinBox* copies;
        QLineEdit* file;
        QLineEdit* name;
        QComboBox* group;
        QPushButton* main;
        QTableWidget* grid;
    };
    Ui open(PrintSettingsDialog& f);
    QStringList toasts() const {
        QStringList out;
        for (const auto& m : sink->messages())
            if (m.toast) out << m.text;
        return out;
    }
    std::unique_ptr<test::PrintQueues> queues;
    std::unique_ptr<test::TempDb> tmp;
    std::unique_ptr<test::RecordingSink> sink;
};

void TestPrintSett::init() {
    tmp = std::make_unique<test::TempDb>();
    sink = std::make_unique<test::RecordingSink>();
    QDir().mkpath(tmp->dir() + QStringLiteral("Reports"));
    // Two goods groups, a unit and a sub-group: rows of the same table.
    Exec(Db(), QStringLiteral("insert into StuffDetails(ID, STFD_Name, STFD_Typ, STFD_MainGRP, STFD_Sec1GRP) values "
                              "(5, 'آشپزخانه', 8, -1, -1), (7, 'بار', 8, -1, -1), (9, 'عدد', 1, -1, -1), (11, 'کباب ها', 8, 5, -1)"));
}

TestPrintSett::Ui TestPrintSett::open(PrintSettingsDialog& f) {
    f.show();
    f.activateWindow();
    [&] { QVERIFY(QTest::qWaitForWindowActive(&f)); }();
    Ui ui{f.findChild<QComboBox*>(QStringLiteral("printerCombo")), f.findChild<QSpinBox*>(QStringLiteral("copiesSpin")),
          f.findChild<QLineEdit*>(QStringLiteral("templateFileEdit")), f.findChild<QLineEdit*>(QStringLiteral("printNameEdit")),
          f.findChild<QComboBox*>(QStringLiteral("goodsGroupCombo")), f.findChild<QPushButton*>(QStringLiteral("addDeleteButton")),
          f.findChild<QTableWidget*>(QStringLiteral("routingGrid"))};
    // Without a print system on this machine the list is filled as an installed printer would.
    if (!queues->usesCups() && ui.printer->findText(QStringLiteral("kitchen")) < 0) ui.printer->addItem(QStringLiteral("kitchen"));
    return ui;
}

void TestPrintSett::refusalsThenRowsAdded() {
    PrintSettingsDialog f;
    Ui ui = open(f);
    QVERIFY(ui.printer->findText(QStringLiteral("kitchen")) >= 0);
    QCOMPARE(ui.main->text(), QStringLiteral("(Enter) اضافه به لیست"));
    // Only the goods groups the desk shows are offered.
    QStringList groups;
    for (int i = 0; i < ui.group->count(); ++i) groups << ui.group->itemText(i);
    QCOMPARE(groups, (QStringList{QStringLiteral("آشپزخانه"), QStringLiteral("بار")}));

    QTest::keyClick(&f, Qt::Key_Return);
    QCOMPARE(toasts(), QStringList{QStringLiteral("لطفا چاپگر را انتخاب نمایید")});
    QCOMPARE(ui.grid->rowCount(), 0);

    ui.printer->setCurrentText(QStringLiteral("kitchen"));
    ui.file->setText(QStringLiteral(" Kitchen "));
    QTest::keyClick(&f, Qt::Key_Return);
    QCOMPARE(toasts().last(), QStringLiteral("فایل وارد شده پیدا نشد"));
    QCOMPARE(ui.file->selectedText(), QStringLiteral(" Kitchen "));
    QCOMPARE(ui.grid->rowCount(), 0);

    // Once the file is there the same entry is added, with the group chosen.
    QVERIFY(QFile::copy(QStringLiteral(TOLKA_REPORTS_SRC "/Kitchen.tfr"), tmp->dir() + QStringLiteral("Reports/Kitchen.tfr")));
    ui.copies->setValue(2);
    ui.group->setCurrentIndex(ui.group->findText(QStringLiteral("آشپزخانه")));
    QTest::keyClick(&f, Qt::Key_Return);
    QCOMPARE(ui.grid->rowCount(), 1);

    // The same printer again with no group (Delete clears it) and no template: both rows kept.
    ui.file->clear();
    ui.name->setText(QStringLiteral("صندوق"));
    ui.group->setFocus();
    QTest::keyClick(ui.group, Qt::Key_Delete);
    QCOMPARE(ui.group->currentIndex(), -1);
    QTest::keyClick(&f, Qt::Key_Return);
    QCOMPARE(ui.grid->rowCount(), 2);

    const auto rows = printing::LoadPrinterRows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].printFile, QString());
    QCOMPARE(rows[0].groupId, -1);
    QCOMPARE(rows[0].printName, QStringLiteral("صندوق"));
    QCOMPARE(rows[1].printFile, QStringLiteral("Kitchen"));
    QCOMPARE(rows[1].printCount, 2);
    QCOMPARE(rows[1].groupId, 5);
    QCOMPARE(ui.grid->item(1, 4)->text(), QStringLiteral("آشپزخانه"));
    QCOMPARE(ui.grid->item(0, 0)->text(), QStringLiteral("kitchen"));
}

// Enter on the focused close button presses it: the dialog closes and no row is added.
void TestPrintSett::enterOnTheCloseButtonCloses() {
    PrintSettingsDialog f;
    Ui ui = open(f);
    ui.printer->setCurrentText(QStringLiteral("kitchen"));
    auto* close = f.findChild<QPushButton*>(QStringLiteral("closeButton"));
    QVERIFY(close);
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Return);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Rejected));
    QCOMPARE(printing::LoadPrinterRows().size(), 0);
}

void TestPrintSett::deleteAsksAndReturnsToAddMode() {
    Exec(Db(), QStringLiteral("insert into Printers(PrinterName, PrintCount, PrintFile, PrintName, StuffGrpID) values "
                              "('kitchen', 1, '', '', 5), ('counter', 1, '', '', -1)"));
    PrintSettingsDialog f;
    Ui ui = open(f);
    QCOMPARE(ui.grid->rowCount(), 2);
    for (bool answer : {false, true}) {
        ui.grid->setCurrentCell(0, 0);
        QTest::mouseClick(ui.grid->viewport(), Qt::LeftButton, {}, ui.grid->visualItemRect(ui.grid->item(0, 0)).center());
        QCOMPARE(ui.main->text(), QStringLiteral("(Enter) حذف از لیست"));
        sink->answer = answer;
        QTest::keyClick(&f, Qt::Key_Return);
        const auto asked = sink->messages().last();
        QCOMPARE(asked.text, QStringLiteral("مایل به حذف می باشید؟"));
        QCOMPARE(asked.caption, QStringLiteral("هشدار"));
        QCOMPARE(asked.kind, 2);
        QCOMPARE(ui.main->text(), QStringLiteral("(Enter) اضافه به لیست"));
        QCOMPARE(ui.grid->rowCount(), answer ? 1 : 2);
    }
    // The newest row is listed first, so the counter row went.
    QCOMPARE(printing::LoadPrinterRows().first().printerName, QStringLiteral("kitchen"));
}

// Persian digits until the cashier ticks Latin ones; the choice is kept with the terminal's
// settings (Config.ini) and shown again the next time, and Space on the box toggles it.
void TestPrintSett::latinDigitsAreAPrintSetting() {
    QVERIFY(!printing::PrintLatinDigits());
    for (bool latin : {true, false}) {
        PrintSettingsDialog f;
        open(f);
        auto* box = f.findChild<QCheckBox*>(QStringLiteral("latinDigitsCheck"));
        QVERIFY(box);
        QCOMPARE(box->isChecked(), !latin);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(printing::PrintLatinDigits(), latin);
        QCOMPARE(ReadConfigValue(ConfigIniPath(), QStringLiteral("PrintLatinDigits")), latin ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(printing::LoadPrinterRows().size(), 0);  // no routing row for it
        f.close();
    }
}

QTEST_MAIN(TestPrintSett)
#include "test_printsett.moc"
