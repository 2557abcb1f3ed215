/*
 * Lists a given set of goods rows in a read-only grid so the cashier can choose one. The rows are
 * copied into goods_ and into a four-column item model in the same order, so a grid row number
 * indexes goods_ directly. Enter or a double click accepts and Escape rejects; the caller then
 * reads current().
 */
#include "dialogs/ui/SelectBarcodeFrm.h"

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

TSelectBarcodeFrm::TSelectBarcodeFrm(const QList<desk::GoodsRow>& goods, QWidget* parent)
    : QDialog(parent), goods_(goods) {
    setObjectName(QStringLiteral("SelectBarcodeFrm"));
    setWindowTitle(QStringLiteral("انتخاب کالا"));
    setLayoutDirection(Qt::RightToLeft);
    resize(667, 256);

    model_ = new QStandardItemModel(static_cast<int>(goods_.size()), 4, this);
    model_->setHorizontalHeaderLabels(
        {QStringLiteral("کد کالا"), QStringLiteral("نام کالا"), QStringLiteral("قیمت"), QStringLiteral("موجودی")});
    // Price and stock go through the desk's amount and count formats; this text is only for
    // display, and current() returns the original row.
    for (int r = 0; r < goods_.size(); ++r) {
        const desk::GoodsRow& g = goods_.at(r);
        model_->setItem(r, 0, new QStandardItem(g.STF_Code));
        model_->setItem(r, 1, new QStandardItem(g.STF_Name));
        model_->setItem(r, 2, new QStandardItem(desk::FormatAmount(g.STF_SalePrice)));
        model_->setItem(r, 3, new QStandardItem(desk::FormatCount(g.STF_Remain)));
    }
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(model_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    PlaceAmountSigns(DBGrid1);
    DBGrid1->setColumnWidth(0, 65);
    DBGrid1->setColumnWidth(1, 300);
    // The first row starts as current, so an immediate Enter picks it.
    if (!goods_.isEmpty()) DBGrid1->setCurrentIndex(model_->index(0, 0));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    KeepEnterMeaning(DBGrid1);  // Enter closes the dialog here
    connect(DBGrid1, &QTableView::doubleClicked, this, &QDialog::accept);
}

desk::GoodsRow TSelectBarcodeFrm::current() const {
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    // QList::value gives a default-constructed row when the index is out of range, as when the
    // list is empty and row falls back to 0.
    return goods_.value(row);
}

void TSelectBarcodeFrm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: accept(); return;
    case Qt::Key_Escape: reject(); return;
    default: QDialog::keyPressEvent(e);
    }
}

}  // namespace tolka
