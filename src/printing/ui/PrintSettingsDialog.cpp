/*
 * A dialog for the print routing rows (printer, copies, template file, print name, goods group)
 * stored per terminal, plus a check for printing digits in Latin form. The rows come from
 * LoadPrinterRows and are changed through AddPrinterRow and DeletePrinterRow. One main button does
 * both: its "tag" property is 0 to add and 1 to delete. A grid click or Up/Down arrow sets it to
 * 1, and each delete attempt resets it to 0. FormShow runs on every show and rebuilds the printer
 * list, the goods groups, the digits check and the grid from current data. The digits check writes
 * its setting as soon as it is toggled, separately from the add and delete flow.
 */
#include "printing/ui/PrintSettingsDialog.h"
#include "common/StoredName.h"

#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "desk/StoreFailure.h"
#include "printing/PrintJob.h"
#include "printing/PrintSettings.h"
#include "printing/ReceiptFill.h"
#include "store/Database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tolka {

namespace {
const char* kAddCaption = "(Enter) اضافه به لیست";
const char* kDeleteCaption = "(Enter) حذف از لیست";
}  // namespace

PrintSettingsDialog::PrintSettingsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PrintSettingsDialog"));
    // Stored under PrintSettFrm, a name different from its object name.
    SetStoredName(this, QStringLiteral("PrintSettFrm"));
    setWindowTitle(QStringLiteral("تنظیمات چاپ"));
    setWindowFlag(Qt::Tool);
    setLayoutDirection(Qt::RightToLeft);
    resize(782, 394);

    printerCombo = new QComboBox(this);
    printerCombo->setObjectName(QStringLiteral("printerCombo"));
    copiesSpin = new QSpinBox(this);
    copiesSpin->setObjectName(QStringLiteral("copiesSpin"));
    // Copies range from 1 to 5 and pass unchanged to AddPrinterRow.
    copiesSpin->setRange(1, 5);
    copiesSpin->setValue(1);
    templateFileEdit = new QLineEdit(this);
    templateFileEdit->setObjectName(QStringLiteral("templateFileEdit"));
    templateFileEdit->setPlaceholderText(QStringLiteral("خالی = پیشفرض"));
    templateFileEdit->setToolTip(QStringLiteral("خالی = پیشفرض"));
    printNameEdit = new QLineEdit(this);
    printNameEdit->setObjectName(QStringLiteral("printNameEdit"));
    printNameEdit->setPlaceholderText(QStringLiteral("خالی = پیشفرض"));
    printNameEdit->setToolTip(QStringLiteral("خالی = پیشفرض"));
    goodsGroupCombo = new QComboBox(this);
    goodsGroupCombo->setObjectName(QStringLiteral("goodsGroupCombo"));
    // Watched so that Delete can clear the group, leaving the row for any group.
    goodsGroupCombo->installEventFilter(this);

    // Applies to every paper of this terminal at once, as the routing rows do.
    latinDigitsCheck = new QCheckBox(QStringLiteral("چاپ اعداد با ارقام لاتین"), this);
    latinDigitsCheck->setObjectName(QStringLiteral("latinDigitsCheck"));
    latinDigitsCheck->setToolTip(QStringLiteral("خالی = ارقام فارسی در همه چاپ ها"));
    // Saved on each toggle with no confirm step. FormShow blocks this signal while it loads the
    // stored value.
    connect(latinDigitsCheck, &QCheckBox::toggled, this, [](bool latin) { printing::SetPrintLatinDigits(latin); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("چاپگر:"), printerCombo);
    form->addRow(QStringLiteral("تعداد:"), copiesSpin);
    form->addRow(QStringLiteral("نام فایل:"), templateFileEdit);
    form->addRow(QStringLiteral("نام چاپ:"), printNameEdit);
    form->addRow(QStringLiteral("گروه کالا:"), goodsGroupCombo);
    // A row with no label, so the check spans the form's width.
    form->addRow(latinDigitsCheck);

    addDeleteButton = new QPushButton(this);
    addDeleteButton->setObjectName(QStringLiteral("addDeleteButton"));
    addDeleteButton->setAutoDefault(false);
    closeButton = new QPushButton(QStringLiteral("(Esc) بستن"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);
    // Sets tag 0 and the add caption before the button is connected, so the first press adds.
    setAddMode();
    connect(addDeleteButton, &QPushButton::clicked, this, &PrintSettingsDialog::AddDeleteClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    routingGrid = new QTableWidget(this);
    routingGrid->setObjectName(QStringLiteral("routingGrid"));
    routingGrid->setColumnCount(5);
    routingGrid->setHorizontalHeaderLabels({QStringLiteral("چاپگر"), QStringLiteral("تعداد"), QStringLiteral("نام فایل"),
                                        QStringLiteral("نام چاپ"), QStringLiteral("گروه کالا")});
    routingGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    routingGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    routingGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Watched for Up and Down releases, which pick a row the way a click does.
    routingGrid->installEventFilter(this);
    connect(routingGrid, &QTableWidget::cellClicked, this, [this] { PrinterViewCell(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addDeleteButton);
    buttons->addWidget(closeButton);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addLayout(buttons);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addWidget(routingGrid, 3);
}

void PrintSettingsDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void PrintSettingsDialog::FormShow() {
    printerCombo->clear();
    printerCombo->addItems(printing::InstalledPrinters());
    // Index -1 means no printer; the add path then sends an empty name and AddPrinterRow can
    // refuse it, pointing focus back here.
    printerCombo->setCurrentIndex(-1);
    goodsGroupCombo->clear();
    try {
        // Goods group ids ride along as item data and are read back by currentData in
        // AddDeleteClick.
        for (const auto& [id, name] : printing::LoadGoodsGroups()) goodsGroupCombo->addItem(name, id);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("TPrintSettFrm.FormShow> ") + e.text());
    }
    goodsGroupCombo->setCurrentIndex(-1);
    {
        // Without the blocker, showing the stored value would fire toggled and write the same
        // value straight back through SetPrintLatinDigits.
        const QSignalBlocker quiet(latinDigitsCheck);
        latinDigitsCheck->setChecked(printing::PrintLatinDigits());
    }
    reloadRows();
    routingGrid->setColumnWidth(0, 320);
}

void PrintSettingsDialog::reloadRows() {
    routingGrid->setRowCount(0);
    QList<printing::PrinterRowView> rows;
    try {
        rows = printing::LoadPrinterRows();
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("TPrintSettFrm> ") + e.text());
    }
    // After a store error rows is empty, so the grid ends with zero rows.
    routingGrid->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const QStringList cells{r.printerName, QString::number(r.printCount), r.printFile, r.printName, r.groupName};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The row id is stored in every cell; the delete path reads it from column 0 of the
            // current row.
            item->setData(Qt::UserRole, r.id);
            routingGrid->setItem(i, c, item);
        }
    }
}

