/*
 * Shows the given goods in a read-only grid of code, name, sale price and stock, where one row can
 * be selected, and returns the row the user picks. The constructor copies the list and fills one
 * model row per goods in the same order, so a grid row number is also an index into goods_, which
 * current() relies on. Enter, Return or a double click accepts; Escape rejects.
 */
#include "dialogs/ui/BarcodeChoiceDialog.h"
#include "common/StoredName.h"

#include "common/Amounts.h"
#include "desk/DisplayFormats.h"
#include "common/ui/AmountCells.h"
#include "common/ui/EnterAsTab.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace tolka {

BarcodeChoiceDialog::BarcodeChoiceDialog(const QList<desk::GoodsRow>& goods, QWidget* parent)
    : QDialog(parent), goods_(goods) {
    setObjectName(QStringLiteral("BarcodeChoiceDialog"));
    SetStoredName(this, QStringLiteral("SelectBarcodeFrm"));
    setWindowTitle(QStringLiteral("انتخاب کالا"));
    setLayoutDirection(Qt::RightToLeft);
    resize(667, 256);

    model_ = new QStandardItemModel(static_cast<int>(goods_.size()), 4, this);
    model_->setHorizontalHeaderLabels(
        {QStringLiteral("کد کالا"), QStringLiteral("نام کالا"), QStringLiteral("قیمت"), QStringLiteral("موجودی")});
    for (int r = 0; r < goods_.size(); ++r) {
        const desk::GoodsRow& g = goods_.at(r);
        model_->setItem(r, 0, new QStandardItem(g.STF_Code));
        model_->setItem(r, 1, new QStandardItem(g.STF_Name));
        model_->setItem(r, 2, new QStandardItem(desk::FormatAmount(g.STF_SalePrice)));
        model_->setItem(r, 3, new QStandardItem(desk::FormatCount(g.STF_Remain)));
    }
    barcodesGrid = new QTableView(this);
    barcodesGrid->setObjectName(QStringLiteral("barcodesGrid"));
    barcodesGrid->setModel(model_);
    barcodesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    barcodesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    barcodesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    barcodesGrid->verticalHeader()->hide();
    PlaceAmountSigns(barcodesGrid);
    barcodesGrid->setColumnWidth(0, 65);
    barcodesGrid->setColumnWidth(1, 300);
    // Starting on the first row lets Enter accept at once without a click; an empty list leaves
    // the grid with no current index.
    if (!goods_.isEmpty()) barcodesGrid->setCurrentIndex(model_->index(0, 0));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(barcodesGrid);
    KeepEnterMeaning(barcodesGrid);  // Enter closes the dialog here
    connect(barcodesGrid, &QTableView::doubleClicked, this, &QDialog::accept);
}

desk::GoodsRow BarcodeChoiceDialog::current() const {
    // With no current index, row 0 is asked for, and QList::value gives a default-constructed
    // GoodsRow for an out-of-range row, so an empty dialog returns an empty row instead of
    // failing.
    const int row = barcodesGrid->currentIndex().isValid() ? barcodesGrid->currentIndex().row() : 0;
    return goods_.value(row);
}

// Both Enter keys accept and Escape rejects here; every other key goes on to QDialog.
void BarcodeChoiceDialog::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: accept(); return;
    case Qt::Key_Escape: reject(); return;
    default: QDialog::keyPressEvent(e);
    }
}

}  // namespace tolka
