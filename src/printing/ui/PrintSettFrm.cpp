/*
 * A dialog for editing print routing rows. Each row holds a printer, a copy count, a template
 * file, a print name and a goods group, and all rows are read from and written to the store
 * through the printing functions. A single main button both adds and deletes: its dynamic property
 * "tag" is 0 for add and 1 for delete. Picking a grid row by click or arrow key switches it to
 * delete, and every delete attempt switches it back to add. Each time the dialog is shown,
 * FormShow refills the printers, the goods groups and the grid, so changes made elsewhere appear
 * on the next show.
 */
#include "printing/ui/PrintSettFrm.h"

#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "desk/StoreFailure.h"
#include "printing/PrintJob.h"
#include "printing/PrintSettings.h"
#include "printing/ReceiptFill.h"
#include "store/Database.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tolka {

namespace {
// Both captions start with (Enter) because keyPressEvent turns Enter into a press of the main
// button in whichever mode it is in.
const char* kAddCaption = "(Enter) اضافه به لیست";
const char* kDeleteCaption = "(Enter) حذف از لیست";
}  // namespace

TPrintSettFrm::TPrintSettFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PrintSettFrm"));
    setWindowTitle(QStringLiteral("تنظیمات چاپ"));
    setWindowFlag(Qt::Tool);
    setLayoutDirection(Qt::RightToLeft);
    resize(782, 394);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // Copies are limited to 1 through 5, and the value goes straight to AddPrinterRow.
    SpinEdit1->setRange(1, 5);
    SpinEdit1->setValue(1);
    PrintFile = new QLineEdit(this);
    PrintFile->setObjectName(QStringLiteral("PrintFile"));
    PrintFile->setPlaceholderText(QStringLiteral("خالی = پیشفرض"));
    PrintFile->setToolTip(QStringLiteral("خالی = پیشفرض"));
    PrintName = new QLineEdit(this);
    PrintName->setObjectName(QStringLiteral("PrintName"));
    PrintName->setPlaceholderText(QStringLiteral("خالی = پیشفرض"));
    PrintName->setToolTip(QStringLiteral("خالی = پیشفرض"));
    MyDBLookupComboBoxStuffGrp = new QComboBox(this);
    MyDBLookupComboBoxStuffGrp->setObjectName(QStringLiteral("MyDBLookupComboBoxStuffGrp"));
    // The filter lets the Delete key clear the group choice; see eventFilter.
    MyDBLookupComboBoxStuffGrp->installEventFilter(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("چاپگر:"), ComboBox1);
    form->addRow(QStringLiteral("تعداد:"), SpinEdit1);
    form->addRow(QStringLiteral("نام فایل:"), PrintFile);
    form->addRow(QStringLiteral("نام چاپ:"), PrintName);
    form->addRow(QStringLiteral("گروه کالا:"), MyDBLookupComboBoxStuffGrp);

    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("(Esc) بستن"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    // Starts in add mode (tag 0) before any click can reach BitBtn1Click.
    setAddMode();
    connect(BitBtn1, &QPushButton::clicked, this, &TPrintSettFrm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    DBGrid1 = new QTableWidget(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setColumnCount(5);
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("چاپگر"), QStringLiteral("تعداد"), QStringLiteral("نام فایل"),
                                        QStringLiteral("نام چاپ"), QStringLiteral("گروه کالا")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Filtered so that Up and Down keys also switch the button to delete mode, as a click does.
    DBGrid1->installEventFilter(this);
    connect(DBGrid1, &QTableWidget::cellClicked, this, [this] { PrinterViewCell(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addLayout(buttons);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addWidget(DBGrid1, 3);
}

void TPrintSettFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TPrintSettFrm::FormShow() {
    ComboBox1->clear();
    ComboBox1->addItems(printing::InstalledPrinters());
    // Index -1 leaves no printer chosen, so an add without a choice sends an empty name that
    // AddPrinterRow can refuse, pointing back at this box.
    ComboBox1->setCurrentIndex(-1);
    MyDBLookupComboBoxStuffGrp->clear();
    try {
        // Each group's id is kept as item data. If loading fails, the error is logged and the rows
        // are still loaded below.
        for (const auto& [id, name] : printing::LoadGoodsGroups()) MyDBLookupComboBoxStuffGrp->addItem(name, id);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("TPrintSettFrm.FormShow> ") + e.text());
    }
    MyDBLookupComboBoxStuffGrp->setCurrentIndex(-1);
    reloadRows();
    DBGrid1->setColumnWidth(0, 320);
}

void TPrintSettFrm::reloadRows() {
    DBGrid1->setRowCount(0);
    QList<printing::PrinterRowView> rows;
    try {
        rows = printing::LoadPrinterRows();
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("TPrintSettFrm> ") + e.text());
    }
    // On a store error rows stays empty, so the grid is left with no rows rather than stale ones.
    DBGrid1->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const QStringList cells{r.printerName, QString::number(r.printCount), r.printFile, r.printName, r.groupName};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Every cell of a row carries the row's id, so the delete path can read it from column
            // 0 of whichever row is current.
            item->setData(Qt::UserRole, r.id);
            DBGrid1->setItem(i, c, item);
        }
    }
}

void TPrintSettFrm::setAddMode() {
    BitBtn1->setProperty("tag", 0);
    BitBtn1->setText(QString::fromUtf8(kAddCaption));
}

void TPrintSettFrm::PrinterViewCell() {
    // With no rows there is nothing to delete, so the button stays in add mode.
    if (DBGrid1->rowCount() == 0) return;
    BitBtn1->setProperty("tag", 1);
    BitBtn1->setText(QString::fromUtf8(kDeleteCaption));
}

void TPrintSettFrm::BitBtn1Click() {
    GuardStoreStep(this, "BitBtn1Click", [&] {
        if (BitBtn1->property("tag").toInt() == 1) {
            const bool yes = ShowMessageBox(QStringLiteral("مایل به حذف می باشید؟"), QStringLiteral("هشدار"), true, true, MsgWarning);
            // Back to add mode whatever the answer, so the next Enter adds unless a row is picked
            // again.
            setAddMode();
            // With no current row, row 0 is used. item(row, 0) is null only when that row does not
            // exist, for example after the grid was emptied.
            const int row = DBGrid1->currentRow() >= 0 ? DBGrid1->currentRow() : 0;
            if (yes && DBGrid1->item(row, 0)) {
                printing::DeletePrinterRow(DBGrid1->item(row, 0)->data(Qt::UserRole).toLongLong());
                reloadRows();
            }
            return;
        }
        // No chosen group (including after Delete in the group box) is sent as -1.
        const QVariant group = MyDBLookupComboBoxStuffGrp->currentIndex() >= 0 ? MyDBLookupComboBoxStuffGrp->currentData() : QVariant();
        const auto out = printing::AddPrinterRow(ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString(),
                                                 SpinEdit1->value(), PrintFile->text(), PrintName->text(),
                                                 group.isValid() ? group.toLongLong() : -1, printing::ReportsDir());
        // On refusal the toast gives the reason and focus goes to the field AddPrinterRow named.
        // The form keeps its values so they can be corrected.
        if (!out.added) {
            ShowMyToast(4, out.toast);
            if (out.focus == printing::SettField::Printer) ComboBox1->setFocus();
            if (out.focus == printing::SettField::File) {
                PrintFile->setFocus();
                PrintFile->selectAll();
            }
            return;
        }
        // Only the grid is reloaded; the form keeps its entries for adding similar rows.
        reloadRows();
    });
}

void TPrintSettFrm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter on a button presses that button: the close button closes, it does not save.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b != BitBtn1) {
            b->click();
            return;
        }
        // Enter in the edits, the combos or the grid presses the main button in its current mode.
        BitBtn1->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TPrintSettFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MyDBLookupComboBoxStuffGrp && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        MyDBLookupComboBoxStuffGrp->setCurrentIndex(-1);  // no group
        // Returning true consumes the key, so the combo never sees this Delete.
        return true;
    }
    // Acted on at release, when the grid has already moved its current row.
    if (watched == DBGrid1 && event->type() == QEvent::KeyRelease) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Up || k == Qt::Key_Down) PrinterViewCell();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
