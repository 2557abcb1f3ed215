#pragma once
// Grid cells that show amounts in the house's way (common/Amounts SignPlaced): a negative
// amount's minus stands at the left of its digits, as in the amount boxes, in every grid.
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace tolka {

class SignPlacedCells : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

// Gives the view's cells the house's sign placement.
void PlaceAmountSigns(QAbstractItemView* view);

}  // namespace tolka