void PrintSettingsDialog::setAddMode() {
    addDeleteButton->setProperty("tag", 0);
    addDeleteButton->setText(QString::fromUtf8(kAddCaption));
}

void PrintSettingsDialog::PrinterViewCell() {
    // An empty grid leaves the button in add mode, since there is no row to delete.
    if (routingGrid->rowCount() == 0) return;
    addDeleteButton->setProperty("tag", 1);
    addDeleteButton->setText(QString::fromUtf8(kDeleteCaption));
}

void PrintSettingsDialog::AddDeleteClick() {
    GuardStoreStep(this, "BitBtn1Click", [&] {
        if (addDeleteButton->property("tag").toInt() == 1) {
            const bool yes = ShowMessageBox(QStringLiteral("مایل به حذف می باشید؟"), QStringLiteral("هشدار"), true, true, MsgWarning);
            // Reset to add mode before the store call, so a failed or declined delete still leaves
            // the button adding.
            setAddMode();
            // Falls back to row 0 when the grid has no current row; the null check below covers a
            // grid with no row 0.
            const int row = routingGrid->currentRow() >= 0 ? routingGrid->currentRow() : 0;
            if (yes && routingGrid->item(row, 0)) {
                printing::DeletePrinterRow(routingGrid->item(row, 0)->data(Qt::UserRole).toLongLong());
                reloadRows();
            }
            return;
        }
        // With no group chosen the id sent is -1; an invalid QVariant marks that case.
        const QVariant group = goodsGroupCombo->currentIndex() >= 0 ? goodsGroupCombo->currentData() : QVariant();
        const auto out = printing::AddPrinterRow(printerCombo->currentIndex() >= 0 ? printerCombo->currentText() : QString(),
                                                 copiesSpin->value(), templateFileEdit->text(), printNameEdit->text(),
                                                 group.isValid() ? group.toLongLong() : -1, printing::ReportsDir());
        // A refused row shows the toast from AddPrinterRow and moves focus to the named field,
        // selecting the file name so it can be retyped.
        if (!out.added) {
            ShowMyToast(4, out.toast);
            if (out.focus == printing::SettField::Printer) printerCombo->setFocus();
            if (out.focus == printing::SettField::File) {
                templateFileEdit->setFocus();
                templateFileEdit->selectAll();
            }
            return;
        }
        // On success only the grid is refreshed; the form keeps its values.
        reloadRows();
    });
}

void PrintSettingsDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter on a button presses that button: the close button closes, it does not save.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b != addDeleteButton) {
            b->click();
            return;
        }
        // Enter from an edit, a combo or the grid acts as the main button in its present mode.
        addDeleteButton->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool PrintSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == goodsGroupCombo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        goodsGroupCombo->setCurrentIndex(-1);  // no group
        // Consumed, so the combo does not also act on Delete.
        return true;
    }
    // Release, not press, so the grid's current row has already moved when delete mode is set.
    if (watched == routingGrid && event->type() == QEvent::KeyRelease) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Up || k == Qt::Key_Down) PrinterViewCell();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
