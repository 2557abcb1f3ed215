#pragma once
// BarcodeChoiceDialog ("انتخاب کالا"): choosing one of several goods that share a scanned barcode.
// Enter and Escape both close it; the desk takes whichever goods row is current.
#include "desk/Goods.h"

#include <QDialog>
#include <QList>

class QTableView;
class QStandardItemModel;

namespace tolka {

class BarcodeChoiceDialog : public QDialog {
    Q_OBJECT
public:
    explicit BarcodeChoiceDialog(const QList<desk::GoodsRow>& goods, QWidget* parent = nullptr);

    QTableView* barcodesGrid = nullptr;
    // The goods of the current row (the first when none was chosen).
    desk::GoodsRow current() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QList<desk::GoodsRow> goods_;
    QStandardItemModel* model_ = nullptr;
};

}  // namespace tolka
