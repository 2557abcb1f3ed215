/*
 * A grid delegate whose cell text is the base delegate's usual display text run through
 * SignPlaced; PlaceAmountSigns installs it on a whole view, which owns it.
 */
#include "common/ui/AmountCells.h"

#include "common/Amounts.h"

#include <QAbstractItemView>

namespace tolka {

QString SignPlacedCells::displayText(const QVariant& value, const QLocale& locale) const {
    return SignPlaced(QStyledItemDelegate::displayText(value, locale));
}

void PlaceAmountSigns(QAbstractItemView* view) {
    if (view) view->setItemDelegate(new SignPlacedCells(view));
}

}  // namespace tolka
